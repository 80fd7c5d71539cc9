#!/usr/bin/env bash
# Measures the files of OutputEndToEnd.LoudnessBringsQuietAndLoudSourcesToTheTarget with Debian's
# ffmpeg (ebur128): each within 1 LU of -16 LUFS, its true peak at most -1 dBTP, at the rate its
# format gives (MP3 44100 Hz; FLAC the source's, 44100 Hz, not the filter's 192 kHz).
# Usage: loudness_outputs.sh TESTDATA_DIR
set -euo pipefail
out=$1/e2e/loudness
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

for file in "$out"/mp3/quiet.mp3 "$out"/mp3/loud.mp3 "$out"/flac/quiet.flac "$out"/flac/loud.flac; do
  if [ ! -s "$file" ]; then fail "$file: missing"; continue; fi
  summary=$(ffmpeg -nostdin -hide_banner -i "$file" -af ebur128=peak=true -f null - 2>&1 | sed -n '/Summary:/,$p')
  i=$(awk '$1 == "I:" { print $2; exit }' <<<"$summary")
  peak=$(awk '$1 == "Peak:" { print $2; exit }' <<<"$summary")
  rate=$(ffprobe -v error -show_entries stream=sample_rate -of default=noprint_wrappers=1:nokey=1 "$file" | head -n1)
  awk -v i="$i" 'BEGIN { d = i + 16; if (d < 0) d = -d; exit !(d <= 1) }' || fail "$file: $i LUFS, want -16 +- 1"
  awk -v p="$peak" 'BEGIN { exit !(p <= -1) }' || fail "$file: true peak $peak dBTP, over -1"
  [ "$rate" = 44100 ] || fail "$file: $rate Hz, want 44100"
  echo "ok   $file: $i LUFS, true peak $peak dBTP, $rate Hz"
done
[ "$failures" = 0 ]
