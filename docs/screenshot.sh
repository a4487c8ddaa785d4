#!/usr/bin/env bash
# Makes docs/screenshot.png again: the main window on the demo database, the
# tool run under a virtual X server with a data folder of its own (so the
# demo home is made fresh and the user's own is never touched), logged on as
# SCOTT through the logon dialog.
#   docs/screenshot.sh [build folder, default build]
set -euo pipefail

cd "$(dirname "$0")/.."
PROGRAM="${1:-build}/bin/tarvik"
OUT=docs/screenshot.png
[ -x "$PROGRAM" ] || { echo "no $PROGRAM: build the tool first (./dev.sh build)" >&2; exit 1; }

missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v xdotool >/dev/null || missing+=(xdotool)
command -v import >/dev/null || missing+=(imagemagick)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d)
xvfb=""
tool=""
cleanup() {
  [ -n "$tool" ] && kill "$tool" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
export XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=xcb
unset ORACLE_HOME

"$PROGRAM" >"$work/tarvik.log" 2>&1 &
tool=$!

# The logon dialog takes a whole logon in its user box; the first logon
# builds the demo database.
dialog=$(timeout 60 xdotool search --sync --onlyvisible --name '^Oracle Logon$' | head -1)
xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 'scott/tiger@ORCL'
xdotool key Return
main=$(timeout 300 xdotool search --sync --onlyvisible --name 'SCOTT@ORCL' | head -1)
sleep 1
# SCOTT's folders in the browser, and a worksheet with a query run.
xdotool mousemove --window "$main" 33 101 click 1
sleep 1
xdotool mousemove --window "$main" 53 33 click 1
sleep 1
# the New button's first item: SQL Window
xdotool mousemove --window "$main" 100 62 click 1
sleep 2
xdotool type --delay 20 'SELECT * FROM EMP'
xdotool key F5
sleep 3
import -window "$main" "$OUT"
echo "wrote $OUT"
