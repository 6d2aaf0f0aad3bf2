#!/usr/bin/env bash
# One end-to-end case on Wayland, run by dnd.sh in a session bus of its own: the application on
# Qt's Wayland plugin and a file manager on Wayland too, side by side on a headless compositor:
#   gnome: GNOME Shell (mutter) with GNOME Files; the shell runs with a system bus of its own and
#     logind hidden (without-logind.py: an empty /run/systemd in a mount namespace), input
#     through mutter's RemoteDesktop and ScreenCast sessions (PipeWire), windows and screenshots
#     through the shell's own calls (desktop.py, with the extension gnome-extension/);
#   kwin: KWin with Dolphin; KWin runs from a copy of its binary without its file capability
#     (which this sandbox refuses), input through its fake-input protocol, windows through a KWin
#     script, screenshots through its ScreenShot2 call;
#   sway: sway (wlroots) with GNOME Files, input through wayvnc, screenshots from grim.
# The checks are dnd.sh's (see its head), as far as Wayland has them:
#   1. a file dragged from the file manager onto the list arrives in the handset;
#   2. two selected rows, the 2 MB file and the Japanese name, dragged into the file manager and
#      let go within a second of reaching it, arrive byte for byte (Dolphin's drop menu answered
#      with Copy Here, its key C); on the slow line the progress sheet is up meanwhile (screenshots
#      of it and of the file manager's progress are left); watch-folder.py watches the folder;
#   3. on the slow line, the two 200 kB files dragged in the same way, and Esc on the progress
#      sheet once the handset sends the first: it arrives complete, the other not at all;
#   4. on the slow line, the same once more with Ctrl+Q on the progress sheet: the file under way
#      arrives, the other not, and the program ends; what the program left behind once ended.
# Without the drag folder (the variant +staged, on the slow line) the files are staged before the
# drag starts, while the button is held: the rows let go at once bring an alert and leave nothing
# in the folder or the staging folder; held until the progress sheet has gone, then let go over
# the folder, they arrive; the staged copies go at the next start.
# Whether the pointer is free after the release is an X11 check ("–" here: the compositor itself
# owns the pointer).
# Usage: wayland.sh BUILD_DIR --case PROGRAM@DESKTOP[+VARIANT] LINE CASE_DIR
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "$1" && pwd)
fm=$3 line=$4 CASE=$5
base=${fm%%+*} variant=""
[ "$base" = "$fm" ] || variant=${fm#*+}
desktop=${base#*@} FM=${base%@*}
APP=$BUILD/app/ah-k3001v
EMULATOR=$BUILD/emulator/airh-emulator
PASSWORD=1234
SLOW=${AIRH_E2E_BYTES_PER_SECOND:-20000}
DESKTOP_TOOL=$ROOT/tests/e2e/desktop.py
# The window titles below are the English ones.
export LC_ALL=C.UTF-8
LOG_PREFIX="e2e $fm $line"
source "$ROOT/scripts/app-session.sh"
# The compositor goes last, and by force when it does not end on being asked (GNOME Shell 43 may
# spin instead): the other programs first, then it.
compositor=""
stop_compositor() {
  local pid
  for pid in "${children[@]}"; do [ "$pid" = "$compositor" ] || kill "$pid" 2>/dev/null || true; done
  [ -n "$compositor" ] || return 0
  kill "$compositor" 2>/dev/null || true
  compositor_ended() { ! kill -0 "$compositor" 2>/dev/null; }
  wait_for 10 "the compositor to end" compositor_ended || kill -KILL "$compositor" 2>/dev/null || true
}
trap 'stop_compositor; cleanup' EXIT

screenshot() {
  case $desktop in
    sway) grim "$1" ;;
    *) /usr/bin/python3 "$DESKTOP_TOOL" screenshot "$desktop" "$1" ;;
  esac
}
SCREENSHOT=screenshot
source "$ROOT/tests/e2e/case-result.sh"
cell_pointer="– (X11 only)"

make_handset_files "$CASE/handset"
mkdir -p "$CASE/out"
printf 'gamma from the computer\n' > "$CASE/out/gamma.txt"

pace=()
[ "$line" = slow ] && pace=(--bytes-per-second "$SLOW")
"$EMULATOR" --storage "$CASE/handset" --password "$PASSWORD" --link "$CASE/device" \
  --file-types "$ROOT/data/AirHFileType.plist" "${pace[@]}" > "$CASE/emulator.log" 2>&1 &
children+=($!)
wait_for 10 "the emulated handset" test -e "$CASE/device" || finish

on_bus() {  # on_bus NAME: whether NAME has an owner on the session bus
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}
has_socket() { [ -S "$XDG_RUNTIME_DIR/wayland-e2e" ]; }
input_up() { [ -S "$CASE/input.sock" ]; }
input() { /usr/bin/python3 "$DESKTOP_TOOL" input "$CASE/input.sock" "$@"; }
start_input() {  # the input server of the desktop (its session lives as long as the server)
  /usr/bin/python3 "$DESKTOP_TOOL" serve "$desktop" "$CASE/input.sock" "$@" > "$CASE/input.log" 2>&1 &
  children+=($!)
  wait_for 20 "the input server" input_up || { fail "no input: $(tail -1 "$CASE/input.log")"; finish; }
}

# Where things are: the screen's top edge below the desktop's own bar, and the height of the
# title bar that the application's windows draw themselves (GNOME Shell asks clients for theirs;
# KWin, without its decoration plugin, and sway, told so, draw none).
top=0 title_bar=0
case $desktop in
  gnome)
    for tool in gnome-shell pipewire wireplumber; do
      command -v "$tool" >/dev/null || { fail "$tool is missing (./run e2e installs it)"; finish; }
    done
    top=40 title_bar=30
    # A system bus of its own: the shell looks for accounts, logind and the like there and goes on
    # without them. logind itself it would find through /run/systemd even so: hidden below.
    # (A D-Bus address escapes every byte but a few, the "@" of the case's folder among them.)
    system_bus=unix:path=$(/usr/bin/python3 -c 'import string, sys; print("".join(chr(b) if chr(b) in string.ascii_letters + string.digits + "-_/.*" else "%%%02x" % b for b in sys.argv[1].encode()))' "$CASE/system-bus")
    cat > "$CASE/system-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>$system_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    dbus-daemon --config-file="$CASE/system-bus.conf" --nofork > "$CASE/system-bus.log" 2>&1 &
    children+=($!)
    wait_for 10 "the system bus" test -S "$CASE/system-bus" || { fail "no system bus"; finish; }
    # Settings through dconf, started here since this bus starts nothing on demand; the test
    # extension on, animations off.
    /usr/libexec/dconf-service > "$CASE/dconf.log" 2>&1 &
    children+=($!)
    wait_for 10 "dconf" on_bus ca.desrt.dconf || { fail "dconf did not start"; finish; }
    mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions"
    cp -r "$ROOT/tests/e2e/gnome-extension" "$XDG_DATA_HOME/gnome-shell/extensions/airh-e2e@tests"
    gsettings set org.gnome.shell enabled-extensions "['airh-e2e@tests']"
    gsettings set org.gnome.shell disable-user-extensions false
    gsettings set org.gnome.desktop.interface enable-animations false
    # The screen cast that the input goes through is a PipeWire stream.
    pipewire > "$CASE/pipewire.log" 2>&1 &
    children+=($!)
    wait_for 10 "PipeWire" test -S "$XDG_RUNTIME_DIR/pipewire-0" || { fail "PipeWire did not start"; finish; }
    wireplumber > "$CASE/wireplumber.log" 2>&1 &
    children+=($!)
    DBUS_SYSTEM_BUS_ADDRESS=$system_bus /usr/bin/python3 "$ROOT/tests/e2e/without-logind.py" \
      gnome-shell --headless --virtual-monitor 1280x800 --no-x11 --wayland-display=wayland-e2e \
      > "$CASE/gnome-shell.log" 2>&1 &
    compositor=$!
    children+=($!)
    export WAYLAND_DISPLAY=wayland-e2e
    shell_ready() {
      [ "$(/usr/bin/python3 "$DESKTOP_TOOL" eval 'String(global.context.unsafe_mode && !Main.layoutManager._startingUp)' 2>/dev/null)" = true ]
    }
    wait_for 60 "GNOME Shell" shell_ready || { fail "GNOME Shell did not start: $(tail -1 "$CASE/gnome-shell.log")"; finish; }
    # It starts in the overview, and as root with a banner at the top of the screen: neither here.
    /usr/bin/python3 "$DESKTOP_TOOL" eval 'Main.overview.hide(); Main.messageTray.bannerBlocked = true; "ok"' > /dev/null
    start_input
    ;;
  kwin)
    command -v kwin_wayland >/dev/null || { fail "kwin_wayland is missing (./run e2e installs it)"; finish; }
    # A copy of the binary carries no file capability (cap_sys_resource), which would stop it here.
    cp "$(command -v kwin_wayland)" "$CASE/kwin_wayland"
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
      "$CASE/kwin_wayland" --virtual --width 1280 --height 800 --no-lockscreen \
      --no-global-shortcuts --no-kactivities --socket wayland-e2e > "$CASE/kwin.log" 2>&1 &
    compositor=$!
    children+=($!)
    kwin_ready() { has_socket && on_bus org.kde.KWin; }
    wait_for 60 "KWin" kwin_ready || { fail "KWin did not start: $(tail -1 "$CASE/kwin.log")"; finish; }
    export WAYLAND_DISPLAY=wayland-e2e
    start_input
    ;;
  sway)
    for tool in sway wayvnc grim; do
      command -v "$tool" >/dev/null || { fail "$tool is missing (./run e2e installs it)"; finish; }
    done
    mkdir -p "$CASE/sway-runtime"
    # sway refuses to run as root: as nobody then, in a runtime folder of its own; the clients
    # reach it by the socket's full path and keep their own runtime folder.
    cat > "$CASE/sway.config" <<EOF
output HEADLESS-1 resolution 1400x1000 position 0 0
xwayland disable
default_border none
EOF
    as_compositor=()
    if [ "$(id -u)" -eq 0 ]; then
      chown 65534:65534 "$CASE/sway-runtime"
      as_compositor=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    chmod 700 "$CASE/sway-runtime"
    "${as_compositor[@]}" env XDG_RUNTIME_DIR="$CASE/sway-runtime" HOME="$CASE/sway-runtime" \
      WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=1 WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
      sway -c "$CASE/sway.config" > "$CASE/sway.log" 2>&1 &
    compositor=$!
    children+=($!)
    sway_up() {
      compgen -G "$CASE/sway-runtime/wayland-*" > /dev/null && compgen -G "$CASE/sway-runtime/sway-ipc.*" > /dev/null
    }
    wait_for 20 "the compositor" sway_up || { fail "sway did not start"; finish; }
    export WAYLAND_DISPLAY=$(compgen -G "$CASE/sway-runtime/wayland-*" | grep -v lock | head -1)
    export SWAYSOCK=$(compgen -G "$CASE/sway-runtime/sway-ipc.*" | head -1)
    port=$((20000 + RANDOM % 20000))
    wayvnc 127.0.0.1 "$port" > "$CASE/wayvnc.log" 2>&1 &
    children+=($!)
    vnc_up() { /usr/bin/python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1).close()' "$port" 2>/dev/null; }
    wait_for 20 "wayvnc" vnc_up || { fail "wayvnc did not start"; finish; }
    start_input "$port"
    ;;
  *)
    fail "no such desktop: $desktop"
    finish
    ;;
esac
unset DISPLAY

# The windows shown: "id pid x y width height title" a line (the frame's place and size).
windows() { /usr/bin/python3 "$DESKTOP_TOOL" windows "$desktop" 2>/dev/null || true; }
# The application's windows of a title (KWin adds " <2>" to the second window of the same title).
app_windows_titled() { windows | awk -F'\t' -v pid="$app" -v title="$1" '$2 == pid && ($7 == title || index($7, title " <") == 1)'; }
count_titled() { app_windows_titled "$1" | wc -l; }
app_windows_are() { [ "$(count_titled AH-K3001V)" -eq "$1" ] && [ "$(count_titled Password)" -eq 0 ]; }
app_windows_more_than() { [ "$(count_titled AH-K3001V)" -gt "$1" ]; }
has_progress_window() { app_windows_more_than 1; }
password_sheet_is_up() { [ "$(count_titled Password)" -eq 1 ]; }
main_window_id=""
# The progress sheet: the application's window of that title that is not the main window.
progress_window() { app_windows_titled AH-K3001V | awk -F'\t' -v main="$main_window_id" '$1 != main {print; exit}'; }

start_app() {
  QT_QPA_PLATFORM=wayland "$APP" --device "$CASE/device" \
    --driver-bundle "$ROOT/packaging/AHK3001VDriver.kext" "${app_options[@]}" >> "$CASE/app.log" 2>&1 &
  app=$!
  children+=("$app")
  wait_for 30 "the password sheet" password_sheet_is_up || return 1
  local sheet
  sheet=$(app_windows_titled Password | cut -f1)
  [ "$desktop" = sway ] || /usr/bin/python3 "$DESKTOP_TOOL" activate "$desktop" "$sheet"
  input type "$PASSWORD" key Return
  wait_for 60 "the list of files" app_windows_are 1 || return 1
  main_window_id=$(app_windows_titled AH-K3001V | cut -f1)
  place_window "$main_window_id" 0 "$top"
}
# On GNOME Shell and KWin the windows are placed side by side, 640 x 500 each, until they stay
# there; sway tiles them itself, the application on the left half.
place_window() {  # place_window ID X Y
  [ "$desktop" = sway ] && return 0
  placed_at() {
    windows | awk -F'\t' -v id="$1" -v x="$2" -v y="$3" '$1 == id && $3 == x && $4 == y && $5 == 640 && $6 == 500 {found = 1} END {exit !found}' && return 0
    /usr/bin/python3 "$DESKTOP_TOOL" place "$desktop" "$1" "$2" "$3" 640 500
    input sleep 0.3
    return 1
  }
  wait_for 20 "the window at $2,$3" placed_at "$@"
}
geometry_of() { windows | awk -F'\t' -v id="$1" '$1 == id {print $3, $4, $5, $6}'; }

start_app || { fail "the list was not read"; finish; }
case $FM in
  nautilus) GDK_BACKEND=wayland nautilus --new-window "$CASE/out" > "$CASE/file-manager.log" 2>&1 & ;;
  dolphin) QT_QPA_PLATFORM=wayland dolphin --new-window "$CASE/out" > "$CASE/file-manager.log" 2>&1 & ;;
esac
children+=($!)
fm_window_id() { windows | awk -F'\t' '$7 == "out" || $7 == "out — Dolphin" {print $1; exit}'; }
has_fm_window() { [ -n "$(fm_window_id)" ]; }
wait_for 60 "the file manager's window" has_fm_window || { fail "$FM did not open"; finish; }
fm_id=$(fm_window_id)
place_window "$fm_id" 640 "$top" || { fail "the file manager's window was not placed"; finish; }
input sleep 2  # lets both draw
read -r app_x app_y _ _ <<< "$(geometry_of "$main_window_id")"
read -r fm_x fm_y fm_w fm_h <<< "$(geometry_of "$fm_id")"
screenshot "$CASE/windows.png" || true
same_file() { cmp -s "$1" "$2"; }

# Rows of the list (sorted by name) once gamma.txt is in: alpha.txt, big.bin, clip-1.bin,
# clip-2.bin, gamma.txt, 日本語メモ.txt.
row_y() { echo $((app_y + title_bar + 84 + 18 * ($1 - 1))); }
row_x=$((app_x + 50))
select_rows() {  # select_rows ROW ROW: clicks the first, adds the second with Ctrl
  input move "$row_x" "$(row_y "$1")" down up sleep 0.2 keydown Control_L \
    move "$row_x" "$(row_y "$2")" down up keyup Control_L sleep 0.3
}
# A drag from row ROW into the file manager's folder, through a few points as a hand would, let go
# within a second of reaching it: drag_rows ROW
target_x=$((fm_x + fm_w * 3 / 4)) target_y=$((fm_y + fm_h / 2))
drag_rows() {
  local y
  y=$(row_y "$1")
  input move "$row_x" "$y" down move $((row_x + 10)) $((y + 8)) move $((row_x + 30)) $((y + 28)) \
    sleep 0.1 move $((target_x / 3)) $((target_y / 2)) sleep 0.1 move $((target_x * 2 / 3)) "$target_y" \
    sleep 0.1 move "$target_x" "$target_y" sleep 0.4 move $((target_x + 2)) $((target_y + 2)) \
    sleep 0.3 up
}
progress_shots=0
expect_progress() {  # on the slow line: the progress sheet of WHAT is up
  [ "$line" = slow ] || return 0
  progress_shots=$((progress_shots + 1))
  if wait_for 15 "the progress sheet of $1" has_progress_window; then
    pass "the progress sheet of $1 was up during the copy"
  else
    fail "no progress sheet for $1"
  fi
  screenshot "$CASE/progress-$progress_shots.png" || true
}

# 1. Drop in: gamma.txt, the one file in the file manager's folder, onto the list.
case $desktop@$FM in
  sway@nautilus) icon_x=1062 icon_y=125 ;;
  *@nautilus) icon_x=$((fm_x + 330)) icon_y=$((fm_y + 110)) ;;
  *@dolphin)
    # Dolphin run as root says that it is, in a banner above the files: closed first.
    [ "$(id -u)" -ne 0 ] || input move $((fm_x + 617)) $((fm_y + 52)) down up sleep 0.5
    icon_x=$((fm_x + 324)) icon_y=$((fm_y + 112)) ;;
esac
list_x=$((app_x + 300)) list_y=$((app_y + title_bar + 250))
# GTK 4 takes a drag from a press it has seen alone, then small moves.
input move "$icon_x" "$icon_y" sleep 0.2 down sleep 0.2 move $((icon_x - 4)) $((icon_y + 2)) sleep 0.1 \
  move $((icon_x - 12)) $((icon_y + 5)) sleep 0.1 move $((icon_x - 40)) $((icon_y + 20)) sleep 0.1 \
  move $(((icon_x + list_x) / 2)) $(((icon_y + list_y) / 2)) sleep 0.1 move "$list_x" "$list_y" \
  sleep 0.5 move $((list_x + 2)) $((list_y + 2)) sleep 0.5 up
if wait_for 60 "gamma.txt in the handset" same_file "$CASE/out/gamma.txt" "$CASE/handset/gamma.txt"; then
  cell_in=$(cell_pass)
  pass "a file dragged from $FM onto the list arrived in the handset"
else
  cell_in=$(cell_fail "gamma.txt did not arrive in the handset")
  fail "gamma.txt did not arrive in the handset"
fi
wait_for 60 "the list read again" app_windows_are 1 || true

# Dolphin asks in a menu what to do with files dropped from another program: Copy Here, by its
# key, as a person chooses it once the menu has come (the menu is a popup of Dolphin's window,
# which takes the keys while it is up).
answer_drop_menu() {
  [ "$FM" = dolphin ] || return 0
  if ! wait_for 10 "the drop menu of $FM" has_drop_menu; then
    screenshot "$CASE/no-drop-menu.png" || true
    fail "$FM showed no drop menu"
    cell_drop="let go; ✗ no drop menu came"
    return 0
  fi
  screenshot "$CASE/drop-menu.png" || true
  input key c
  cell_drop="let go, then Copy Here from its drop menu (key C)"
  no_drop_menu() { ! has_drop_menu; }
  wait_for 10 "the drop menu to close" no_drop_menu || fail "the drop menu of $FM did not close"
}
has_drop_menu() { [ -n "$(/usr/bin/python3 "$DESKTOP_TOOL" popups "$desktop" 2>/dev/null)" ]; }

# The file manager's own messages (its windows that were not there before the drag, noted by
# remember_windows), shown after a Stop or a quit about the file it was refused: a picture of each
# is left and each is dismissed with Esc (or its default button, where it takes no Esc), as a
# person closes it, until none is left. Whether one comes is the file manager's affair: up to a
# few seconds are given for it.
fm_pid=$(windows | awk -F'\t' -v id="$fm_id" '$1 == id {print $2}')
known_windows=""
remember_windows() { known_windows=$(windows | cut -f1 | paste -sd' '); }
fm_messages() {
  windows | awk -F'\t' -v pid="$fm_pid" -v known=" $known_windows " \
    '$2 == pid && index(known, " " $1 " ") == 0 {print $1}'
}
has_fm_message() { [ -n "$(fm_messages)" ]; }
is_closed() { ! windows | cut -f1 | grep -qx "$1"; }
# What dismiss_fm_messages needs of the Wayland desktop.
title_of() { windows | awk -F'\t' -v id="$1" '$1 == id {print $7}'; }
take_screenshot() { screenshot "$1"; }
focus() { /usr/bin/python3 "$DESKTOP_TOOL" activate "$desktop" "$1"; }
send_key() { input key "$1"; }
press_stop() {
  screenshot "$CASE/before-stop.png" || true
  /usr/bin/python3 "$DESKTOP_TOOL" activate "$desktop" "$(progress_window | cut -f1)" || true
  input key Escape
}
press_quit() {
  screenshot "$CASE/before-quit.png" || true
  /usr/bin/python3 "$DESKTOP_TOOL" activate "$desktop" "$(progress_window | cut -f1)" || true
  input keydown Control_L key q keyup Control_L
}
press_quit_idle() {
  /usr/bin/python3 "$DESKTOP_TOOL" activate "$desktop" "$main_window_id" || true
  input keydown Control_L key q keyup Control_L
}
restart_app() { start_app; }
drag_photos() { select_rows 3 4; drag_rows 3 || fail "the drag was not made"; answer_drop_menu; }

if [ "$variant" != staged ]; then
  # 2. Drag out: big.bin and 日本語メモ.txt (rows 2 and 6), let go at once.
  drag_out() { select_rows 2 6; drag_rows 2 || fail "the drag was not made"; note_drag_folder; answer_drop_menu; }
  check_drag_out "$CASE/out" '^gamma.txt$'
  [ "$line" = slow ] && wait_for 60 "the copy to end" app_windows_are 1 || true
  # 3. Stop after this file: the two photos (rows 3 and 4), Esc on the progress sheet during the
  #    first.
  check_stop "$CASE/out"
else
  # 2. Without the drag folder: the photos let go at once, before they are staged: an alert, and
  #    nothing in the folder or in the staging folder.
  cell_drop="let go at once; then held until the progress sheet had gone"
  watch_start "$CASE/out" drag
  select_rows 3 4
  drag_rows 3 || fail "the drag was not made"
  sheet=""
  sheet_seen() { sheet=$(progress_window | cut -f1); [ -n "$sheet" ]; }
  alert_up() { progress_window | cut -f1 | grep -qvx "$sheet"; }
  if wait_for 15 "the progress sheet of the staging" sheet_seen &&
      wait_copy "$(copy_deadline 400000)" "$CASE/out" "the alert" alert_up; then
    screenshot "$CASE/released-alert.png" || true
    alert=$(progress_window | cut -f1)
    there=$(ls "$CASE/out" | grep -vx gamma.txt || true)
    if [ -n "$there" ] || [ -n "$(staged)" ]; then
      cell_out=$(cell_fail "let go at once: an alert, but left: $there $(staged | xargs -r -n1 basename)")
      fail "the alert came, but something was left: $there $(staged)"
    else
      cell_out=$(cell_pass "let go at once: an alert, nothing left")
      pass "let go before the files were staged: an alert, nothing dropped or left behind"
    fi
    /usr/bin/python3 "$DESKTOP_TOOL" activate "$desktop" "$alert" || true
    input key Return
    wait_for 10 "the alert to close" app_windows_are 1 || fail "the alert did not close"
  else
    cell_out=$(cell_fail "let go at once: no alert came")
    fail "let go before the files were staged: no alert came"
  fi
  watch_stop drag
  # Held over the application until the progress sheet has gone, then let go over the folder.
  watch_start "$CASE/out" held
  select_rows 3 4
  y=$(row_y 3)
  input move "$row_x" "$y" down move $((row_x + 10)) $((y + 8)) move $((row_x + 30)) $((y + 28)) || true
  sheet_gone() { ! has_progress_window; }
  wait_for 15 "the progress sheet of the staging" has_progress_window &&
    wait_copy "$(copy_deadline 400000)" "$CASE/out" "the staging" sheet_gone || true
  input move $((target_x / 2)) "$target_y" sleep 0.1 move "$target_x" "$target_y" sleep 0.4 \
    move $((target_x + 2)) $((target_y + 2)) sleep 0.3 up || true
  photos_arrived() {
    cmp -s "$CASE/handset/clip-1.bin" "$CASE/out/clip-1.bin" &&
      cmp -s "$CASE/handset/clip-2.bin" "$CASE/out/clip-2.bin"
  }
  if wait_for 60 "the photos in the folder" photos_arrived; then
    [[ $cell_out != ✓* ]] || cell_out="$cell_out; held: both arrived"
    pass "held until the files were staged, then let go: both arrived"
  else
    cell_out="$cell_out; ✗ held: not there complete: $(ls -l "$CASE/out" | grep clip | awk '{print $NF " " $5 " bytes"}' | paste -sd, )"
    fail "held until the files were staged, then let go: the photos did not arrive"
  fi
  settle "$CASE/out"
  watch_stop held
  if [ -n "$(staged)" ]; then mechanism="staged copy (file list)"; else mechanism="✗ no staged copy"; fi
  [ -z "$fuse_seen$(fuse_folders)" ] || { mechanism="$mechanism; ✗ the drag folder was mounted"; fail "the drag folder was mounted"; }
fi

# 4. The quit, and what the program left behind.
check_quit "$CASE/out"
judge_folder
finish
