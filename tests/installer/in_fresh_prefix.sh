#!/usr/bin/env bash
# Runs one Windows program under Wine in a new, empty Wine prefix, so that an install starts
# from a machine that never had the program; the prefix's Wine server is ended afterwards.
#   in_fresh_prefix.sh <prefix folder> <command> (e.g. env ... cmake/run-test wine program.exe)
set -uo pipefail
export WINEPREFIX=$1
shift
wineserver -k </dev/null >/dev/null 2>&1
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
WINEDLLOVERRIDES="mscoree=;mshtml=" wineboot -i </dev/null >/dev/null 2>&1
"$@"
status=$?
wineserver -k </dev/null >/dev/null 2>&1
exit $status
