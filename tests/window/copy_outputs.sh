#!/usr/bin/env bash
# Checks the files of BatchEndToEnd.Mp3AudioThatFitsIsCopiedAndOtherwiseReencoded and
# BatchEndToEnd.OpusThatFitsIsCopiedAndOtherwiseReencoded with Debian's ffmpeg: in copy mode the
# output's audio packets equal the source's; with a lower bit rate chosen, or a source above the
# chosen one, the audio was re-encoded.
# Usage: copy_outputs.sh TESTDATA_DIR
set -euo pipefail
data=$1
failures=0
packets() { ffmpeg -nostdin -v error -i "$1" -map 0:a -c copy -f md5 -; }

for source in clip20 clip300; do
  src="$data/$source.flv"
  copied="$data/e2e/copy/$source.mp3"
  reencoded="$data/e2e/copy-reencode/$source.mp3"
  for out in "$copied" "$reencoded"; do
    [ -s "$out" ] || { echo "FAIL $out: missing"; failures=$((failures + 1)); }
  done
  [ "$failures" = 0 ] || continue
  if [ "$(packets "$copied")" = "$(packets "$src")" ]; then
    echo "ok   $copied: the source's audio packets"
  else
    echo "FAIL $copied: its audio packets differ from $src's"; failures=$((failures + 1))
  fi
  rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate -of csv=p=0 "$reencoded")
  if [ "$rate" = 96000 ] && [ "$(packets "$reencoded")" != "$(packets "$src")" ]; then
    echo "ok   $reencoded: re-encoded at $rate bit/s"
  else
    echo "FAIL $reencoded: bit rate $rate, want 96000 and new packets"; failures=$((failures + 1))
  fi
done
for row in ogg64:opus64.opus:same webm64:opus64.webm:same ogg160:opus160.opus:new; do
  IFS=: read -r name source want <<<"$row"
  out="$data/e2e/opus-copy/$name.opus"
  if [ ! -s "$out" ]; then echo "FAIL $out: missing"; failures=$((failures + 1)); continue; fi
  got=new
  [ "$(packets "$out")" = "$(packets "$data/$source")" ] && got=same
  if [ "$got" = "$want" ]; then
    echo "ok   $out: packets $got as $source's"
  else
    echo "FAIL $out: packets $got as $source's, want $want"; failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ]
