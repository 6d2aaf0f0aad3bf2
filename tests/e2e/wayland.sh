#!/usr/bin/env bash
# One end-to-end case on Wayland, run by dnd.sh in a session bus of its own: the application on
# Qt's Wayland plugin and GNOME Files (GTK 4, on Wayland too) side by side on a headless sway
# (wlroots), whose pointer and keys come through wayvnc (rfb-input.py), screenshots from grim:
#   1. a file dragged from GNOME Files onto the list arrives in the handset;
#   2. two selected rows, a large file and one with a Japanese name, dragged into GNOME Files
#      arrive byte for byte: the files are staged while the button is held (on the slow line the
#      progress sheet is up meanwhile, a screenshot of it is left), then dropped;
#   3. the staged copies belong to the running program, and its next start removes them.
# Usage: wayland.sh BUILD_DIR --case nautilus@wayland LINE CASE_DIR
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "$1" && pwd)
line=$4 CASE=$5
APP=$BUILD/app/ah-k3001v
EMULATOR=$BUILD/emulator/airh-emulator
PASSWORD=1234
SLOW=${AIRH_E2E_BYTES_PER_SECOND:-20000}
fm=nautilus@wayland
# The window titles below are the English ones.
export LC_ALL=C.UTF-8
LOG_PREFIX="e2e $fm $line"
source "$ROOT/scripts/app-session.sh"

SCREENSHOT="grim"
source "$ROOT/tests/e2e/case-result.sh"
for tool in sway wayvnc grim python3 nautilus; do
  command -v "$tool" >/dev/null || { fail "$tool is missing (./run e2e installs it)"; finish; }
done

mkdir -p "$CASE"/{handset,out,sway-runtime}
printf 'alpha file\n' > "$CASE/handset/alpha.txt"
head -c 200000 /dev/urandom > "$CASE/handset/big.bin"
printf '日本語のメモ\n' > "$CASE/handset/日本語メモ.txt"
printf 'gamma from the computer\n' > "$CASE/out/gamma.txt"

pace=()
[ "$line" = slow ] && pace=(--bytes-per-second "$SLOW")
"$EMULATOR" --storage "$CASE/handset" --password "$PASSWORD" --link "$CASE/device" \
  --file-types "$ROOT/data/AirHFileType.plist" "${pace[@]}" > "$CASE/emulator.log" 2>&1 &
children+=($!)
wait_for 10 "the emulated handset" test -e "$CASE/device" || finish

# sway refuses to run as root: as nobody then, in a runtime folder of its own; the clients reach
# it by the socket's full path and keep their own runtime folder.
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
children+=($!)
has_socket() {
  compgen -G "$CASE/sway-runtime/wayland-*" > /dev/null && compgen -G "$CASE/sway-runtime/sway-ipc.*" > /dev/null
}
wait_for 20 "the compositor" has_socket || { fail "sway did not start"; finish; }
export WAYLAND_DISPLAY=$(compgen -G "$CASE/sway-runtime/wayland-*" | grep -v lock | head -1)
export SWAYSOCK=$(compgen -G "$CASE/sway-runtime/sway-ipc.*" | head -1)
unset DISPLAY
port=$((20000 + RANDOM % 20000))
wayvnc 127.0.0.1 "$port" > "$CASE/wayvnc.log" 2>&1 &
children+=($!)
input() { python3 "$ROOT/tests/e2e/rfb-input.py" "$port" "$@"; }
vnc_up() { input sleep 0 2>/dev/null; }
wait_for 20 "wayvnc" vnc_up || { fail "wayvnc did not start"; finish; }

# The application's windows, by their titles in the compositor's tree: the main window and the
# progress sheet are "AH-K3001V", the password sheet "Password" (in English, as here).
windows_named() { swaymsg -t get_tree 2>/dev/null | grep -c "\"name\": \"$1\"" || true; }
app_windows_are() { [ "$(windows_named AH-K3001V)" -eq "$1" ] && [ "$(windows_named Password)" -eq 0 ]; }
app_windows_more_than() { [ "$(windows_named AH-K3001V)" -gt "$1" ]; }
# Whether more than N windows of that title are shown (mapped, with a size), not just made.
shown_more_than() {
  swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def shown(node):
    here = node.get("name") == sys.argv[1] and node.get("visible") and node["rect"]["width"] > 0
    return int(bool(here)) + sum(shown(child) for key in ("nodes", "floating_nodes") for child in node.get(key, []))
sys.exit(0 if shown(json.load(sys.stdin)) > int(sys.argv[2]) else 1)' AH-K3001V "$1"
}
password_sheet_is_up() { [ "$(windows_named Password)" -eq 1 ]; }

start_app() {
  QT_QPA_PLATFORM=wayland "$APP" --device "$CASE/device" \
    --driver-bundle "$ROOT/packaging/AHK3001VDriver.kext" >> "$CASE/app.log" 2>&1 &
  app=$!
  children+=("$app")
  wait_for 30 "the password sheet" password_sheet_is_up || return 1
  input type "$PASSWORD" key Return
  wait_for 60 "the list of files" app_windows_are 1
}
start_app || { fail "the list was not read"; finish; }
GDK_BACKEND=wayland nautilus --new-window "$CASE/out" > "$CASE/file-manager.log" 2>&1 &
children+=($!)
has_fm_window() { [ "$(windows_named out)" -ge 1 ]; }
wait_for 60 "GNOME Files' window" has_fm_window || { fail "GNOME Files did not open"; finish; }
input sleep 2  # lets both draw; the application tiles on the left half, GNOME Files on the right
grim "$CASE/windows.png" || true
same_file() { cmp -s "$1" "$2"; }

# 1. Drop in: gamma.txt, the one file in GNOME Files' folder, onto the list.
input move 1062 125 down move 1050 130 sleep 0.1 move 900 200 sleep 0.1 move 600 250 sleep 0.1 \
  move 300 300 sleep 0.4 move 302 302 sleep 0.4 up
if wait_for 60 "gamma.txt in the handset" same_file "$CASE/out/gamma.txt" "$CASE/handset/gamma.txt"; then
  outcome_in="✓"
  pass "a file dragged from GNOME Files onto the list arrived in the handset"
else
  fail "gamma.txt did not arrive in the handset"
fi
wait_for 60 "the list read again" app_windows_are 1 || true

# 2. Drag out: big.bin and 日本語メモ.txt (rows 2 and 4 of alpha.txt, big.bin, gamma.txt,
#    日本語メモ.txt). The drag starts, the files are staged while the button is held, then the
#    pointer goes over GNOME Files and lets go.
input move 50 102 down up sleep 0.2 ctrl down move 50 138 down up ctrl up sleep 0.3
# One connection for the whole drag, so that the button stays held while the files are staged.
input move 50 102 down move 60 110 move 80 130 waitfor "$CASE/staged" 120 \
  move 200 200 sleep 0.1 move 600 400 sleep 0.1 move 1000 550 sleep 0.2 \
  move 1050 600 sleep 0.4 move 1052 602 sleep 0.3 up &
dragging=$!
if [ "$line" = slow ]; then
  if wait_for 15 "the progress sheet of the staging copy" shown_more_than 1; then
    pass "the progress sheet was up while the files were staged"
  else
    fail "no progress sheet while the files were staged"
  fi
  grim "$CASE/progress-1.png" || true
else
  wait_for 15 "the staging copy" app_windows_more_than 1 || true
fi
wait_for 60 "the staging copy to end" app_windows_are 1 || fail "the staging copy did not end"
touch "$CASE/staged"
wait "$dragging" || fail "the drag was not made"
arrived() {
  same_file "$CASE/handset/big.bin" "$CASE/out/big.bin" &&
    same_file "$CASE/handset/日本語メモ.txt" "$CASE/out/日本語メモ.txt"
}
if wait_for 60 "the dragged files in the folder" arrived; then
  outcome_out="✓"
  mechanism="staged copy (file list), staged while the button was held"
  pass "two rows dragged into GNOME Files arrived complete"
else
  fail "the dragged files did not arrive complete: $(ls -l "$CASE/out" | tail -n +2)"
fi

# 3. What the staging folder keeps goes at the next start.
staging_root=$XDG_RUNTIME_DIR/ah-k3001v-drag
run_folders=$(ls "$staging_root" 2>/dev/null | grep '^run-' || true)
kill "$app" 2>/dev/null || true
has_ended() { ! kill -0 "$app" 2>/dev/null; }
wait_for 20 "the program to end" has_ended || fail "the program did not end"
start_app || fail "the next start did not read the list"
left=""
for folder in $run_folders; do [ -e "$staging_root/$folder" ] && left="$left $folder"; done
if [ -z "$run_folders" ]; then
  staging_state="empty"
elif [ -n "$left" ]; then
  staging_state="left after the next start:$left"
  fail "the next start did not remove the staged copies:$left"
else
  staging_state="kept until the program ended; removed by the next start"
  pass "the staged copies were kept while the program ran and removed by its next start"
fi
finish
