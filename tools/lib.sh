# Shared by the tools/ scripts: where things are and how to reach Wine.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KORVELLA_BUILD:-$root/build}
dist=${KORVELLA_DIST:-$root/dist}
cache=${KORVELLA_CACHE:-/var/cache/korvella}
ffmpeg_version=4.1.0
ffmpeg_exe=$cache/ffmpeg-win32-ia32-$ffmpeg_version/ffmpeg.exe
mediainfo_version=23.04
mediainfo_dll=$cache/mediainfo-$mediainfo_version/MediaInfo.dll

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# A private Wine prefix and a screen. Wine's background services are started with their
# output detached; otherwise they inherit our pipes and whoever reads them never finishes.
start_wine() {
  export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
  export WINEDEBUG=${WINEDEBUG:--all}
  if [ -z "${DISPLAY:-}" ]; then
    local fdfile; fdfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" </dev/null >/dev/null 2>&1 &
    korvella_xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.05; done
    export DISPLAY=:$(head -n1 "$fdfile")
    rm -f "$fdfile"
  fi
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1
  # No prompts for Mono or Gecko: neither is used.
  WINEDLLOVERRIDES="mscoree=;mshtml=" wineboot -i </dev/null >/dev/null 2>&1
}

stop_wine() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  if [ -n "${korvella_xvfb_pid:-}" ]; then kill "$korvella_xvfb_pid" 2>/dev/null || true; fi
}
