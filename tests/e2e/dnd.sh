#!/usr/bin/env bash
# Real drags between the application and every file manager Debian packages (Thunar, PCManFM-Qt,
# Nemo, Dolphin, Caja, GNOME Files, PCManFM) on a virtual X display, driven by xdotool, with the
# handset emulated. For each file manager, once on a line as fast as the computer goes and once on
# one as slow as a real handset's (AIRH_E2E_BYTES_PER_SECOND, 20000 bytes a second):
#   1. two selected rows, a large file and one with a Japanese name, dragged into an empty folder
#      of the file manager arrive there byte for byte; on the slow line the progress sheet is up,
#      drawn, while they are copied (a screenshot of it is left);
#   2. nothing of the drag is left in the staging folder once the file manager has its copy, or
#      what is left belongs to the running program and the next start removes it;
#   3. a file dragged from the file manager onto the list arrives in the handset.
# GNOME Files is tried once more with the desktop portals running (it may ask for the portal's
# file transfer first), and once more on Wayland (wayland.sh: a headless sway, both programs on
# Wayland). On the slow line with Thunar also:
#   4. a file of a listed name asks the replace question first, and Replace writes it;
#   5. a folder dragged onto the list is refused with an alert naming it; nothing is sent;
#   6. KDE's extract-to-folder call, made on the session bus during a drag as Dolphin makes it,
#      is answered once the files are complete in the folder it names.
# Each case runs on a D-Bus session bus of its own that starts nothing on demand (only what the
# case starts is there: no keyring, no portal unless asked for), with a home, settings and display
# of its own. A file manager that is not installed is reported as not tried.
# The table of results is printed at the end and left in BUILD/e2e/results.md, the logs and
# screenshots in BUILD/e2e/<case>/.
# Usage: tests/e2e/dnd.sh BUILD_DIR   (./run e2e builds first and calls this)
#        AIRH_E2E_FILE_MANAGERS="thunar nautilus" limits the file managers tried.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)

APP=$BUILD/app/ah-k3001v
EMULATOR=$BUILD/emulator/airh-emulator
PASSWORD=1234
SLOW=${AIRH_E2E_BYTES_PER_SECOND:-20000}
WORK=$BUILD/e2e
ALL_CASES="thunar pcmanfm-qt nemo dolphin caja nautilus pcmanfm nautilus+portal nautilus@wayland"

# The program that opens a folder's window for each case, and the title of that window as the
# search sees it (Dolphin's "out — Dolphin" is "out" in the title it sees).
program_of() { local program=${1%+portal}; echo "${program%@wayland}"; }
window_title() {
  case $1 in
    thunar) echo "^$2 - Thunar\$" ;;
    *) echo "^$2\$" ;;
  esac
}
# Where the first file of a folder shows, in a window of 640 x 480 at 740,500.
first_icon() {
  case $1 in
    thunar) echo "966 647" ;;
    pcmanfm-qt) echo "944 660" ;;
    nemo) echo "993 653" ;;
    dolphin) echo "1065 686" ;;
    caja) echo "973 644" ;;
    nautilus) echo "1089 631" ;;
    pcmanfm) echo "946 601" ;;
  esac
}

# ---------------------------------------------------------------------------------------------
# The runner: every case in a session of its own, then the table.
if [ "${2:-}" != --case ]; then
  for program in "$APP" "$EMULATOR"; do
    [ -x "$program" ] || { echo "e2e: $program is missing; build first (./run e2e does)" >&2; exit 1; }
  done
  for tool in Xvfb xdotool import dbus-run-session gdbus dbus-monitor; do
    command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (./run e2e installs it)" >&2; exit 1; }
  done
  rm -rf "$WORK"
  mkdir -p "$WORK"
  results=$WORK/results.md
  printf '| file manager | line | drag out | how the files arrived | staging folder | drop in |\n' > "$results"
  printf '|---|---|---|---|---|---|\n' >> "$results"
  status=0
  for fm in ${AIRH_E2E_FILE_MANAGERS:-$ALL_CASES}; do
    if ! command -v "$(program_of "$fm")" >/dev/null; then
      printf '| %s | | not installed, not tried | | | |\n' "$fm" >> "$results"
      continue
    fi
    lines="normal slow"
    [ "$fm" = nautilus+portal ] && lines=normal
    for line in $lines; do
      case=$WORK/$fm-$line
      mkdir -p "$case"/{home,config,runtime}
      chmod 700 "$case/runtime"
      echo "e2e: --- $fm, $line line"
      script=$0
      [ "$fm" = nautilus@wayland ] && script=$ROOT/tests/e2e/wayland.sh
      HOME=$case/home XDG_CONFIG_HOME=$case/config XDG_RUNTIME_DIR=$case/runtime \
        XDG_DATA_HOME=$case/home/.local/share XDG_CACHE_HOME=$case/home/.cache \
        dbus-run-session --config-file="$ROOT/tests/common/session-bus.conf" -- \
        "$script" "$BUILD" --case "$fm" "$line" "$case" || status=1
      cat "$case/result.md" >> "$results" 2>/dev/null ||
        printf '| %s | %s | did not finish | | | |\n' "$fm" "$line" >> "$results"
    done
  done
  echo
  cat "$results"
  if [ "$status" -ne 0 ]; then
    echo "e2e: some checks failed; logs and screenshots in $WORK" >&2
    exit 1
  fi
  echo "e2e: all drags passed; screenshots in $WORK"
  exit 0
fi

# ---------------------------------------------------------------------------------------------
# One case: FM on the LINE, in the folder CASE.
fm=$3 line=$4 CASE=$5
FM=$(program_of "$fm")
LOG_PREFIX="e2e $fm $line"
source "$ROOT/scripts/app-session.sh"

SCREENSHOT="import -window root"
source "$ROOT/tests/e2e/case-result.sh"

mkdir -p "$CASE"/{handset,out,in,more/Pictures}
printf 'alpha file\n' > "$CASE/handset/alpha.txt"
head -c 200000 /dev/urandom > "$CASE/handset/big.bin"
printf '日本語のメモ\n' > "$CASE/handset/日本語メモ.txt"
printf 'gamma from the computer\n' > "$CASE/in/gamma.txt"
printf 'a newer alpha\n' > "$CASE/more/alpha.txt"
cp "$CASE/handset/big.bin" "$CASE/more/Pictures/kept.bin"

pace=()
[ "$line" = slow ] && pace=(--bytes-per-second "$SLOW")
"$EMULATOR" --storage "$CASE/handset" --password "$PASSWORD" --link "$CASE/device" \
  --file-types "$ROOT/data/AirHFileType.plist" "${pace[@]}" > "$CASE/emulator.log" 2>&1 &
children+=($!)
wait_for 10 "the emulated handset" test -e "$CASE/device" || finish

if [ "$fm" = nautilus+portal ]; then
  # The desktop portals, as a GNOME session has them: the file transfer is the documents portal's.
  /usr/libexec/xdg-document-portal > "$CASE/document-portal.log" 2>&1 &
  children+=($!)
  /usr/libexec/xdg-desktop-portal > "$CASE/desktop-portal.log" 2>&1 &
  children+=($!)
  if ! wait_for 20 "the file transfer portal" gdbus introspect --session \
      --dest org.freedesktop.portal.Documents --object-path /org/freedesktop/portal/documents \
      --only-properties > /dev/null 2>&1; then
    fail "the desktop portals did not start"
    finish
  fi
fi
# Every call of KDE's extract interface on this bus, to tell how the files arrived.
dbus-monitor --session "interface='org.kde.ark.DndExtract'" > "$CASE/extract-calls.log" 2>&1 &
children+=($!)

Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp 3> "$CASE/display" 2> "$CASE/xvfb.log" &
children+=($!)
wait_for 10 "the virtual display" test -s "$CASE/display" || finish
export DISPLAY=:$(head -1 "$CASE/display")
unset QT_QPA_PLATFORM

start_app() {
  "$APP" --device "$CASE/device" --driver-bundle "$ROOT/packaging/AHK3001VDriver.kext" >> "$CASE/app.log" 2>&1 &
  app=$!
  children+=("$app")
}
start_app
answer_password_sheet "$PASSWORD" || { fail "the list was not read"; finish; }
xdotool windowmove --sync "$main" 0 0 windowsize --sync "$main" 720 460

# Two windows of the file manager: the empty destination above, the folder of files to drop in
# below.
fm_window() { xdotool search --onlyvisible --name "$(window_title "$FM" "$1")" 2>/dev/null | head -1; }
has_fm_window() { [ -n "$(fm_window "$1")" ]; }
open_folders() {  # open_folders FOLDER X Y [FOLDER X Y]: a window of the file manager on each
  local options=() folders=() window try
  # A second start opens the folder in the running program, in a new window when told so. Caja
  # is kept off the desktop, and takes both folders at once: its second start is sometimes lost.
  case $FM in
    nautilus) options=(--new-window) ;;
    pcmanfm) options=(--new-win) ;;
    caja) options=(--no-desktop) ;;
  esac
  if [ "$FM" = caja ] && [ $# -gt 3 ]; then
    "$FM" "${options[@]}" "$CASE/$1" "$CASE/$4" >> "$CASE/file-manager.log" 2>&1 &
    children+=($!)
  else
    "$FM" "${options[@]}" "$CASE/$1" >> "$CASE/file-manager.log" 2>&1 &
    children+=($!)
    wait_for 60 "the file manager's window on $1" has_fm_window "$1" || return 1
    if [ $# -gt 3 ]; then
      "$FM" "${options[@]}" "$CASE/$4" >> "$CASE/file-manager.log" 2>&1 &
      children+=($!)
    fi
  fi
  while [ $# -ge 3 ]; do
    wait_for 60 "the file manager's window on $1" has_fm_window "$1" || return 1
    window=$(fm_window "$1")
    # A window placed while it is still settling may be put back: placed until it stays.
    wait_for 20 "the window on $1 at $2,$3" placed "$window" "$2" "$3" || return 1
    shift 3
  done
}
placed() {  # placed WINDOW X Y: moves it there (640 x 480) unless it is there already
  local position
  position=$(xdotool getwindowgeometry "$1" 2>/dev/null | sed -n 's/^ *Position: \([0-9]*,[0-9]*\).*/\1/p')
  [ "$position" = "$2,$3" ] && return 0
  xdotool windowmove "$1" "$2" "$3" 2>/dev/null
  # A window may keep a larger minimum size.
  xdotool windowsize "$1" 640 480 2>/dev/null
  xdotool sleep 0.5
  return 1
}
open_folders out 740 0 in 740 500 || { fail "the file manager did not open its windows"; finish; }
xdotool sleep 1  # lets both programs draw before the pointer moves

# A drag with the left button, through a few points, as a hand would: drag X1 Y1 X2 Y2
drag() {
  local x1=$1 y1=$2 x2=$3 y2=$4 i
  xdotool mousemove "$x1" "$y1" mousedown 1
  for i in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((x1 + (x2 - x1) * i / 10)) $((y1 + (y2 - y1) * i / 10)) sleep 0.05
  done
  # A few more small moves over the target, which some file managers need to settle.
  xdotool sleep 0.3 mousemove $((x2 + 2)) $((y2 + 2)) sleep 0.3 mousemove "$x2" "$y2" sleep 0.3 mouseup 1
}
same_file() { cmp -s "$1" "$2"; }

# Every copy on the slow line shows its progress sheet, drawn, with nothing else of ours left on
# screen (the window that started it, a question, has gone): expect_progress WHAT [STARTER_WINDOW]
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
  [ "$line" = slow ] || return 0
  progress_shots=$((progress_shots + 1))
  shot=$CASE/progress-$progress_shots.png
  if ! wait_for 15 "the progress sheet of $what" has_progress_window; then
    fail "no progress sheet for $what"
  elif sheet=$(progress_window) && ! is_drawn "$sheet" "$CASE/progress-sheet-$progress_shots.png"; then
    fail "the progress sheet of $what was not drawn"
  elif [ -n "$starter" ] && ! is_gone "$starter"; then
    fail "the window that started $what stayed on screen during the copy"
  else
    pass "the progress sheet of $what was up and drawn during the copy"
  fi
  import -window root "$shot" || true
  starter=""
}

# Rows of the list (sorted by name): alpha.txt, big.bin, 日本語メモ.txt.
row_y() { echo $((84 + 18 * ($1 - 1))); }
select_rows() {  # select_rows ROW...: clicks the first, adds the others with Ctrl
  xdotool mousemove 50 "$(row_y "$1")" click 1
  shift
  local row
  for row in "$@"; do xdotool keydown ctrl mousemove 50 "$(row_y "$row")" click 1 keyup ctrl; done
}
staging_root=$CASE/runtime/ah-k3001v-drag
staged() { find "$staging_root" -type f 2>/dev/null || true; }

# 1. Drag out: big.bin and 日本語メモ.txt into the empty folder.
select_rows 2 3
drag 50 "$(row_y 2)" 1060 300
expect_progress "the drag into $FM"
arrived() {
  same_file "$CASE/handset/big.bin" "$CASE/out/big.bin" &&
    same_file "$CASE/handset/日本語メモ.txt" "$CASE/out/日本語メモ.txt"
}
if wait_for 60 "the dragged files in the folder" arrived; then
  extra=$(ls "$CASE/out" | grep -vx -e big.bin -e '日本語メモ.txt' || true)
  if [ -n "$extra" ]; then
    fail "the folder got more than the two files: $extra"
  else
    outcome_out="✓"
    pass "two rows dragged into $FM arrived complete"
  fi
else
  fail "the dragged files did not arrive complete: $(ls -l "$CASE/out" | tail -n +2)"
fi

# How they came: through the session bus, straight into the folder, or copied from the staging
# folder by the file manager.
xdotool sleep 1
if grep -q extractSelectedFilesTo "$CASE/extract-calls.log"; then
  mechanism="KDE's extract-to-folder call"
elif [ -n "$(staged)" ]; then
  mechanism="staged copy (file list)"
else
  mechanism="straight into its folder (X direct save)"
fi

# 2. The staging folder: empty, or only this run's copies, which the next start removes.
if [ -z "$(staged)" ]; then
  staging_state="empty"
  pass "nothing is left in the staging folder"
else
  run_folders=$(ls "$staging_root" | grep '^run-' || true)
  # The program ends (a killed one counts as ended too); the next start cleans up.
  kill "$app" 2>/dev/null || true
  has_ended() { ! kill -0 "$app" 2>/dev/null; }
  wait_for 20 "the program to end" has_ended || fail "the program did not end"
  start_app
  wait_for 30 "the window of the next start" has_main_window || true
  left=""
  for folder in $run_folders; do [ -e "$staging_root/$folder" ] && left="$left $folder"; done
  if [ -n "$left" ]; then
    staging_state="left after the next start:$left"
    fail "the next start did not remove the staged copies:$left"
  else
    staging_state="kept until the program ended; removed by the next start"
    pass "the staged copies were kept while the program ran and removed by its next start"
  fi
  # The next start asks for the password again (nothing was saved) and reads the list.
  answer_password_sheet "$PASSWORD" || fail "the next start did not read the list"
  xdotool windowmove --sync "$main" 0 0 windowsize --sync "$main" 720 460
  xdotool sleep 0.5
fi

# 3. Drop in: gamma.txt, the one file of the lower window, onto the list.
read -r icon_x icon_y <<< "$(first_icon "$FM")"
drag "$icon_x" "$icon_y" 300 250
expect_progress "the drop of gamma.txt"
if wait_for 60 "gamma.txt in the handset" same_file "$CASE/in/gamma.txt" "$CASE/handset/gamma.txt"; then
  outcome_in="✓"
  pass "a file dragged from $FM onto the list arrived in the handset"
else
  fail "gamma.txt did not arrive in the handset"
fi
wait_for 30 "the list read again" only_main_window || true

if [ "$FM" = thunar ] && [ "$line" = slow ]; then
  # A third window over the lower one, on Pictures (a folder) and alpha.txt, in that order.
  open_folders more 740 500 || fail "Thunar did not open a third window"
  xdotool sleep 1
  # 4. The replace question for alpha.txt, then Replace (its default button).
  drag $((icon_x + 88)) "$icon_y" 300 250
  if wait_for 15 "the replace question" has_sheet; then
    question=$(other_windows | head -1)
    import -window root "$CASE/replace-question.png"
    cmp -s "$CASE/more/alpha.txt" "$CASE/handset/alpha.txt" && fail "alpha.txt was written before the answer"
    xdotool windowfocus --sync "$question" key Return
    expect_progress "the replacing drop" "$question"
    if wait_for 30 "the replaced alpha.txt" same_file "$CASE/more/alpha.txt" "$CASE/handset/alpha.txt"; then
      pass "the replace question came, and Replace wrote the file"
    else
      fail "Replace did not write alpha.txt"
    fi
  else
    fail "no replace question for alpha.txt"
  fi
  wait_for 30 "the list read again" only_main_window || true

  # 5. A folder is refused with an alert naming it.
  drag "$icon_x" "$icon_y" 300 250
  if wait_for 15 "the failure alert" has_sheet; then
    alert=$(other_windows | head -1)
    import -window root "$CASE/folder-alert.png"
    if [ -e "$CASE/handset/Pictures" ] || [ -e "$CASE/handset/kept.bin" ]; then
      fail "something of the folder reached the handset"
    else
      pass "the folder was refused with an alert; nothing was sent"
    fi
    xdotool windowfocus --sync "$alert" key Return
    wait_for 10 "the alert to close" is_gone "$alert" || fail "the alert did not close"
  else
    fail "no alert for the dropped folder"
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
  mkdir -p "$CASE/extracted"
  select_rows 1 2
  xdotool mousemove 50 "$(row_y 1)" mousedown 1
  for i in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove $((50 + 25 * i)) $(($(row_y 1) + 70 * i)) sleep 0.05; done
  service=$(bus_name_of "$app" || true)
  node=""
  [ -n "$service" ] && node=$(extract_path "$service")
  if [ -n "$node" ]; then
    # The call is answered once the files are in the folder: it waits for the copy, which shows
    # its progress meanwhile.
    gdbus call --session --timeout 120 --dest "$service" --object-path "/DndExtract/$node" \
      --method org.kde.ark.DndExtract.extractSelectedFilesTo "$CASE/extracted" > /dev/null &
    call=$!
    expect_progress "the extract call's copy"
    if ! wait "$call"; then
      fail "the extract call was refused"
    elif same_file "$CASE/handset/big.bin" "$CASE/extracted/big.bin" &&
         same_file "$CASE/handset/alpha.txt" "$CASE/extracted/alpha.txt"; then
      pass "the extract-to-folder call was answered with the files complete in its folder"
    else
      fail "the extract call was answered before its files were there: $(ls "$CASE/extracted")"
    fi
    xdotool key Escape mouseup 1
  else
    xdotool key Escape mouseup 1
    fail "no extract service on the session bus during the drag"
  fi
fi

finish
