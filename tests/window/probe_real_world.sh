#!/usr/bin/env bash
# Checks the MP3 files real_world_e2e_test wrote from the FLV files in wild/ with Debian's ffprobe:
# one MP3 stream at the default settings (44,100 Hz, stereo) whose decoded playing time is
# within 0.25 s of the 6 seconds every source plays: codec frames round the ends, and the 8 kHz
# MP3 source carries 0.19 s of its own encoder's delay. A misread stream is off by far more
# (Speex from GStreamer once decoded to 6.86 s).
# Usage: probe_real_world.sh TESTDATA_DIR
set -euo pipefail
data=$1
failures=0
for source in "$data"/wild/*.flv; do
  name=$(basename "$source" .flv)
  [ "$name" = video-only ] && continue
  out=$data/e2e/real-world/$name.mp3
  if [ ! -s "$out" ]; then echo "FAIL $out: missing"; failures=$((failures + 1)); continue; fi
  streams=$(ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$out")
  [ "$streams" = "mp3,44100,2" ] || { echo "FAIL $out: streams $streams"; failures=$((failures + 1)); }
  bytes=$(ffmpeg -nostdin -v error -i "$out" -f s16le -ac 1 - | wc -c)
  seconds=$(awk -v b="$bytes" 'BEGIN { printf "%.3f", b / 2 / 44100 }')
  if ! awk -v s="$seconds" 'BEGIN { d = s - 6; if (d < 0) d = -d; exit !(d <= 0.25) }'; then
    echo "FAIL $out: plays ${seconds}s, want 6s"; failures=$((failures + 1))
  fi
  echo "ok   $out: $streams ${seconds}s"
done
[ "$failures" = 0 ]
