# The outcome of one end-to-end case, sourced by dnd.sh and wayland.sh after desktop, fm, line and
# CASE are set: fail and pass say how a check went; each check also fills its cell of the case's
# row ("✓", "✗ why", or "–" where it does not apply); finish writes the row of the results table
# (a screenshot of the screen too when something failed, taken by the command in $SCREENSHOT with
# the file as its last word) and ends the case with its status.
failures=0
cell_out="✗ not reached" cell_folder="–" cell_pointer="–" cell_stop="–" cell_in="✗ not reached"
mechanism="" staging_state=""
fail() { echo "e2e: FAIL ($desktop, $fm, $line): $*" >&2; failures=$((failures + 1)); }
pass() { echo "e2e: ok ($desktop, $fm, $line): $*"; }
# A check's cell: its outcome, with the failure's reason in it.
cell_pass() { printf '✓'; }
cell_fail() { printf '✗ %s' "$*"; }
finish() {
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$desktop" "${fm%@*}" "$line" \
    "$cell_out" "$cell_folder" "$cell_pointer" "$cell_stop" "$cell_in" "$mechanism" \
    "$staging_state" > "$CASE/result.md"
  [ "$failures" -eq 0 ] || $SCREENSHOT "$CASE/at-failure.png" 2>/dev/null || true
  exit $((failures > 0))
}

# The handset's files of every case: a large one (2 MB, a hundred seconds on the slow line), two
# photos of 200 kB for the Stop (ten seconds each), a short text and one with a Japanese name.
make_handset_files() {
  mkdir -p "$1"
  printf 'alpha file\n' > "$1/alpha.txt"
  head -c 2000000 /dev/urandom > "$1/big.bin"
  head -c 200000 /dev/urandom > "$1/clip-1.bin"
  head -c 200000 /dev/urandom > "$1/clip-2.bin"
  printf '日本語のメモ\n' > "$1/日本語メモ.txt"
}

# The watcher of the target folder (watch-folder.py), from before a drag until its copy is over:
#   watch_start FOLDER NAME ... watch_stop NAME   (watch_stop fails when a rule was broken and
#   leaves what it saw in $CASE/NAME.watch)
watch_start() {
  rm -f "$CASE/$2.stop" "$CASE/$2.watch"
  /usr/bin/python3 "$ROOT/tests/e2e/watch-folder.py" "$1" "$CASE/handset" "$CASE/$2.stop" \
    "$CASE/$2.watch" &
  eval "watcher_$2=\$!"
  children+=($!)
  # The drag begins once the watcher has taken its first look.
  wait_for 10 "the watcher of $1" test -s "$CASE/$2.watch"
}
watch_stop() {
  local pid
  eval "pid=\$watcher_$1"
  touch "$CASE/$1.stop"
  wait "$pid"
}
watch_breaches() { sed -n 's/^BREACH: //p' "$CASE/$1.watch" 2>/dev/null | paste -sd ';' | sed 's/;/; /g'; }

# The FUSE folders that may offer a drag's files: those under the case's own folders (the
# runtime folder's among them; the machine's other FUSE folders are other programs'), but the
# desktop portal's (doc/, the file transfer of GNOME Files with the portals).
fuse_folders() {
  findmnt -rn -o TARGET,FSTYPE 2>/dev/null | awk -v root="$CASE/" -v portal="$XDG_RUNTIME_DIR/doc" \
    'index($1, root) == 1 && $1 != portal && $2 ~ /^fuse/ {print $1}'
}

# Whether the copy of one of the files named has begun: some of it is in the target folder or in
# a staged copy (a FUSE folder's files show their whole size unread: not counted):
#   copy_under_way FOLDER NAME...
copy_under_way() {
  local folder=$1 name file; shift
  for name in "$@"; do
    [ -s "$folder/$name" ] && return 0
    for file in $(find "$XDG_RUNTIME_DIR/ah-k3001v-drag" -name "$name" -size +0 2>/dev/null); do
      case $(stat -f -c %T "$file" 2>/dev/null) in fuse*) ;; *) return 0 ;; esac
    done
  done
  return 1
}

# Waits until CHECK holds, up to SECONDS, and gives up sooner once the copy has stalled: nothing
# has changed in FOLDER for half a minute and no progress sheet of ours is up (each script has
# its has_progress_window): wait_copy SECONDS FOLDER WHAT CHECK...
wait_copy() {
  local deadline=$((SECONDS + $1)) folder=$2 what=$3 quiet_since=$SECONDS state last=""
  shift 3
  until "$@"; do
    state=$(ls -l --time-style=+%s.%N "$folder" 2>/dev/null | md5sum)
    if has_progress_window; then state="$state sheet"; fi
    if [ "$state" != "$last" ]; then last=$state quiet_since=$SECONDS; fi
    if [ "${state% sheet}" = "$state" ] && [ $((SECONDS - quiet_since)) -ge 30 ]; then
      echo "$LOG_PREFIX: gave up waiting for $what: nothing has moved for 30 s" >&2
      return 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "$LOG_PREFIX: gave up waiting for $what after $((SECONDS - deadline + $1)) s" >&2
      return 1
    fi
    sleep 0.2
  done
}

# Whether FOLDER has stopped changing: true once it looks as at the last call, a second ago (a
# file manager may still be writing when the copy seems done): wait_for 60 ... settled FOLDER
settled() {
  local now
  now=$(ls -l --time-style=+%s.%N "$1" 2>/dev/null | md5sum)
  [ "$now" = "${last_state:-}" ] && return 0
  last_state=$now
  sleep 1
  return 1
}

# Stop After This File on the slow line: the two photos dragged into FOLDER (the script's
# drag_photos), Esc on the progress sheet once the first is under way (its press_stop); then the
# Stop's and the target folder's cells. folder_breaches holds what the drag's watcher saw.
#   check_stop FOLDER
check_stop() {
  if [ "$line" = slow ]; then
    watch_start "$1" stop
    drag_photos
    if wait_for 30 "the progress sheet of the copy to stop" has_progress_window; then
      # Stopped once the first file is under way, not while the sheet still logs in.
      wait_for 30 "the copy to begin" copy_under_way "$1" clip-1.bin clip-2.bin || true
      press_stop
      copy_over() { ! has_progress_window; }
      wait_copy "$(copy_deadline 400000)" "$1" "the stopped copy to end" copy_over || true
      last_state=""
      wait_for 60 "the folder to settle" settled "$1" || true
      judge_stop "$1"
    else
      cell_stop=$(cell_fail "no progress sheet to stop")
      fail "no progress sheet came up for the copy to stop"
    fi
    watch_stop stop || folder_breaches="${folder_breaches:+$folder_breaches; }$(watch_breaches stop)"
  fi
  if [ -z "$folder_breaches" ]; then
    cell_folder=$(cell_pass)
    pass "no empty, partial or wrong file was ever seen in the target folder"
  else
    cell_folder=$(cell_fail "$folder_breaches")
    fail "the target folder: $folder_breaches"
  fi
}

# The outcome of a Stop during the copy of the two photos into FOLDER: the one under way complete,
# the other not there at all. Fills the Stop's cell: judge_stop FOLDER
judge_stop() {
  local complete=0 absent=0 clip
  for clip in clip-1.bin clip-2.bin; do
    cmp -s "$CASE/handset/$clip" "$1/$clip" && complete=$((complete + 1))
    [ -e "$1/$clip" ] || absent=$((absent + 1))
  done
  if [ "$complete" -eq 1 ] && [ "$absent" -eq 1 ]; then
    cell_stop=$(cell_pass)
    pass "Stop After This File: the file under way arrived complete, the other not at all"
  elif [ "$complete" -eq 2 ]; then
    cell_stop=$(cell_fail "both files arrived: the Stop did nothing")
    fail "the Stop did nothing: both files arrived"
  elif [ "$absent" -eq 2 ]; then
    cell_stop=$(cell_fail "neither file arrived")
    fail "after the Stop neither file arrived"
  else
    cell_stop=$(cell_fail "$complete complete, $absent absent: $(ls -l "$1" | grep clip | awk '{print $NF " " $5 " bytes"}' | paste -sd, )")
    fail "after the Stop $complete file(s) complete and $absent absent"
  fi
}

# How long a copy of BYTES may take on this case's line, in seconds: the line's time and half of
# it again, and a minute for the programs.
copy_deadline() {
  if [ "$line" = slow ]; then echo $(($1 / SLOW * 3 / 2 + 60)); else echo 60; fi
}
