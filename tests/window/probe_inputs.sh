#!/usr/bin/env bash
# Checks the files inputs_e2e_test wrote from the video and audio files in types/ with Debian's
# ffprobe and ffmpeg: one MP3 stream at the default settings (44,100 Hz, stereo) whose decoded
# playing time is within 0.2 s of the 4 seconds every source plays; and for the audio tracks,
# the tone of the track that was to be converted (each track has its own, 110 Hz or more apart;
# counting zero crossings after a lossy codec is good to a few Hz).
# Usage: probe_inputs.sh TESTDATA_DIR
set -euo pipefail
data=$1
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# The tone's frequency in Hz, from the zero crossings of the decoded mono signal.
tone() {
  ffmpeg -nostdin -v error -i "$1" -f s16le -ac 1 -ar 44100 - | python3 -c '
import sys, array
s = array.array("h", sys.stdin.buffer.read())
crossings = sum(1 for a, b in zip(s, s[1:]) if (a < 0) != (b < 0))
print(round(crossings / 2 / (len(s) / 44100)))'
}

inputs=$data/e2e/inputs
for source in "$data"/types/*; do
  name=$(basename "$source"); stem=${name%.*}
  [ "$stem" = no-audio ] && continue
  out=$inputs/$stem.mp3
  if [ ! -s "$out" ]; then fail "$out: missing"; continue; fi
  streams=$(ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$out")
  [ "$streams" = "mp3,44100,2" ] || fail "$out: streams $streams"
  bytes=$(ffmpeg -nostdin -v error -i "$out" -f s16le -ac 1 - | wc -c)
  seconds=$(awk -v b="$bytes" 'BEGIN { printf "%.3f", b / 2 / 44100 }')
  if ! awk -v s="$seconds" 'BEGIN { d = s - 4; if (d < 0) d = -d; exit !(d <= 0.2) }'; then
    fail "$out: plays ${seconds}s, want 4s"
  fi
  echo "ok   $out: $streams ${seconds}s"
done
[ -e "$inputs/no-audio.mp3" ] && fail "$inputs/no-audio.mp3: written from a file without audio"

for entry in tracks-default/tracks:550 tracks-default/aac-ac3:440 tracks-picked/tracks:770 tracks-picked/aac-ac3:660; do
  out=$data/e2e/${entry%%:*}.mp3 want=${entry#*:}
  if [ ! -s "$out" ]; then fail "$out: missing"; continue; fi
  got=$(tone "$out")
  if [ $((got - want)) -gt 30 ] || [ $((want - got)) -gt 30 ]; then fail "$out: a ${got} Hz tone, want ${want} Hz"
  else echo "ok   $out: ${got} Hz"; fi
done
[ "$failures" = 0 ]
