#!/usr/bin/env bash
# Checks the files the end-to-end batches wrote (e2e_test) with Debian's ffprobe: one audio
# stream with the expected codec, sample rate, channels and bit rate, and a playing time within
# 0.1 s of the source's. The playing time is counted from the decoded samples: an MP3's
# container duration also counts the encoder's priming samples (0.14 s at 8000 Hz), which
# players skip.
# Usage: probe_outputs.sh TESTDATA_DIR
set -euo pipefail
data=$1
failures=0

field() {  # file stream-or-format key
  ffprobe -v error -show_entries "$2=$3" -of default=noprint_wrappers=1:nokey=1 "$1" | head -n1
}

check() {  # folder ext codec rate channels bitrate(or -)
  local folder=$1 ext=$2 codec=$3 rate=$4 channels=$5 bitrate=$6
  for source in clip20 clip300; do
    local out="$data/e2e/$folder/$source.$ext" src="$data/$source.flv"
    if [ ! -s "$out" ]; then echo "FAIL $out: missing"; failures=$((failures + 1)); continue; fi
    local got="$(field "$out" stream codec_name) $(field "$out" stream sample_rate) $(field "$out" stream channels)"
    local want="$codec $rate $channels"
    [ "$got" = "$want" ] || { echo "FAIL $out: $got, want $want"; failures=$((failures + 1)); }
    local streams; streams=$(ffprobe -v error -show_entries stream=index -of csv=p=0 "$out" | wc -l)
    [ "$streams" = 1 ] || { echo "FAIL $out: $streams streams"; failures=$((failures + 1)); }
    if [ "$bitrate" != - ]; then
      local br; br=$(field "$out" stream bit_rate)
      [ "$br" = "$bitrate" ] || { echo "FAIL $out: bit rate $br, want $bitrate"; failures=$((failures + 1)); }
    fi
    local d1 d2 bytes
    bytes=$(ffmpeg -nostdin -v error -i "$out" -f s16le -ac 1 - | wc -c)
    d1=$(awk -v b="$bytes" -v r="$rate" 'BEGIN { printf "%.3f", b / 2 / r }')
    d2=$(field "$src" format duration)
    if ! awk -v a="$d1" -v b="$d2" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= 0.1) }'; then
      echo "FAIL $out: duration $d1, source $d2"; failures=$((failures + 1))
    fi
    echo "ok   $out: $got ${bitrate} ${d1}s (source ${d2}s)"
  done
}

check mp3-default mp3 mp3 44100 2 128000
check wav-default wav pcm_s16le 44100 2 -
check mp3-mono-8000-32k mp3 mp3 8000 1 32000
check wav-mono-8000 wav pcm_s16le 8000 1 -
[ "$failures" = 0 ]
