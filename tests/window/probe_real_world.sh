#!/usr/bin/env bash
# Checks the files real_world_e2e_test wrote from the FLV files in wild/ with Debian's ffprobe:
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

# Original audio (RealWorldFlv.OriginalAudioKeepsEachCodecInItsOwnContainerOrFlac): the copies
# hold the source's audio packets in the container named for the codec; the rest decode from FLAC
# to the same 6 seconds at the source's rate.
packets() { ffmpeg -nostdin -v error -i "$1" -map 0:a -c copy -f md5 -; }
original=$data/e2e/real-world-original
for entry in mp3-22050:mp3 mp3-11025:mp3 gst-mp3-8000:mp3 aac:m4a pcm:wav pcm-u8:wav gst-mp3:mp3 live:mp3 \
             nellymoser:flac adpcm:flac speex:flac gst-speex:flac; do
  name=${entry%%:*} ext=${entry#*:}
  source=$data/wild/$name.flv out=$original/$name.$ext
  if [ ! -s "$out" ]; then echo "FAIL $out: missing"; failures=$((failures + 1)); continue; fi
  streams=$(ffprobe -v error -show_entries stream=index -of csv=p=0 "$out" | wc -l)
  [ "$streams" = 1 ] || { echo "FAIL $out: $streams streams"; failures=$((failures + 1)); }
  if [ "$ext" != flac ]; then
    if [ "$(packets "$out")" = "$(packets "$source")" ]; then echo "ok   $out: the source's audio packets"
    else echo "FAIL $out: its audio packets differ from the source's"; failures=$((failures + 1)); fi
    continue
  fi
  rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 "$source")
  got=$(ffprobe -v error -show_entries stream=codec_name,sample_rate -of csv=p=0 "$out")
  [ "$got" = "flac,$rate" ] || { echo "FAIL $out: $got, want flac,$rate"; failures=$((failures + 1)); }
  bytes=$(ffmpeg -nostdin -v error -i "$out" -f s16le -ac 1 - | wc -c)
  seconds=$(awk -v b="$bytes" -v r="$rate" 'BEGIN { printf "%.3f", b / 2 / r }')
  if ! awk -v s="$seconds" 'BEGIN { d = s - 6; if (d < 0) d = -d; exit !(d <= 0.25) }'; then
    echo "FAIL $out: plays ${seconds}s, want 6s"; failures=$((failures + 1))
  fi
  echo "ok   $out: $got ${seconds}s"
done
[ "$failures" = 0 ]
