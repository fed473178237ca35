#!/bin/bash
# Takes the pictures of quorvel.exe under wine that the README and
# docs/dialog.md show: the main dialog with a dropped file's path, after a
# build, the About box over it, the box that lists what a build left
# out, the package window, the preview and the summary of several builds. Wine's virtual desktop draws the window
# frames and captions, so no window manager is needed.
# usage: tools/screenshots.sh [BUILD_DIR]   (default build/windows, built first)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source tools/xvfb.sh
build=${1:-build/windows}
if [ "$build" = build/windows ]; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows --target quorvel quorvel_pose
fi
quorvel=$root/$build/ui/quorvel.exe
pose=$root/$build/tests/e2e/quorvel_pose.exe

: "${WINEPREFIX:=$HOME/.wine}"
export WINEPREFIX WINEDEBUG=-all

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  # Close the dialogs (also after a failure), then let wine end its
  # processes of this display before the display goes.
  [ -n "${desktop:-}" ] && timeout 60 wine explorer "$desktop" "$pose" close 2>/dev/null
  timeout 60 wineserver -w 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
  [ -n "${content:-}" ] && rm -rf "$content"
}
trap cleanup EXIT
wineserver -w 2>/dev/null || true

start_xvfb "$work" screenshots

# Wine here does not find fonts-wine's Marlett, which draws the caption
# buttons, in its own folder: give the prefix a copy.
fonts=$WINEPREFIX/drive_c/windows/Fonts
[ -f "$fonts/marlett.ttf" ] || cp /usr/share/wine/fonts/marlett.ttf "$fonts/"

# The example content as C:\Content, the path the README shows.
[ ! -e "$WINEPREFIX/drive_c/Content" ] || { echo "screenshots: $WINEPREFIX/drive_c/Content is in the way" >&2; exit 1; }
content=$WINEPREFIX/drive_c/Content  # removed again on exit
cp -r examples/Content "$content"
# An item that leaves files out: names code page 1252 cannot hold, and a
# file over the size limit (sparse: it takes no room).
river="$content/outings/River Run"
mkdir -p "$river/maps"
cp examples/Content/outings/Lake\ Trip/outing.def "$river/outing.def"
echo "North bank" >"$river/maps/Łódź bridge.txt"
echo "Old mill" >"$river/Żuraw.txt"
truncate -s 25000000 "$river/maps/survey.bin"
mkdir "$work/out"
cd "$work/out"
desktop=/desktop=quorvel,1024x768
wine explorer "$desktop" "$quorvel" &
source_path='C:\Content\outings\Lake Trip\outing.def'

# Crops the virtual desktop to the rectangle the pose wrote, with a margin.
shoot() {  # shoot RECT_FILE PNG
  read -r x y w h < <(tr -d '\r' <"$1")
  local m=12
  import -window root -crop "$((w + 2 * m))x$((h + 2 * m))+$((x - m))+$((y - m))" +repage "$2"
  echo "screenshots: wrote $2"
}

wine explorer "$desktop" "$pose" drop 'C:\Content\outings\Lake Trip\readme.txt' "$(winepath -w "$work/dropped.rect" 2>/dev/null)"
for _ in $(seq 200); do [ -s "$work/dropped.rect" ] && break; sleep 0.1; done
shoot "$work/dropped.rect" "$root/docs/quorvel-dropped.png"

wine explorer "$desktop" "$pose" build "$source_path" "$(winepath -w "$work/built.rect" 2>/dev/null)"
for _ in $(seq 200); do [ -s "$work/built.rect" ] && break; sleep 0.1; done
shoot "$work/built.rect" "$root/docs/quorvel-dialog.png"

wine explorer "$desktop" "$pose" about "$(winepath -w "$work/about.rect" 2>/dev/null)"
for _ in $(seq 200); do [ -s "$work/about.rect" ] && break; sleep 0.1; done
shoot "$work/about.rect" "$root/docs/quorvel-about.png"

# The About box closed, a build of the item that leaves files out.
wine explorer "$desktop" "$pose" left-out 'C:\Content\outings\River Run\outing.def' "$(winepath -w "$work/left-out.rect" 2>/dev/null)"
for _ in $(seq 200); do [ -s "$work/left-out.rect" ] && break; sleep 0.1; done
shoot "$work/left-out.rect" "$root/docs/quorvel-left-out.png"

# The example package in the package window.
cp "$root/examples/expected/outing_Lake Trip.dat" "$content/"
wine explorer "$desktop" "$pose" package 'C:\Content\outing_Lake Trip.dat' "$(winepath -w "$work/package.rect" 2>/dev/null)"
for _ in $(seq 200); do [ -s "$work/package.rect" ] && break; sleep 0.1; done
shoot "$work/package.rect" "$root/docs/quorvel-package.png"

# The package window closed, the preview of the example item with a work
# file in it.
echo thumbs >"$content/outings/Lake Trip/Thumbs.db"
wine explorer "$desktop" "$pose" preview "$source_path" "$(winepath -w "$work/preview.rect" 2>/dev/null)"
for _ in $(seq 200); do [ -s "$work/preview.rect" ] && break; sleep 0.1; done
shoot "$work/preview.rect" "$root/docs/quorvel-preview.png"

# The preview closed, several items dropped at once: one builds whole, one
# leaves files out and one path names no file, in one summary.
wine explorer "$desktop" "$pose" summary "$(winepath -w "$work/summary.rect" 2>/dev/null)" \
  'C:\Content\outings\Lake Trip' 'C:\Content\outings\River Run\outing.def' 'C:\Content\sound\splash.wav' \
  'C:\Content\sound\drip.wav'
for _ in $(seq 200); do [ -s "$work/summary.rect" ] && break; sleep 0.1; done
shoot "$work/summary.rect" "$root/docs/quorvel-summary.png"
