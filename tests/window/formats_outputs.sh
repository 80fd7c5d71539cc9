#!/usr/bin/env bash
# Checks the files of FormatsEndToEnd.EachFormatWritesItsFileAndSaysWhatWasCopied with Debian's
# ffprobe and ffmpeg: one audio stream of the format's codec, rate and channels, playing as long
# as the source (within 0.1 s, counted from the decoded samples, which skips encoder priming);
# M4A with the brand phones take and its index at the front; copies holding the source's audio
# packets; FLAC from PCM decoding to the source's samples; re-encoded M4A holding the packets
# Debian's own ffmpeg makes with the same arguments (same encoder, same options, same quality).
# Usage: formats_outputs.sh TESTDATA_DIR
set -euo pipefail
data=$1
out=$data/e2e/formats
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

field() {  # file section key
  ffprobe -v error -show_entries "$2=$3" -of default=noprint_wrappers=1:nokey=1 "$1" | head -n1
}
packets() { ffmpeg -nostdin -v error -i "$1" -map 0:a -c copy -f md5 -; }
samples() { ffmpeg -nostdin -v error -i "$1" -map 0:a -f md5 -; }
source_of() {  # output name without extension
  case $1 in clip20) echo "$data/clip20.flv" ;; *) echo "$data/wild/$1.flv" ;; esac
}

check() {  # file codec rate channels
  local file=$1 codec=$2 rate=$3 channels=$4
  if [ ! -s "$file" ]; then fail "$file: missing"; return; fi
  local name; name=$(basename "${file%.*}")
  local src; src=$(source_of "$name")
  local got="$(field "$file" stream codec_name) $(field "$file" stream sample_rate) $(field "$file" stream channels)"
  [ "$got" = "$codec $rate $channels" ] || fail "$file: $got, want $codec $rate $channels"
  local streams; streams=$(ffprobe -v error -show_entries stream=index -of csv=p=0 "$file" | wc -l)
  [ "$streams" = 1 ] || fail "$file: $streams streams"
  local bytes seconds want
  bytes=$(ffmpeg -nostdin -v error -i "$file" -f s16le -ac 1 - | wc -c)
  seconds=$(awk -v b="$bytes" -v r="$rate" 'BEGIN { printf "%.3f", b / 2 / r }')
  want=$(field "$src" format duration)
  awk -v a="$seconds" -v b="$want" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= 0.1) }' \
    || fail "$file: plays ${seconds}s, source ${want}s"
  echo "ok   $file: $got ${seconds}s (source ${want}s)"
}

same_packets() {  # file
  local file=$1 src; src=$(source_of "$(basename "${file%.*}")")
  if [ "$(packets "$file")" = "$(packets "$src")" ]; then echo "ok   $file: the source's audio packets"
  else fail "$file: its audio packets differ from $src's"; fi
}

m4a_container() {  # file: brands "M4A " and isom, as phones and players take them; the index (moov) first
  local file=$1 brand brands moov mdat
  brand=$(field "$file" format_tags major_brand)
  brands=$(field "$file" format_tags compatible_brands)
  [ "$brand" = "M4A " ] || fail "$file: brand '$brand', want 'M4A '"
  [[ $brands == *isom* ]] || fail "$file: compatible brands '$brands' lack isom"
  moov=$(grep -obUaP 'moov' "$file" | head -n1 | cut -d: -f1)
  mdat=$(grep -obUaP 'mdat' "$file" | head -n1 | cut -d: -f1)
  [ -n "$moov" ] && [ -n "$mdat" ] && [ "$moov" -lt "$mdat" ] || fail "$file: index at $moov, data at $mdat"
}

for name in clip20 aac pcm; do
  check "$out/m4a/$name.m4a" aac 44100 2
  m4a_container "$out/m4a/$name.m4a"
  check "$out/opus/$name.opus" opus 48000 2
  check "$out/flac/$name.flac" flac 44100 2
done
same_packets "$out/m4a/aac.m4a"
for name in clip20 pcm; do
  file=$out/m4a/$name.m4a native=$(mktemp --suffix=.m4a)
  ffmpeg -nostdin -v error -y -i "$(source_of "$name")" -map 0:a:0 -vn -c:a aac -b:a 192k -ac 2 -ar 44100 \
    -movflags +faststart -f ipod "$native"
  if [ "$(packets "$file")" = "$(packets "$native")" ]; then echo "ok   $file: the packets of Debian's ffmpeg"
  else fail "$file: its packets differ from those Debian's ffmpeg makes with the same arguments"; fi
  rm -f "$native"
done
[ "$(field "$out/flac/pcm.flac" stream sample_fmt)" = s16 ] || fail "$out/flac/pcm.flac: not 16-bit"
if [ "$(samples "$out/flac/pcm.flac")" = "$(samples "$data/wild/pcm.flv")" ]; then
  echo "ok   $out/flac/pcm.flac: the source's samples"
else
  fail "$out/flac/pcm.flac: its samples differ from the source's"
fi

check "$out/original/clip20.mp3" mp3 44100 2
check "$out/original/aac.m4a" aac 44100 2
check "$out/original/pcm.wav" pcm_s16le 44100 2
m4a_container "$out/original/aac.m4a"
for file in "$out/original/clip20.mp3" "$out/original/aac.m4a" "$out/original/pcm.wav"; do same_packets "$file"; done
[ "$failures" = 0 ]
