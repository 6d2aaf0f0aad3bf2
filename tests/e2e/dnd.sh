#!/usr/bin/env bash
# Real drags between the application and every file manager Debian packages, as a person makes
# them: the button is let go within a second of reaching the folder, whatever the copy still has
# to do. On X11 (a virtual X display, xdotool) with Thunar, PCManFM-Qt, Nemo, Dolphin, Caja, GNOME
# Files and PCManFM, and on Wayland (wayland.sh) with GNOME Files on GNOME Shell, Dolphin on KWin
# and GNOME Files on sway; the handset emulated. Every case once on a line as fast as the computer
# goes and once on one as slow as a real handset's (AIRH_E2E_BYTES_PER_SECOND, 20000 bytes a
# second). The handset holds a file of 2 MB (a hundred seconds on the slow line), two of 200 kB,
# a short text and one with a Japanese name.
# The application hands a drag's rows to the file manager as files of its drag folder (a FUSE
# folder under the runtime folder, whose reads wait for the handset); the file manager's own copy
# reads them. The checks, each a column of the results table:
#   drop: how the drop was made. Dolphin and PCManFM-Qt ask in a menu what to do with files
#     dropped from another program; Copy Here is chosen as a person does (Dolphin's by its key C,
#     PCManFM-Qt's, which has no keys, by a click on it);
#   drag out: two selected rows, the 2 MB file and the Japanese name, dragged into an empty folder
#     of the file manager and let go at once, arrive there byte for byte; on the slow line the
#     progress sheet is up, drawn, during the copy (screenshots of it and of the file manager's
#     own progress are left);
#   target folder: watch-folder.py looks at the folder every 50 ms from before the drag until
#     after the copy (and the Stop's and the quit's): each file there is at every look absent or
#     the first bytes of its true content, only growing, never vanishing, and at the end complete;
#     no empty or partial file is ever left (see its head for the exact rules);
#   pointer free (X11): within a second and a half of the release (of the drop menu's answer,
#     where there is one) another program can grab the pointer and takes a click (xwininfo, as a
#     person's click on the desktop), and again while the copy goes on;
#   Stop (slow line): the two 200 kB files dragged into the folder; "Stop After This File" (Esc on
#     the progress sheet) once the handset sends the first: it arrives complete, the other not at
#     all (the file manager is refused it at its open, and its message about that is dismissed),
#     and the handset sent the one file only;
#   quit (slow line): the same two files dragged once more, and Ctrl+Q on the progress sheet once
#     the handset sends the first: it arrives complete, the other not at all, and the program ends
#     once the file manager is done with it;
#   drop in: a file dragged from the file manager onto the list arrives in the handset;
#   how the files arrived: copied by the file manager from the application's drag folder (mounted
#     under the case's runtime folder, its local copies filled by the handset, the programs seen
#     reading it named), nothing staged, no extract call;
#   left behind: once the program has ended (Ctrl+Q), its drag folder is unmounted and removed.
# GNOME Files is tried once more with the desktop portals running (it may ask for the portal's
# file transfer first), and Thunar once more with the drag folder off (ah-k3001v
# --no-drag-folder: the files are staged before the drop, which waits for them; staged copies
# stay until the next start, which removes them; KDE's extract call is offered then). On the
# slow line with Thunar also:
#   a file of a listed name asks the replace question first, and Replace writes it;
#   a folder dragged onto the list is refused with an alert naming it; nothing is sent;
#   KDE's extract-to-folder call: not offered with the drag folder; without it, made on the session
#   bus during a drag as Dolphin makes it, answered once the files are complete in its folder.
# Each case runs on a D-Bus session bus of its own that starts nothing on demand (only what the
# case starts is there: no keyring, no portal unless asked for), with a home, settings, runtime
# folder and display of its own. A file manager or desktop that is not installed is reported as
# not tried.
# The table of results is printed at the end and left in BUILD/e2e/results.md, the logs,
# screenshots and the watchers' reports (*.watch) in BUILD/e2e/<case>/.
# Usage: tests/e2e/dnd.sh BUILD_DIR   (./run e2e builds first and calls this)
#        AIRH_E2E_FILE_MANAGERS="thunar nautilus@gnome" limits the cases tried (X11 file managers
#        by their program's name, Wayland ones as PROGRAM@DESKTOP, +portal or +staged after
#        either for the variants above), AIRH_E2E_LINES="slow" the lines.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)

APP=$BUILD/app/ah-k3001v
EMULATOR=$BUILD/emulator/airh-emulator
PASSWORD=1234
SLOW=${AIRH_E2E_BYTES_PER_SECOND:-20000}
WORK=$BUILD/e2e
ALL_CASES="thunar pcmanfm-qt nemo dolphin caja nautilus pcmanfm nautilus+portal thunar+staged
  nautilus@gnome dolphin@kwin nautilus@sway nautilus@gnome+staged"

# A case is PROGRAM[@DESKTOP][+VARIANT]: the program that opens a folder's window, the desktop
# (X11 when none is named) and the variant (portal: the desktop portals run; staged: the drag
# folder is off).
variant_of() { case $1 in *+*) echo "${1#*+}" ;; *) echo "" ;; esac; }
program_of() { local base=${1%%+*}; echo "${base%@*}"; }
desktop_of() { local base=${1%%+*}; case $base in *@*) echo "${base#*@}" ;; *) echo x11 ;; esac; }
# The compositor each Wayland desktop needs.
compositor_of() { case $1 in gnome) echo gnome-shell ;; kwin) echo kwin_wayland ;; sway) echo sway ;; esac; }
# The lines a case runs on: the portal's once, on the fast line; GNOME Shell without the drag
# folder on the slow line, where the button is let go long before the staged files are ready.
lines_of() {
  case $1 in
    *+portal) echo normal ;;
    *@*+staged) echo slow ;;
    *) echo "${AIRH_E2E_LINES:-normal slow}" ;;
  esac
}
# The title of a file manager's window on a folder, as the search sees it (Dolphin's
# "out — Dolphin" is "out" in the title it sees).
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
  for tool in Xvfb xdotool xwininfo import dbus-run-session gdbus dbus-monitor findmnt /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (./run e2e installs it)" >&2; exit 1; }
  done
  rm -rf "$WORK"
  mkdir -p "$WORK"
  results=$WORK/results.md
  {
    printf '| desktop | file manager | drag folder | line | drop | drag out, let go at once |'
    printf ' target folder: no empty or partial file | pointer free after the release |'
    printf ' Stop After This File | quit while it reads | drop in | how the files arrived |'
    printf ' left behind once the program ended |\n'
    printf '|---|---|---|---|---|---|---|---|---|---|---|---|---|\n'
  } > "$results"
  status=0
  started=$SECONDS
  for fm in ${AIRH_E2E_FILE_MANAGERS:-$ALL_CASES}; do
    desktop=$(desktop_of "$fm")
    program=$(program_of "$fm")
    missing=""
    command -v "$program" >/dev/null || missing=$program
    [ "$desktop" = x11 ] || command -v "$(compositor_of "$desktop")" >/dev/null ||
      missing=$(compositor_of "$desktop")
    if [ -n "$missing" ]; then
      printf '| %s | %s | | | | %s is not installed: not tried | | | | | | | |\n' "$desktop" \
        "$program" "$missing" >> "$results"
      status=1
      continue
    fi
    for line in $(lines_of "$fm"); do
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
        printf '| %s | %s | | %s | did not finish | | | | | | | | |\n' "$desktop" "$program" \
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
variant=$(variant_of "$fm")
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

if [ "$variant" = portal ]; then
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
  "$APP" --device "$CASE/device" --driver-bundle "$ROOT/packaging/AHK3001VDriver.kext" \
    "${app_options[@]}" >> "$CASE/app.log" 2>&1 &
  app=$!
  children+=("$app")
}
# The program once more, after it has ended (its next start): its window in place, the list read.
restart_app() {
  start_app
  answer_password_sheet "$PASSWORD" || return 1
  xdotool windowmove --sync "$main" 0 0 windowsize --sync "$main" 720 460
}
start_app
answer_password_sheet "$PASSWORD" || { fail "the list was not read"; finish; }
xdotool windowmove --sync "$main" 0 0 windowsize --sync "$main" 720 460

# Two windows of the file manager: the empty destination above, the folder of files to drop in
# below.
fm_window() { xdotool search --onlyvisible --name "$(window_title "$FM" "$1")" 2>/dev/null | head -1; }
has_fm_window() { [ -n "$(fm_window "$1")" ]; }
folder_windows=()
open_folders() {  # open_folders FOLDER X Y [FOLDER X Y]: a window of the file manager on each
  local options=() window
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
    folder_windows+=("$window")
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

# The menus shown over everything (override-redirect windows, as a menu at the pointer is) of
# programs other than ours: "id x y width height" a line.
menus() {
  local id info
  for id in $(xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ {print $1}'); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q 'Map State: IsViewable' <<< "$info" || continue
    grep -q 'Override Redirect State: yes' <<< "$info" || continue
    [ "$(xdotool getwindowpid "$id" 2>/dev/null)" != "$app" ] || continue
    awk -v id="$id" '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
      /Width:/ {w = $NF} /Height:/ {h = $NF} END {print id, x, y, w, h}' <<< "$info"
  done
}
has_menu() { [ -n "$(menus)" ]; }
# Dolphin and PCManFM-Qt ask in a menu at the pointer what to do with files dropped from another
# program: Copy Here, as a person chooses it. Dolphin's by its key (C), PCManFM-Qt's, which has no
# keys, by a click on it, its first item. Where no menu comes, the drop was the copy.
drop_menus=0
answer_drop_menu() {
  local id x y w h
  case $FM in dolphin|pcmanfm-qt) ;; *) return 0 ;; esac
  if ! wait_for 10 "the drop menu of $FM" has_menu; then
    fail "$FM showed no drop menu"
    cell_drop="let go; ✗ no drop menu came"
    return 0
  fi
  drop_menus=$((drop_menus + 1))
  read -r id x y w h <<< "$(menus | sed -n 1p)"
  import -window root "$CASE/drop-menu-$drop_menus.png" || true
  case $FM in
    dolphin)
      xdotool key c
      cell_drop="let go, then Copy Here from its drop menu (key C)" ;;
    pcmanfm-qt)
      xdotool mousemove $((x + w / 2)) $((y + 14)) sleep 0.2 click 1
      cell_drop="let go, then Copy here from its drop menu (clicked)" ;;
  esac
  no_menu() { ! has_menu; }
  wait_for 10 "the drop menu to close" no_menu || fail "the drop menu of $FM did not close"
}

# Whether another program can have the pointer: xwininfo grabs it to let the user pick a window
# and says "Can't grab the mouse" when another client holds it. The probe clicks an empty spot of
# the screen until xwininfo has taken the click. Fails (with the reason in probe_said) unless that
# happens before the deadline, in seconds from now (with at most one decimal: 1.5).
pointer_is_free() {
  local tenths=${1%.*}0 probe i deadline
  [ "$1" = "${1%.*}" ] || tenths=$((${1%.*} * 10 + ${1#*.}))
  deadline=$(($(date +%s%N) + tenths * 100000000))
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
  local released=$SECONDS
  if pointer_is_free 1.5; then
    :
  elif [ "$variant" = staged ]; then
    # Without the drag folder the drop waits for the staged copy, and the drag holds the pointer
    # meanwhile: for how long, pointer_after_copy says.
    held_since=$released
    return
  else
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

# Once the drag's files are there: whether the pointer held after the release (held_since) is free.
held_since=""
pointer_after_copy() {
  [ -n "$held_since" ] || return 0
  if pointer_is_free 5; then
    cell_pointer="⚠ held after the release until the staged copy was done (free again $((SECONDS - held_since)) s after the release)"
    known "the pointer was held after the release until the staged copy was done (free again $((SECONDS - held_since)) s after the release)"
  else
    cell_pointer=$(cell_fail "grabbed after the release, and still after the copy (xwininfo: $probe_said)")
    fail "the pointer was still grabbed after the staged copy: $probe_said"
  fi
  held_since=""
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

# The file manager's own messages (its windows that were not there before the drag, noted by
# remember_windows), shown after a Stop or a quit about the file it was refused: a picture of each
# is left (NAME-message-N.png) and each is dismissed with Esc (or its default button, where it
# takes no Esc), as a person closes it, until none is left. Whether one comes is the file
# manager's affair: up to a few seconds are given for it.
known_windows=()
# The windows shown, named or not (a dialog may have no title), each once: those the display's
# root holds itself, as there is no window manager.
visible_windows() { xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null || true; }
remember_windows() { mapfile -t known_windows < <(visible_windows); }
fm_messages() {
  local w known
  for w in $(visible_windows); do
    [ "$(xdotool getwindowpid "$w" 2>/dev/null)" = "$app" ] && continue
    for known in "${known_windows[@]}"; do [ "$w" = "$known" ] && continue 2; done
    # Menus and tooltips (shown over everything) are no messages.
    xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && continue
    echo "$w"
  done
}
has_fm_message() { [ -n "$(fm_messages)" ]; }
# What dismiss_fm_messages needs of X11.
title_of() { xdotool getwindowname "$1" 2>/dev/null; }
take_screenshot() { import -window root "$1"; }
focus() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1" 2>/dev/null; }
send_key() { xdotool key "$1"; }
is_closed() { ! visible_windows | grep -qx "$1"; }

# Rows of the list (sorted by name): alpha.txt, big.bin, clip-1.bin, clip-2.bin, 日本語メモ.txt.
row_y() { echo $((84 + 18 * ($1 - 1))); }
select_rows() {  # select_rows ROW...: clicks the first, adds the others with Ctrl
  xdotool mousemove 50 "$(row_y "$1")" click 1
  shift
  local row
  for row in "$@"; do xdotool keydown ctrl mousemove 50 "$(row_y "$row")" click 1 keyup ctrl; done
}
# 1. Drag out: big.bin and 日本語メモ.txt into the empty folder, let go at once.
drag_out() {
  select_rows 2 5
  drag 50 "$(row_y 2)" 1060 300
  note_drag_folder
  answer_drop_menu
  check_pointer
  note_drag_folder
}
check_drag_out "$CASE/out"
pointer_after_copy

# 2. Stop after this file: the two photos, Esc on the progress sheet during the first.
drag_photos() { select_rows 3 4; drag 50 "$(row_y 3)" 1060 300; answer_drop_menu; }
press_stop() {
  import -window root "$CASE/before-stop.png" || true
  xdotool windowfocus --sync "$(progress_window)" key Escape 2>/dev/null || xdotool key Escape
}
check_stop "$CASE/out"

# 3. Drop in: gamma.txt, the one file of the lower window, onto the list.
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

  # 6. Thunar's own copy given up (the stop button of its progress window) while the handset sends
  #    big.bin, dragged once more with the Japanese name: the handset's side stops after the file
  #    under way and sends no other. Thunar (GIO) asks for a MiB at a time and sees its own stop
  #    only once that has come: a file that is smaller it has read whole before it closes it, which
  #    is no giving up. What Thunar leaves of the file it gave up is its own affair: not watched.
  if [ "$variant" != staged ]; then
    rm -f "$CASE/out/big.bin" "$CASE/out/日本語メモ.txt"
    settle "$CASE/out"
    touch "$CASE/give-up.mark"
    remember_windows
    select_rows 2 6
    drag 50 "$(row_y 2)" 1060 300
    thunar_progress() { xdotool search --onlyvisible --name '^File Operation Progress$' 2>/dev/null | sed -n 1p; }
    has_thunar_progress() { [ -n "$(thunar_progress)" ]; }
    if wait_for 30 "the progress sheet of the copy to give up" has_progress_window &&
        wait_for 30 "the copy to begin" copy_under_way "$CASE/give-up.mark" "$CASE/out" &&
        wait_for 15 "Thunar's progress window" has_thunar_progress; then
      window=$(thunar_progress)
      eval "$(xdotool getwindowgeometry --shell "$window")"
      # Its stop button is the last at the right of the file's line.
      xdotool mousemove $((X + WIDTH - 24)) $((Y + 30)) sleep 0.3
      import -window root "$CASE/give-up.png" || true
      xdotool click 1
      sent_bytes=""
      given_up() { note_sent "$CASE/give-up.mark"; ! has_progress_window; }
      if wait_copy "$(copy_deadline 2000000)" "$CASE/out" "the handset's side to stop" given_up; then
        note_sent "$CASE/give-up.mark"
        if [ "$sent_bytes" = 2000000 ]; then
          pass "Thunar gave its copy up: the handset's side stopped after the file under way"
        else
          fail "Thunar gave its copy up, and the handset sent ${sent_bytes:-nothing} bytes, not big.bin's 2000000 alone"
        fi
      else
        fail "Thunar gave its copy up, and the handset's side did not end"
      fi
      echo "$LOG_PREFIX: Thunar left: $(ls -l "$CASE/out" | tail -n +2 | awk '{print $NF " " $5 " bytes"}' | paste -sd, )"
      dismiss_fm_messages give-up
    else
      fail "no copy under way for Thunar to give up"
    fi
  fi

  # 7. KDE's extract call, with the drag held over the bare screen, where no window takes it:
  #    offered without the drag folder only.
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
  [ -z "$service" ] || node=$(extract_path "$service" || true)
  if [ "$variant" != staged ]; then
    xdotool key Escape mouseup 1
    if [ -n "$node" ]; then
      fail "KDE's extract call was offered with the drag folder"
    else
      pass "KDE's extract call was not offered with the drag folder"
    fi
  elif [ -n "$node" ]; then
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
  wait_for 10 "the drag to end" only_main_window || true
fi

# 8. The quit: on the slow line while the file manager reads the photos (Ctrl+Q on the progress
#    sheet), else with nothing going on; then what the program left behind.
press_quit() {
  import -window root "$CASE/before-quit.png" || true
  xdotool windowfocus --sync "$(progress_window)" key ctrl+q 2>/dev/null || xdotool key ctrl+q
}
press_quit_idle() { xdotool windowfocus --sync "$main" key ctrl+q; }
check_quit "$CASE/out"

judge_folder
finish
