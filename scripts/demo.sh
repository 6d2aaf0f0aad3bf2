#!/usr/bin/env bash
# The desktop application against the handset emulator, with a few sample files in the handset.
# With a display it opens the window (type the printed password into the sheet). Without one it
# runs the application under Xvfb, answers the password sheet itself, waits for the list and
# leaves a screenshot in BUILD/demo-screenshot.png.
# With --bytes-per-second N (or AIRH_DEMO_BYTES_PER_SECOND=N) the emulated handset's line carries
# N bytes a second, as a real one does (about 20000). Without a display the demo then also copies
# every file out with Copy to Folder and checks, on a screenshot taken during the copy
# (BUILD/demo-copy-screenshot.png), that the folder chooser has gone and the progress sheet is up
# and drawn.
# The handset holds a few browser bookmarks too; without a display the demo opens the bookmarks
# window and leaves a screenshot of it in BUILD/demo-bookmarks.png.
# Usage: scripts/demo.sh BUILD_DIR [--bytes-per-second N]   (./run demo builds first and calls this)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?usage: $0 BUILD_DIR [--bytes-per-second N]}" && pwd)
shift
PACE=${AIRH_DEMO_BYTES_PER_SECOND:-}
while [ $# -gt 0 ]; do
  case "$1" in
    --bytes-per-second) PACE=${2:?--bytes-per-second needs a number}; shift 2 ;;
    *) echo "demo: unknown option '$1'" >&2; exit 2 ;;
  esac
done
case "$PACE" in
  ''|*[!0-9]*) [ -z "$PACE" ] || { echo "demo: --bytes-per-second needs a number, not '$PACE'" >&2; exit 2; } ;;
esac
APP=$BUILD/app/ah-k3001v
EMULATOR=$BUILD/emulator/airh-emulator
PASSWORD=${AIRH_DEMO_PASSWORD:-1234}
DEMO=$BUILD/demo
SCREENSHOT=$BUILD/demo-screenshot.png
COPY_SCREENSHOT=$BUILD/demo-copy-screenshot.png
BOOKMARKS_SCREENSHOT=$BUILD/demo-bookmarks.png

for program in "$APP" "$EMULATOR"; do
  [ -x "$program" ] || { echo "demo: $program is missing; build first (./run demo does)" >&2; exit 1; }
done

LOG_PREFIX=demo
source "$ROOT/scripts/app-session.sh"

make_sample_handset() {
  local dir=$1
  mkdir -p "$dir"
  local font
  font=$(fc-match -f '%{file}' sans 2>/dev/null || true)
  if command -v convert >/dev/null &&
     convert -size 320x240 gradient:'#87ceeb-#1e3a8a' ${font:+-font "$font"} -fill white \
       -pointsize 28 -gravity center -annotate 0 'AH-K3001V' "$dir/写真0001.jpg" 2>/dev/null &&
     convert -size 640x480 plasma:fractal -blur 0x2 "$dir/photo.jpg"; then
    :
  else
    # The smallest JPEG shape: start of image, end of image.
    printf '\377\330\377\340\000\020JFIF\000\001\001\000\000\001\000\001\000\000\377\331' \
      > "$dir/写真0001.jpg"
    cp "$dir/写真0001.jpg" "$dir/photo.jpg"
  fi
  # A one-track standard MIDI file: three notes.
  local track='\000\220\074\100\140\200\074\000\000\220\100\100\140\200\100\000\000\220\103\100\201\100\200\103\000\000\377\057\000'
  printf 'MThd\000\000\000\006\000\000\000\001\000\140MTrk\000\000\000\035'"$track" > "$dir/着信音.mid"
  cp "$dir/着信音.mid" "$dir/ringtone.mid"
  printf '買い物: 牛乳、卵、パン\n' > "$dir/メモ.txt"
  printf 'Files in this handset come from the airh demo.\n' > "$dir/readme.txt"
  touch -d '2006-01-31 18:45' "$dir/写真0001.jpg"
  touch -d '2006-02-14 09:05' "$dir/着信音.mid"
  touch -d '2006-03-03 21:30' "$dir/メモ.txt"
  touch -d '2006-04-01 12:00' "$dir/photo.jpg"
  touch -d '2006-05-05 07:15' "$dir/ringtone.mid"
  touch -d '2006-06-30 23:59' "$dir/readme.txt"
}

rm -rf "$DEMO"
mkdir -p "$DEMO"
make_sample_handset "$DEMO/handset"

# The handset's browser bookmarks, in the emulator's file: Japanese and ASCII names, several folders.
sample_bookmark() {
  printf '  <dict><key>name</key><string>%s</string><key>location</key><string>%s</string>' "$1" "$2"
  printf '<key>number</key><integer>%s</integer><key>folder</key><integer>%s</integer></dict>\n' "$3" "$4"
}
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<plist version="1.0">'
  echo '<array>'
  sample_bookmark 'ニュース' 'http://www.example.jp/news/' 0 0
  sample_bookmark '天気予報' 'http://weather.example.jp/tokyo' 1 0
  sample_bookmark 'Search' 'http://search.example.com/' 2 0
  sample_bookmark '時刻表' 'http://train.example.jp/timetable?line=chuo&amp;dir=up' 0 1
  sample_bookmark '地図' 'http://map.example.jp/' 1 1
  sample_bookmark 'Mail' 'https://mail.example.com/mobile' 0 2
  sample_bookmark 'Dictionary' 'http://dictionary.example.com/' 0 3
  sample_bookmark '着メロ' 'http://music.example.jp/ringtones/' 1 3
  echo '</array>'
  echo '</plist>'
} > "$DEMO/bookmarks.plist"

emulator_args=(--storage "$DEMO/handset" --password "$PASSWORD" --link "$DEMO/device"
  --file-types "$ROOT/data/AirHFileType.plist" --bookmarks "$DEMO/bookmarks.plist")
[ -z "$PACE" ] || emulator_args+=(--bytes-per-second "$PACE")
"$EMULATOR" "${emulator_args[@]}" > "$DEMO/emulator.log" 2>&1 &
children+=($!)
wait_for 10 "the emulated handset" test -e "$DEMO/device"
echo "The emulated handset serves on $DEMO/device with these files:"
ls -l "$DEMO/handset" | tail -n +2 | sed 's/^/  /'
echo "Its password is: $PASSWORD"
[ -z "$PACE" ] || echo "Its line carries $PACE bytes a second."

# The driver bundle the package installs, in the version the check accepts.
app_args=(--device "$DEMO/device" --driver-bundle "$ROOT/packaging/AHK3001VDriver.kext")

if [ -n "${DISPLAY:-}" ]; then
  echo "Opening the window; type the password above into the sheet. Close the window to end."
  env -u QT_QPA_PLATFORM "$APP" "${app_args[@]}"
  exit 0
fi

# No display: a virtual one, and the password typed by xdotool.
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "demo: $tool is missing (./run demo installs it)" >&2; exit 1; }
done
Xvfb -displayfd 3 -screen 0 1024x640x24 -nolisten tcp 3> "$DEMO/display" 2> "$DEMO/xvfb.log" &
children+=($!)
wait_for 10 "the virtual display" test -s "$DEMO/display"
export DISPLAY=:$(head -1 "$DEMO/display")
# A settings folder of its own, so that no saved column layout of the user's changes the picture.
export XDG_CONFIG_HOME=$DEMO/config XDG_RUNTIME_DIR=$DEMO/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# No session bus either: an address that leads nowhere, so that nothing can start one on demand
# (an unset address lets D-Bus launch a bus of its own for the display, with every service the
# machine has installed, a keyring among them).
env -u QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/airh-demo-bus \
  "$APP" "${app_args[@]}" > "$DEMO/app.log" 2>&1 &
app=$!
children+=("$app")

# No keyring in this session, so the first refresh asks for the password.
answer_password_sheet "$PASSWORD"

import -window "$main" "$SCREENSHOT"
echo "Screenshot of the window with the handset's files: $SCREENSHOT"

# The bookmarks window (its shortcut), which reads the handset's bookmarks behind its progress
# sheet with the password the sheet took; then closed again, with nothing changed.
xdotool windowfocus --sync "$main" key ctrl+shift+o
two_windows() { [ "$(other_windows | wc -l)" -ge 2 ]; }
one_window() { [ "$(other_windows | wc -l)" -eq 1 ]; }
wait_for 10 "the bookmarks window and its progress sheet" two_windows
wait_for 30 "the bookmarks" one_window
bookmarks_window=$(other_windows | head -1)
wait_for 10 "the bookmarks window drawn" is_drawn "$bookmarks_window" "$BOOKMARKS_SCREENSHOT"
echo "Screenshot of the bookmarks window: $BOOKMARKS_SCREENSHOT"
xdotool windowfocus --sync "$bookmarks_window" key ctrl+w
wait_for 10 "the bookmarks window to close" is_gone "$bookmarks_window"

[ -n "$PACE" ] || exit 0

# Every file out through Copy to Folder, on the slow line: the chooser must be gone before the copy
# begins, and the progress sheet up and drawn while it runs.
mkdir -p "$DEMO/copied"
xdotool mousemove 50 84 click 1 key ctrl+a key ctrl+shift+c
wait_for 10 "the folder chooser" has_sheet
chooser=$(other_windows | head -1)
xdotool windowfocus --sync "$chooser"
xdotool type --delay 10 "$DEMO/copied"
xdotool key Return
progress_sheet_up() { is_gone "$chooser" && has_sheet; }
wait_for 10 "the progress sheet in place of the chooser" progress_sheet_up
sheet=$(other_windows | head -1)
import -window root "$COPY_SCREENSHOT"
if ! is_drawn "$sheet" "$DEMO/progress-sheet.png"; then
  echo "demo: the progress sheet was not drawn during the copy" >&2
  exit 1
fi
echo "Screenshot during the copy at $PACE bytes a second: $COPY_SCREENSHOT"
all_copied() {
  local file
  for file in "$DEMO/handset"/*; do cmp -s "$file" "$DEMO/copied/$(basename "$file")" || return 1; done
}
wait_for 120 "the copied files" all_copied
wait_for 10 "the progress sheet to close" only_main_window
echo "Copied every file out at $PACE bytes a second into $DEMO/copied"
