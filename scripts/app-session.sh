# Shared by the demo and the end-to-end drags (sourced, not run): starting helpers, waiting on
# conditions, and finding and answering the application's windows on an X display with xdotool.
# The sourcing script sets LOG_PREFIX and, once the application runs, app (its process id).

children=()
cleanup() {
  local pid
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${children[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Polls a condition until it holds, up to a deadline: wait_for SECONDS WHAT COMMAND...
wait_for() {
  local seconds=$1 what=$2; shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "$LOG_PREFIX: gave up waiting for $what after ${seconds} s" >&2
      return 1
    fi
    sleep 0.1
  done
}

# The application's windows are told apart by their X window ids, not by their titles, which
# follow the user's language (the main window's title is the same in every language).
app_windows() { xdotool search --onlyvisible --pid "$app" 2>/dev/null || true; }
main_window() { xdotool search --all --onlyvisible --pid "$app" --name '^AH-K3001V$' 2>/dev/null | head -1; }
has_main_window() { main=$(main_window); [ -n "$main" ]; }
other_windows() { app_windows | grep -vx "$main" || true; }
has_sheet() { [ -n "$(other_windows)" ]; }
only_main_window() { ! has_sheet; }
is_gone() { ! app_windows | grep -qx "$1"; }

# Waits for the main window and the password sheet of the first refresh, types the password and
# waits until the list has been read (no sheet left). Sets main.
answer_password_sheet() {
  local password=$1 sheet
  wait_for 30 "the window" has_main_window
  wait_for 30 "the password sheet" has_sheet
  sheet=$(other_windows | head -1)
  xdotool windowfocus --sync "$sheet"
  xdotool type --delay 40 "$password"
  xdotool key Return
  wait_for 10 "the password sheet to close" is_gone "$sheet"
  # The list is read behind the progress sheet, which stays at least half a second.
  wait_for 10 "the progress sheet" has_sheet || true
  wait_for 60 "the list of files" only_main_window
}

# Whether a window has been drawn by the program, from a picture of it left in FILE: a window the
# program has not drawn is of one colour; a drawn sheet has its text, its bar or its buttons.
is_drawn() {
  local window=$1 file=$2 colours
  import -window "$window" "$file" 2>/dev/null || return 1
  colours=$(convert "$file" -format %k info:)
  [ "$colours" -ge 8 ]
}
