# Shared by the tools/ scripts: where things are and how to reach Wine.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KORVELLA_BUILD:-$root/build}
dist=${KORVELLA_DIST:-$root/dist}
cache=${KORVELLA_CACHE:-/var/cache/korvella}
# The encoder is built by tools/build-ffmpeg; its cache folder names the sources' versions and a
# digest of that script and our patches, so a change of either builds anew.
ffmpeg_source_version=5.1
lame_source_version=3.100
opus_source_version=1.3.1
ffmpeg_build_key=$(cat "$root/tools/build-ffmpeg" "$root"/tools/ffmpeg-patches/*.patch | sha256sum | cut -c1-12)
ffmpeg_exe=$cache/ffmpeg-$ffmpeg_source_version-lame-$lame_source_version-opus-$opus_source_version-$ffmpeg_build_key/ffmpeg.exe
mediainfo_version=23.04
mediainfo_dll=$cache/mediainfo-$mediainfo_version/MediaInfo.dll

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# apt-get source needs a deb-src entry for bookworm main: added once, when the source package
# $1 at version $2 is not yet known.
need_deb_src() {
  apt-cache showsrc "$1" 2>/dev/null | grep -q "^Version: \([0-9]*:\)\?$2" && return
  echo "setup: adding a deb-src entry for bookworm main"
  as_root tee /etc/apt/sources.list.d/korvella-deb-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  as_root apt-get update -qq
}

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
