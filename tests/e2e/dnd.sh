#!/usr/bin/env bash
# Real drags between the application and every file manager Debian packages, as a person makes
# them: the button is let go within a second of reaching the folder, whatever the copy still has
# to do. On X11 (a virtual X display, xdotool) with Thunar, PCManFM-Qt, Nemo, Dolphin, Caja, GNOME
# Files and PCManFM, and on Wayland (wayland.sh) with GNOME Files on GNOME Shell, Dolphin on KWin
# and GNOME Files on sway; the handset emulated. Every case once on a line as fast as the computer
# goes and once on one as slow as a real handset's (AIRH_E2E_BYTES_PER_SECOND, 20000 bytes a
# second). The handset holds a file of 2 MB (a hundred seconds on the slow line), two of 200 kB,
# a short text and one with a Japanese name. The checks, each a column of the results table:
#   drag out: two selected rows, the 2 MB file and the Japanese name, dragged into an empty folder
#     of the file manager and let go at once, arrive there byte for byte; on the slow line the
#     progress sheet is up, drawn, during the copy (a screenshot of it is left);
#   target folder: watch-folder.py looks at the folder every 50 ms from before the drag until
#     after the copy (and the Stop's): each file there is at every look absent or the first bytes
#     of its true content, only growing, never vanishing, and at the end complete; no empty or
#     partial file is ever left (see its head for the exact rules);
#   pointer free (X11): within a second and a half of the release another program can grab the
#     pointer and takes a click (xwininfo, as a person's click on the desktop), and again while
#     the copy goes on;
#   Stop (slow line): the two 200 kB files dragged into the folder; "Stop After This File" (Esc on
#     the progress sheet) during the copy of the first: it arrives complete, the other not at all;
#   drop in: a file dragged from the file manager onto the list arrives in the handset;
#   how the files arrived, and what the staging folder keeps (this run's copies only, removed by
#     the next start).
# GNOME Files is tried once more with the desktop portals running (it may ask for the portal's
# file transfer first). On the slow line with Thunar also:
#   a file of a listed name asks the replace question first, and Replace writes it;
#   a folder dragged onto the list is refused with an alert naming it; nothing is sent;
#   KDE's extract-to-folder call, made on the session bus during a drag as Dolphin makes it, is
#   answered once the files are complete in the folder it names.
# Each case runs on a D-Bus session bus of its own that starts nothing on demand (only what the
# case starts is there: no keyring, no portal unless asked for), with a home, settings, runtime
# folder and display of its own. A file manager or desktop that is not installed is reported as
# not tried.
# The table of results is printed at the end and left in BUILD/e2e/results.md, the logs,
# screenshots and the watchers' reports (*.watch) in BUILD/e2e/<case>/.
# Usage: tests/e2e/dnd.sh BUILD_DIR   (./run e2e builds first and calls this)
#        AIRH_E2E_FILE_MANAGERS="thunar nautilus@gnome" limits the cases tried (X11 file managers
#        by their program's name, Wayland ones as PROGRAM@DESKTOP), AIRH_E2E_LINES="slow" the lines.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)

APP=$BUILD/app/ah-k3001v
EMULATOR=$BUILD/emulator/airh-emulator
PASSWORD=1234
SLOW=${AIRH_E2E_BYTES_PER_SECOND:-20000}
WORK=$BUILD/e2e
ALL_CASES="thunar pcmanfm-qt nemo dolphin caja nautilus pcmanfm nautilus+portal
  nautilus@gnome dolphin@kwin nautilus@sway"

# The program that opens a folder's window for each case, and the title of that window as the
# search sees it (Dolphin's "out — Dolphin" is "out" in the title it sees).
program_of() { local program=${1%+portal}; echo "${program%@*}"; }
desktop_of() { case $1 in *@*) echo "${1#*@}" ;; *) echo x11 ;; esac; }
# The compositor each Wayland desktop needs.
compositor_of() { case $1 in gnome) echo gnome-shell ;; kwin) echo kwin_wayland ;; sway) echo sway ;; esac; }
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
  for tool in Xvfb xdotool xwininfo import dbus-run-session gdbus dbus-monitor /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (./run e2e installs it)" >&2; exit 1; }
  done
  rm -rf "$WORK"
  mkdir -p "$WORK"
  results=$WORK/results.md
  {
    printf '| desktop | file manager | line | drag out, let go at once | target folder: no empty or partial file |'
    printf ' pointer free after the release | Stop After This File | drop in | how the files arrived | staging folder |\n'
    printf '|---|---|---|---|---|---|---|---|---|---|\n'
  } > "$results"
  status=0
  started=$SECONDS
  for fm in ${AIRH_E2E_FILE_MANAGERS:-$ALL_CASES}; do
    desktop=$(desktop_of "$fm")
    missing=""
    command -v "$(program_of "$fm")" >/dev/null || missing=$(program_of "$fm")
    [ "$desktop" = x11 ] || command -v "$(compositor_of "$desktop")" >/dev/null ||
      missing=$(compositor_of "$desktop")
    if [ -n "$missing" ]; then
      printf '| %s | %s | | %s is not installed: not tried | | | | | | |\n' "$desktop" \
        "$(program_of "$fm")" "$missing" >> "$results"
      status=1
      continue
    fi
    lines=${AIRH_E2E_LINES:-normal slow}
    [ "$fm" = nautilus+portal ] && lines=normal
    for line in $lines; do
      case=$WORK/$fm-$line
      mkdir -p "$case"/{home,config,runtime}
      chmod 700 "$case/runtime"
      echo "e2e: --- $fm, $line line"
      script=$0
      [ "$desktop" = x11 ] || script=$ROOT/tests/e2e/wayland.sh
      case_started=$SECONDS
      HOME=$case/home XDG_CONFIG_HOME=$case/config XDG_RUNTIME_DIR=$case/runtime \
        XDG_DATA_HOME=$case/home/.local/share XDG_CACHE_HOME=$case/home/.cache \
        dbus-run-session --config-file="$ROOT/tests/common/session-bus.conf" -- \
        "$script" "$BUILD" --case "$fm" "$line" "$case" || status=1
      echo "e2e: --- $fm, $line line: $((SECONDS - case_started)) s"
      cat "$case/result.md" >> "$results" 2>/dev/null ||
        printf '| %s | %s | %s | did not finish | | | | | | |\n' "$desktop" "$(program_of "$fm")" \
          "$line" >> "$results"
    done
  done
  echo
  cat "$results"
  echo "e2e: $((SECONDS - started)) s in all"
  if [ "$status" -ne 0 ]; then
    echo "e2e: some checks failed; logs, screenshots and the watchers' reports in $WORK" >&2
    exit 1
  fi
  echo "e2e: all drags passed; screenshots in $WORK"
  exit 0
fi

# ---------------------------------------------------------------------------------------------
# One case on X11: FM on the LINE, in the folder CASE.
fm=$3 line=$4 CASE=$5
desktop=x11
FM=$(program_of "$fm")
LOG_PREFIX="e2e $fm $line"
source "$ROOT/scripts/app-session.sh"

SCREENSHOT="import -window root"
source "$ROOT/tests/e2e/case-result.sh"

make_handset_files "$CASE/handset"
mkdir -p "$CASE"/{out,in,more/Pictures}
printf 'gamma from the computer\n' > "$CASE/in/gamma.txt"
printf 'a newer alpha\n' > "$CASE/more/alpha.txt"
cp "$CASE/handset/clip-1.bin" "$CASE/more/Pictures/kept.bin"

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

# A drag with the left button, through a few points, as a hand would, let go within a second of
# reaching the target: drag X1 Y1 X2 Y2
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

# Whether another program can have the pointer: xwininfo grabs it to let the user pick a window
# and says "Can't grab the mouse" when another client holds it. The probe clicks an empty spot of
# the screen until xwininfo has taken the click. Fails (with the reason in probe_said) unless that
# happens before the deadline, in seconds from now.
pointer_is_free() {
  local deadline=$(($(date +%s%N) + ${1%.*} * 1000000000 + ${1#*.} * 100000000)) probe i
  probe_said=""
  while [ "$(date +%s%N)" -lt "$deadline" ]; do
    xwininfo > "$CASE/pointer-probe.log" 2>&1 &
    probe=$!
    for i in 1 2 3 4 5 6 7 8 9 10; do
      kill -0 "$probe" 2>/dev/null || break
      xdotool mousemove 350 900 click 1
      xdotool sleep 0.1
    done
    kill "$probe" 2>/dev/null || true
    wait "$probe" 2>/dev/null || true
    grep -q 'Window id' "$CASE/pointer-probe.log" && return 0
    probe_said=$(grep -o "Can't grab the mouse" "$CASE/pointer-probe.log" || echo "no click was taken")
    xdotool sleep 0.2
  done
  return 1
}
# After a release: free within a second and a half, and still free a few seconds later, while the
# copy goes on (the progress sheet is up) on the slow line.
check_pointer() {
  if ! pointer_is_free 1.5; then
    cell_pointer=$(cell_fail "grabbed after the release (xwininfo: $probe_said)")
    fail "the pointer was not free within 1.5 s of the release: $probe_said"
    return
  fi
  if [ "$line" = slow ] && has_progress_window && ! pointer_is_free 1.5; then
    cell_pointer=$(cell_fail "grabbed again during the copy (xwininfo: $probe_said)")
    fail "the pointer was grabbed again during the copy: $probe_said"
    return
  fi
  cell_pointer=$(cell_pass)
  pass "the pointer was free after the release"
}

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

# Rows of the list (sorted by name): alpha.txt, big.bin, clip-1.bin, clip-2.bin, 日本語メモ.txt.
row_y() { echo $((84 + 18 * ($1 - 1))); }
select_rows() {  # select_rows ROW...: clicks the first, adds the others with Ctrl
  xdotool mousemove 50 "$(row_y "$1")" click 1
  shift
  local row
  for row in "$@"; do xdotool keydown ctrl mousemove 50 "$(row_y "$row")" click 1 keyup ctrl; done
}
staging_root=$CASE/runtime/ah-k3001v-drag
staged() { find "$staging_root" -type f 2>/dev/null || true; }
# Whether the drag's files were offered in a FUSE folder, looked for while the drag goes on.
fuse_seen=""
note_fuse() { [ -n "$fuse_seen" ] || fuse_seen=$(fuse_folders); }

# 1. Drag out: big.bin and 日本語メモ.txt into the empty folder, let go at once.
watch_start "$CASE/out" drag
select_rows 2 5
drag 50 "$(row_y 2)" 1060 300
note_fuse
check_pointer
expect_progress "the drag into $FM"
note_fuse
arrived() {
  note_fuse
  same_file "$CASE/handset/big.bin" "$CASE/out/big.bin" &&
    same_file "$CASE/handset/日本語メモ.txt" "$CASE/out/日本語メモ.txt"
}
if wait_copy "$(copy_deadline 2000000)" "$CASE/out" "the dragged files in the folder" arrived; then
  extra=$(ls "$CASE/out" | grep -vx -e big.bin -e '日本語メモ.txt' || true)
  if [ -n "$extra" ]; then
    cell_out=$(cell_fail "more than the two files arrived: $extra")
    fail "the folder got more than the two files: $extra"
  else
    cell_out=$(cell_pass)
    pass "two rows dragged into $FM arrived complete"
  fi
else
  cell_out=$(cell_fail "not there complete: $(ls -l "$CASE/out" | tail -n +2 | awk '{print $9 " " $5 " bytes"}' | paste -sd, | sed 's/^$/nothing arrived/')")
  fail "the dragged files did not arrive complete: $(ls -l "$CASE/out" | tail -n +2)"
fi
# The file manager may still be writing; the watcher's last look is once nothing has changed for
# a moment.
last_state=""
wait_for 60 "the folder to settle" settled "$CASE/out" || true
folder_breaches=""
watch_stop drag || folder_breaches=$(watch_breaches drag)

# How they came: through the session bus, straight into the folder, or copied from the staging
# folder by the file manager.
if grep -q extractSelectedFilesTo "$CASE/extract-calls.log"; then
  mechanism="KDE's extract-to-folder call"
elif [ -n "$fuse_seen" ]; then
  mechanism="copied by $FM from the application's FUSE folder"
elif [ -n "$(staged)" ]; then
  mechanism="staged copy (file list)"
else
  mechanism="straight into its folder (X direct save)"
fi

# 2. Stop after this file: the two photos, Esc on the progress sheet during the first.
drag_photos() { select_rows 3 4; drag 50 "$(row_y 3)" 1060 300; }
press_stop() {
  import -window root "$CASE/before-stop.png" || true
  xdotool windowfocus --sync "$(progress_window)" key Escape 2>/dev/null || xdotool key Escape
}
check_stop "$CASE/out"

# 3. The staging folder: empty, or only this run's copies, which the next start removes.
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

# 4. Drop in: gamma.txt, the one file of the lower window, onto the list.
read -r icon_x icon_y <<< "$(first_icon "$FM")"
drag "$icon_x" "$icon_y" 300 250
expect_progress "the drop of gamma.txt"
if wait_for 60 "gamma.txt in the handset" same_file "$CASE/in/gamma.txt" "$CASE/handset/gamma.txt"; then
  cell_in=$(cell_pass)
  pass "a file dragged from $FM onto the list arrived in the handset"
else
  cell_in=$(cell_fail "gamma.txt did not arrive in the handset")
  fail "gamma.txt did not arrive in the handset"
fi
wait_for 30 "the list read again" only_main_window || true

if [ "$FM" = thunar ] && [ "$line" = slow ]; then
  # A third window over the lower one, on Pictures (a folder) and alpha.txt, in that order.
  open_folders more 740 500 || fail "Thunar did not open a third window"
  xdotool sleep 1
  # 5. The replace question for alpha.txt, then Replace (its default button).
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

  # 6. A folder is refused with an alert naming it.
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

  # 7. The extract call, with the drag held over the bare screen, where no window takes it.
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
  select_rows 1 3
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
    elif same_file "$CASE/handset/clip-1.bin" "$CASE/extracted/clip-1.bin" &&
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
