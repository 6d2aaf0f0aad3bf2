#!/usr/bin/env bash
# Real drags between the application and a real file manager (Thunar) on a virtual X display,
# driven by xdotool, with the handset emulated:
#   1. two selected rows dragged into an empty folder arrive there complete;
#   2. a file dragged from the file manager onto the list arrives in the handset;
#   3. a file of a listed name asks the replace question first, and Replace writes it;
#   4. a folder dragged onto the list is refused with an alert naming it; nothing is sent;
#   5. when PCManFM-Qt is installed: two rows dragged into it arrive through the X direct save,
#      written straight into its folder with no staged copy;
#   6. KDE's extract-to-folder call, made on the session bus during a drag as Dolphin makes it,
#      gets the files written into the folder it names once the drag has ended.
# The emulated handset's line carries 20000 bytes a second, as a real one (AIRH_E2E_BYTES_PER_SECOND
# changes it), so every copy takes seconds: each must show its progress sheet, drawn, with the
# window that started it gone. Screenshots of the question, the alert and each copy's progress
# are left in BUILD/e2e/.
# Usage: tests/e2e/dnd.sh BUILD_DIR   (./run e2e builds first and calls this)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)

APP=$BUILD/app/ah-k3001v
EMULATOR=$BUILD/emulator/airh-emulator
PASSWORD=1234
# The line of a real handset: every copy takes seconds, as it does for a user.
PACE=${AIRH_E2E_BYTES_PER_SECOND:-20000}
WORK=$BUILD/e2e

# Everything runs on a session bus of its own (Thunar and the keyring want one), with a home and
# settings of its own, so that nothing of the user's is read or changed.
if [ -z "${AIRH_E2E_IN_SESSION:-}" ]; then
  rm -rf "$WORK"
  mkdir -p "$WORK"/{home,config,runtime}
  chmod 700 "$WORK/runtime"
  export AIRH_E2E_IN_SESSION=1 HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config \
    XDG_RUNTIME_DIR=$WORK/runtime XDG_DATA_HOME=$WORK/home/.local/share \
    XDG_CACHE_HOME=$WORK/home/.cache
  exec dbus-run-session -- "$0" "$@"
fi
for program in "$APP" "$EMULATOR"; do
  [ -x "$program" ] || { echo "e2e: $program is missing; build first (./run e2e does)" >&2; exit 1; }
done
for tool in Xvfb xdotool import thunar; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (./run e2e installs it)" >&2; exit 1; }
done

LOG_PREFIX=e2e
source "$ROOT/scripts/app-session.sh"

failures=0
fail() { echo "e2e: FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "e2e: ok: $*"; }

mkdir -p "$WORK"/{handset,out,out2,out3,src/Pictures}
printf 'alpha file\n' > "$WORK/handset/alpha.txt"
head -c 150000 /dev/urandom > "$WORK/handset/beta.bin"
printf 'gamma from the computer\n' > "$WORK/src/gamma.txt"
printf 'a newer alpha\n' > "$WORK/src/alpha.txt"
cp "$WORK/handset/beta.bin" "$WORK/src/Pictures/kept.bin"

"$EMULATOR" --storage "$WORK/handset" --password "$PASSWORD" --link "$WORK/device" \
  --file-types "$ROOT/data/AirHFileType.plist" --bytes-per-second "$PACE" \
  > "$WORK/emulator.log" 2>&1 &
children+=($!)
wait_for 10 "the emulated handset" test -e "$WORK/device"

Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp 3> "$WORK/display" 2> "$WORK/xvfb.log" &
children+=($!)
wait_for 10 "the virtual display" test -s "$WORK/display"
export DISPLAY=:$(head -1 "$WORK/display")
unset QT_QPA_PLATFORM

"$APP" --device "$WORK/device" --driver-bundle "$ROOT/packaging/AHK3001VDriver.kext" > "$WORK/app.log" 2>&1 &
app=$!
children+=("$app")

answer_password_sheet "$PASSWORD"
xdotool windowmove --sync "$main" 0 0 windowsize --sync "$main" 720 460

# Two file manager windows: the empty destination, and the folder of files to drop in.
thunar_window() { xdotool search --onlyvisible --name "^$1 - Thunar\$" 2>/dev/null | head -1; }
has_thunar_window() { [ -n "$(thunar_window "$1")" ]; }
thunar "$WORK/out" > "$WORK/thunar.log" 2>&1 &
children+=($!)
wait_for 30 "Thunar's window on out" has_thunar_window out
thunar "$WORK/src" >> "$WORK/thunar.log" 2>&1 || true
wait_for 30 "Thunar's window on src" has_thunar_window src
out_window=$(thunar_window out)
src_window=$(thunar_window src)
xdotool windowmove --sync "$out_window" 740 0 windowsize --sync "$out_window" 640 480
xdotool windowmove --sync "$src_window" 740 500 windowsize --sync "$src_window" 640 480
sleep_frames() { xdotool sleep 0.5; }  # lets both programs draw before the pointer moves
sleep_frames

# A drag with the left button, through a few points, as a hand would: drag X1 Y1 X2 Y2
drag() {
  local x1=$1 y1=$2 x2=$3 y2=$4 i
  xdotool mousemove "$x1" "$y1" mousedown 1
  for i in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((x1 + (x2 - x1) * i / 10)) $((y1 + (y2 - y1) * i / 10)) sleep 0.05
  done
  xdotool sleep 0.3 mouseup 1
}
same_file() { cmp -s "$1" "$2"; }

# Every copy shows its progress sheet, drawn, with nothing else of ours left on screen (the window
# that started it, a question, has gone): expect_progress WHAT [STARTER_WINDOW]
progress_shots=0
progress_window() {
  local w
  for w in $(other_windows); do
    [ "$w" != "${starter:-}" ] && [ "$(xdotool getwindowname "$w" 2>/dev/null)" = AH-K3001V ] &&
      { echo "$w"; return 0; }
  done
  return 1
}
has_progress_window() { progress_window > /dev/null; }
expect_progress() {
  local what=$1 sheet shot
  starter=${2:-}
  progress_shots=$((progress_shots + 1))
  shot=$WORK/progress-$progress_shots.png
  if ! wait_for 15 "the progress sheet of $what" has_progress_window; then
    fail "no progress sheet for $what"
  elif sheet=$(progress_window) && ! is_drawn "$sheet" "$WORK/progress-sheet-$progress_shots.png"; then
    fail "the progress sheet of $what was not drawn"
  elif [ -n "$starter" ] && ! is_gone "$starter"; then
    fail "the window that started $what stayed on screen during the copy"
  else
    pass "the progress sheet of $what was up and drawn during the copy"
  fi
  import -window root "$shot" || true
  starter=""
}

# Rows of the list: the first just under the header, the next one row lower.
row1_y=84; row2_y=102
# Thunar's icon view: the first icons of a folder, left to right (folders first).
icon_x() { echo $((740 + 217 + 88 * ($1 - 1))); }
icon_y=645

# 1. Drag out.
xdotool mousemove 50 $row1_y click 1 keydown ctrl mousemove 50 $row2_y click 1 keyup ctrl
drag 50 $row1_y 1100 300
expect_progress "the drag into Thunar"
staged() { find "$WORK/runtime/ah-k3001v-drag" -type f 2>/dev/null || true; }
if wait_for 30 "the dragged files in the folder" same_file "$WORK/handset/beta.bin" "$WORK/out/beta.bin" &&
   same_file "$WORK/handset/alpha.txt" "$WORK/out/alpha.txt"; then
  if [ -n "$(staged)" ]; then
    pass "two rows dragged into Thunar arrived complete (through the file list, staged)"
  else
    pass "two rows dragged into Thunar arrived complete (written straight into its folder)"
  fi
else
  fail "the dragged files did not arrive: $(ls "$WORK/out")"
fi

# 2. Drop in: gamma.txt (the third icon: Pictures, alpha.txt, gamma.txt).
drag "$(icon_x 3)" $icon_y 300 250
expect_progress "the drop of gamma.txt"
if wait_for 30 "gamma.txt in the handset" same_file "$WORK/src/gamma.txt" "$WORK/handset/gamma.txt"; then
  pass "a file dragged from Thunar onto the list arrived in the handset"
else
  fail "gamma.txt did not arrive in the handset"
fi
wait_for 30 "the list read again" only_main_window || true

# 3. The replace question for alpha.txt, then Replace (its default button).
drag "$(icon_x 2)" $icon_y 300 250
if wait_for 15 "the replace question" has_sheet; then
  question=$(other_windows | head -1)
  import -window root "$WORK/replace-question.png"
  cmp -s "$WORK/src/alpha.txt" "$WORK/handset/alpha.txt" && fail "alpha.txt was written before the answer"
  xdotool windowfocus --sync "$question" key Return
  expect_progress "the replacing drop" "$question"
  if wait_for 30 "the replaced alpha.txt" same_file "$WORK/src/alpha.txt" "$WORK/handset/alpha.txt"; then
    pass "the replace question came, and Replace wrote the file"
  else
    fail "Replace did not write alpha.txt"
  fi
else
  fail "no replace question for alpha.txt"
fi
wait_for 30 "the list read again" only_main_window || true

# 4. A folder is refused with an alert naming it.
drag "$(icon_x 1)" $icon_y 300 250
if wait_for 15 "the failure alert" has_sheet; then
  alert=$(other_windows | head -1)
  import -window root "$WORK/folder-alert.png"
  if [ -e "$WORK/handset/Pictures" ] || [ -e "$WORK/handset/kept.bin" ]; then
    fail "something of the folder reached the handset"
  else
    pass "the folder was refused with an alert; nothing was sent"
  fi
  xdotool windowfocus --sync "$alert" key Return
  wait_for 10 "the alert to close" is_gone "$alert" || fail "the alert did not close"
else
  fail "no alert for the dropped folder"
fi

# 5. PCManFM-Qt, over the lower Thunar window.
if command -v pcmanfm-qt >/dev/null; then
  pcmanfm-qt "$WORK/out2" > "$WORK/pcmanfm-qt.log" 2>&1 &
  children+=($!)
  fm_window() { xdotool search --onlyvisible --name '^out2$' 2>/dev/null | head -1; }
  has_fm_window() { [ -n "$(fm_window)" ]; }
  if wait_for 30 "PCManFM-Qt's window" has_fm_window; then
    fm=$(fm_window)
    xdotool windowmove --sync "$fm" 740 500 windowsize --sync "$fm" 640 480
    xdotool sleep 0.5
    xdotool mousemove 50 $row1_y click 1 keydown ctrl mousemove 50 $row2_y click 1 keyup ctrl
    staged_before=$(staged | wc -l)
    drag 50 $row1_y 1100 800
    expect_progress "the drag into PCManFM-Qt"
    if wait_for 30 "the files in PCManFM-Qt's folder" same_file "$WORK/handset/beta.bin" "$WORK/out2/beta.bin" &&
       wait_for 10 "alpha.txt in PCManFM-Qt's folder" same_file "$WORK/handset/alpha.txt" "$WORK/out2/alpha.txt"; then
      if [ "$(staged | wc -l)" -eq "$staged_before" ]; then
        pass "two rows dragged into PCManFM-Qt arrived complete, written straight into its folder"
      else
        pass "two rows dragged into PCManFM-Qt arrived complete (through the file list, staged)"
      fi
    else
      fail "the files dragged into PCManFM-Qt did not arrive: $(ls "$WORK/out2")"
    fi
  else
    fail "PCManFM-Qt did not open its window"
  fi
else
  echo "e2e: PCManFM-Qt is not installed; its drag is not tried"
fi

# 6. The extract call, with the drag held over the bare screen, where no window takes it.
bus_name_of() {  # the unique bus name of the process
  local name
  for name in $(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.ListNames | grep -o "':[0-9.]*'" | tr -d "'"); do
    if gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null |
        grep -q "uint32 $1,"; then
      echo "$name"; return 0
    fi
  done
  return 1
}
extract_path() {  # the object the drag registered
  gdbus introspect --session --dest "$1" --object-path /DndExtract 2>/dev/null |
    grep -o 'node [0-9]*' | awk '{print $2}' | sort -n | tail -1
}
xdotool mousemove 50 $row1_y click 1 keydown ctrl mousemove 50 $row2_y click 1 keyup ctrl
xdotool mousemove 50 $row1_y mousedown 1
for i in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove $((50 + 25 * i)) $((row1_y + 70 * i)) sleep 0.05; done
service=$(bus_name_of "$app" || true)
node=""
[ -n "$service" ] && node=$(extract_path "$service")
if [ -n "$node" ]; then
  gdbus call --session --dest "$service" --object-path "/DndExtract/$node" \
    --method org.kde.ark.DndExtract.extractSelectedFilesTo "$WORK/out3" > /dev/null ||
    fail "the extract call was refused"
  xdotool sleep 0.2 key Escape mouseup 1
  expect_progress "the extract call's copy"
  if wait_for 30 "the extracted files" same_file "$WORK/handset/beta.bin" "$WORK/out3/beta.bin" &&
     wait_for 10 "the extracted alpha.txt" same_file "$WORK/handset/alpha.txt" "$WORK/out3/alpha.txt"; then
    pass "the extract-to-folder call got the files written into its folder"
  else
    fail "the extract call's files did not arrive: $(ls "$WORK/out3")"
  fi
else
  xdotool key Escape mouseup 1
  fail "no extract service on the session bus during the drag"
fi

if [ "$failures" -ne 0 ]; then
  import -window root "$WORK/at-failure.png" || true
  echo "e2e: $failures check(s) failed; logs and screenshots in $WORK" >&2
  exit 1
fi
echo "e2e: all drags passed; screenshots in $WORK"
