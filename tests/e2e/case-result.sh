# The outcome of one end-to-end case, and the steps the X11 and the Wayland cases share; sourced
# by dnd.sh and wayland.sh after desktop, fm, FM, variant, line and CASE are set. fail and pass
# say how a check went, known notes a limit that the program documents (the drag folder off: the
# drop waits for the staged copy), which is no failure; each check also fills its cell of the
# case's row ("✓", "✗ why", "⚠ the known limit", or "–" where it does not apply); finish writes
# the row of the results table (a screenshot of the screen too when something failed, taken by the
# command in $SCREENSHOT with the file as its last word) and ends the case with its status.
failures=0
cell_drop="let go" cell_out="✗ not reached" cell_folder="–" cell_pointer="–" cell_stop="–"
cell_quit="–" cell_in="✗ not reached" mechanism="" left_behind="✗ not reached"
folder_breaches=""
fail() { echo "e2e: FAIL ($desktop, $fm, $line): $*" >&2; failures=$((failures + 1)); }
pass() { echo "e2e: ok ($desktop, $fm, $line): $*"; }
known() { echo "e2e: known ($desktop, $fm, $line): $*"; }
# A check's cell: its outcome, with the failure's reason in it.
cell_pass() { printf '✓%s' "${1:+ $1}"; }
cell_fail() { printf '✗ %s' "$*"; }
finish() {
  local drag_folder="on"
  [ "$variant" = staged ] && drag_folder="off (--no-drag-folder)"
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$desktop" \
    "$FM${variant:+ ($variant)}" "$drag_folder" "$line" "$cell_drop" "$cell_out" "$cell_folder" \
    "$cell_pointer" "$cell_stop" "$cell_quit" "$cell_in" "$mechanism" "$left_behind" \
    > "$CASE/result.md"
  [ "$failures" -eq 0 ] || $SCREENSHOT "$CASE/at-failure.png" 2>/dev/null || true
  exit $((failures > 0))
}

# The application's options: the drag folder, or the staged copies without it.
app_options=()
[ "$variant" = staged ] && app_options=(--no-drag-folder)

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

# Where the application keeps what it hands a drag: its drag folder, files-*/mnt (a FUSE folder)
# with the local copies the handset fills in files-*/copies; without it, the staged copies in
# run-*.
staging_root=$XDG_RUNTIME_DIR/ah-k3001v-drag
staged() { find "$staging_root" -mindepth 1 -maxdepth 1 -name 'run-*' -exec find {} -type f ! -name .lock \; 2>/dev/null || true; }

# The watcher of the target folder (watch-folder.py), from before a drag until its copy is over,
# which also notes the programs reading the drag folder:
#   watch_start FOLDER NAME ... watch_stop NAME   (watch_stop adds what broke a rule to
#   folder_breaches and leaves what it saw in $CASE/NAME.watch)
watch_start() {
  rm -f "$CASE/$2.stop" "$CASE/$2.watch"
  /usr/bin/python3 "$ROOT/tests/e2e/watch-folder.py" "$1" "$CASE/handset" "$CASE/$2.stop" \
    "$CASE/$2.watch" "$staging_root" &
  eval "watcher_$2=\$!"
  children+=($!)
  # The drag begins once the watcher has taken its first look.
  wait_for 10 "the watcher of $1" test -s "$CASE/$2.watch"
}
watch_stop() {
  local pid breaches
  eval "pid=\$watcher_$1"
  touch "$CASE/$1.stop"
  wait "$pid" && return 0
  breaches=$(sed -n 's/^BREACH: //p' "$CASE/$1.watch" 2>/dev/null | paste -sd ';' | sed 's/;/; /g')
  folder_breaches="${folder_breaches:+$folder_breaches; }${breaches:-the watcher of $1 failed}"
}
# The programs that the watcher NAME saw reading the drag folder (files-*/mnt), by name.
readers_of() {
  sed -n 's|^READER: \([^ ]*\) files-[^/]*/mnt/.*|\1|p' "$CASE/$1.watch" 2>/dev/null | sort -u |
    paste -sd, | sed 's/,/, /g'
}
# The target folder's cell, once every watcher has stopped.
judge_folder() {
  if [ -z "$folder_breaches" ]; then
    cell_folder=$(cell_pass)
    pass "no empty, partial or wrong file was ever seen in the target folder"
  else
    cell_folder=$(cell_fail "$folder_breaches")
    fail "the target folder: $folder_breaches"
  fi
}

# The application's drag folders mounted now (FUSE folders files-*/mnt under the case's runtime
# folder; the machine's other FUSE folders are other programs').
fuse_folders() {
  findmnt -rn -o TARGET,FSTYPE 2>/dev/null | awk -v root="$staging_root/" \
    'index($1, root) == 1 && $1 ~ /\/files-[^\/]*\/mnt$/ && $2 ~ /^fuse/ {print $1}'
}
# The local copies of the drag folder that hold bytes the handset sent since the file MARK was
# made (changed since: a copy takes the handset's date for its own), with their sizes: "SIZE PATH"
# lines (the folder's own FUSE files not looked into).
drag_folder_copies() {
  find "$staging_root" -mindepth 3 -path '*/files-*/copies/*' -xdev -type f -size +0 \
    ${1:+-cnewer "$1"} -printf '%s %p\n' 2>/dev/null || true
}
# Noted while a drag's copy goes on: whether the drag folder was mounted, and whether the handset
# filled local copies of it (which only a program opening the offered files asks for).
fuse_seen="" copies_seen=""
note_drag_folder() {
  [ -n "$fuse_seen" ] || fuse_seen=$(fuse_folders)
  [ -n "$copies_seen" ] || copies_seen=$(drag_folder_copies)
}

# How the drag's files came into FOLDER: through KDE's extract call on the session bus, copied by
# the file manager from the drag folder, copied by it from staged copies, or written straight into
# its folder (X direct save). Fills mechanism from what was noted during the drag (watcher drag).
judge_arrival() {
  local readers
  readers=$(readers_of drag)
  if ! ls "$1" | grep -qx -e big.bin -e '日本語メモ.txt'; then
    mechanism="none arrived"
    [ -z "$(staged)" ] || mechanism="none arrived (the rows were staged)"
    [ -z "$fuse_seen" ] || mechanism="none arrived (the drag folder was offered)"
    return 0
  elif grep -q extractSelectedFilesTo "$CASE/extract-calls.log" 2>/dev/null; then
    mechanism="KDE's extract-to-folder call"
  elif [ -n "$fuse_seen" ] && [ -n "$copies_seen" ]; then
    mechanism="copied by $FM from the application's FUSE folder${readers:+ (read by $readers)}"
  elif [ -n "$(staged)" ]; then
    mechanism="staged copy (file list)"
  else
    mechanism="straight into its folder (X direct save)"
  fi
  [ -z "$fuse_seen" ] || [ -z "$(staged)" ] ||
    { mechanism="$mechanism; ✗ staged as well"; fail "the drag folder was offered, yet copies were staged"; }
  if [ "$variant" = staged ] && [ -n "$fuse_seen" ]; then
    mechanism="$mechanism; ✗ the drag folder was mounted"
    fail "with --no-drag-folder the drag folder was mounted"
  fi
  if [ "$variant" != staged ] && [[ $mechanism != copied* ]]; then
    fail "the files did not come through the drag folder: $mechanism"
    mechanism="✗ $mechanism"
  fi
}

# Whether the handset's side of a copy has begun since the file MARK was made: bytes in a local
# copy of the drag folder, in a staged copy, or in FOLDER itself (a target that named its folder
# is written straight): copy_under_way MARK FOLDER
copy_under_way() {
  [ -n "$(drag_folder_copies "$1")" ] && return 0
  [ -n "$(find "$staging_root" -xdev -path '*/run-*' -type f -size +0 -cnewer "$1" 2>/dev/null)" ] && return 0
  [ -n "$(find "$2" -maxdepth 1 -type f -size +0 -cnewer "$1" 2>/dev/null)" ]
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
settle() { last_state=""; wait_for 60 "the folder to settle" settled "$1" || true; }

# The drag out: big.bin and 日本語メモ.txt (the script's drag_out selects and drags them, and
# answers a drop menu) into FOLDER, which must then hold them byte for byte and nothing else
# but what was there (KEEP, a pattern of grep). Fills the drag's and the arrival's cells.
#   check_drag_out FOLDER [KEEP]
check_drag_out() {
  local folder=$1 keep=${2:-^$} there extra
  watch_start "$folder" drag
  drag_out
  expect_progress "the drag into $FM"
  note_drag_folder
  screenshot_copying
  arrived() {
    note_drag_folder
    cmp -s "$CASE/handset/big.bin" "$folder/big.bin" &&
      cmp -s "$CASE/handset/日本語メモ.txt" "$folder/日本語メモ.txt"
  }
  if wait_copy "$(copy_deadline 2000000)" "$folder" "the dragged files in the folder" arrived; then
    extra=$(ls "$folder" | grep -vx -e big.bin -e '日本語メモ.txt' | grep -v -e "$keep" || true)
    if [ -n "$extra" ]; then
      cell_out=$(cell_fail "more than the two files arrived: $extra")
      fail "the folder got more than the two files: $extra"
    else
      cell_out=$(cell_pass)
      pass "two rows dragged into $FM arrived complete"
    fi
  else
    there=$(ls -l "$folder" | tail -n +2 | grep -v -e "$keep" | awk '{print $NF " " $5 " bytes"}' | paste -sd, || true)
    cell_out=$(cell_fail "not there complete: ${there:-nothing arrived}")
    fail "the dragged files did not arrive complete: $(ls -l "$folder" | tail -n +2)"
  fi
  # The file manager may still be writing; the watcher's last look is once nothing has changed
  # for a moment.
  settle "$folder"
  watch_stop drag
  judge_arrival "$folder"
}

# On the slow line, a picture of the screen once the handset has sent a part of the drag's files:
# the file manager's own progress beside the progress sheet (copying.png).
screenshot_copying() {
  [ "$line" = slow ] || return 0
  sent_enough() {
    [ "$(drag_folder_copies | awk '{s += $1} END {print s + 0}')" -ge 300000 ] || [ -n "$(staged)" ]
  }
  wait_for 30 "the copy to be under way" sent_enough || true
  $SCREENSHOT "$CASE/copying.png" || true
}

# Stop After This File on the slow line: the two photos dragged into FOLDER (the script's
# drag_photos), Esc on the progress sheet once the handset has begun the first (its press_stop);
# then the Stop's cell. The file manager's own message about the file it could not copy is
# dismissed (dismiss_fm_messages).
#   check_stop FOLDER
check_stop() {
  [ "$line" = slow ] || return 0
  watch_start "$1" stop
  touch "$CASE/stop.mark"
  remember_windows
  drag_photos
  if wait_for 30 "the progress sheet of the copy to stop" has_progress_window; then
    # Stopped once the handset sends the first file, not while the sheet still logs in.
    wait_for 30 "the copy to begin" copy_under_way "$CASE/stop.mark" "$1" || true
    press_stop
    copy_over() { ! has_progress_window; }
    wait_copy "$(copy_deadline 400000)" "$1" "the stopped copy to end" copy_over || true
    settle "$1"
    sent_bytes=""
    note_sent "$CASE/stop.mark"
    judge_stop "$1"
    dismiss_fm_messages stop
  else
    cell_stop=$(cell_fail "no progress sheet to stop")
    fail "no progress sheet came up for the copy to stop"
  fi
  watch_stop stop
}

# What the handset has sent into the drag folder's local copies made since the file MARK, their
# sizes joined by "+" ("200000+0": one file whole, none of the next). Kept in sent_bytes by
# note_sent, since the local copies go with the program.
handset_sent() { drag_folder_copies "$1" | awk '{print $1}' | paste -sd+; }
sent_bytes=""
note_sent() { local now; now=$(handset_sent "$1"); [ -z "$now" ] || sent_bytes=$now; }

# The outcome of a Stop (or a quit) during the copy of the two photos into FOLDER: the one under
# way complete, the other not there at all; with the drag folder, the handset sent the one file
# only (sent_bytes). Fills the Stop's cell, or the cell named by CELL:
#   judge_stop FOLDER [CELL]
judge_stop() {
  local complete=0 absent=0 clip sent=$sent_bytes cell=${2:-cell_stop} what=Stop
  [ "$cell" = cell_stop ] || what=quit
  for clip in clip-1.bin clip-2.bin; do
    cmp -s "$CASE/handset/$clip" "$1/$clip" && complete=$((complete + 1))
    [ -e "$1/$clip" ] || absent=$((absent + 1))
  done
  if [ "$complete" -eq 1 ] && [ "$absent" -eq 1 ]; then
    if [ "$variant" != staged ] && [ "$sent" != 200000 ]; then
      printf -v "$cell" '%s' "$(cell_fail "the handset sent ${sent:-nothing} bytes, not one file")"
      fail "after the $what the handset sent ${sent:-nothing} bytes, not one file of 200000"
    else
      printf -v "$cell" '%s' "$(cell_pass)"
      pass "$what: the file under way arrived complete, the other not at all"
    fi
  elif [ "$complete" -eq 2 ] && [ "$variant" = staged ] && [ "$desktop" = x11 ]; then
    # Without the drag folder the drop waits for the staged copy, and the drag holds the keys.
    printf -v "$cell" '%s' "⚠ both files arrived: Esc did nothing while the drop waited for the staged copy"
    known "Esc on the progress sheet did nothing while the drop waited for the staged copy"
  elif [ "$complete" -eq 2 ]; then
    printf -v "$cell" '%s' "$(cell_fail "both files arrived: the $what did nothing")"
    fail "the $what did nothing: both files arrived"
  elif [ "$absent" -eq 2 ]; then
    printf -v "$cell" '%s' "$(cell_fail "neither file arrived")"
    fail "after the $what neither file arrived"
  else
    printf -v "$cell" '%s' "$(cell_fail "$complete complete, $absent absent: $(ls -l "$1" | grep clip | awk '{print $NF " " $5 " bytes"}' | paste -sd, )")"
    fail "after the $what $complete file(s) complete and $absent absent"
  fi
}

# The quit, at the end of the case. On the slow line with the drag folder, while the file manager
# reads from it: the photos, dragged once more into FOLDER (their earlier copies removed), and
# Ctrl+Q on the progress sheet once the handset sends the first (the script's press_quit): the
# file under way arrives complete, the other not at all, and the program ends (within half a
# minute of the file manager's last read). Otherwise Ctrl+Q on the main window with nothing going
# on (press_quit_idle). Then what the program left behind (judge_left_behind).
#   check_quit FOLDER
check_quit() {
  local asked ended
  if [ "$line" = slow ] && [ "$variant" != staged ]; then
    rm -f "$1/clip-1.bin" "$1/clip-2.bin"
    settle "$1"
    watch_start "$1" quit
    touch "$CASE/quit.mark"
    remember_windows
    drag_photos
    if wait_for 30 "the progress sheet of the copy to quit" has_progress_window &&
        wait_for 30 "the copy to begin" copy_under_way "$CASE/quit.mark" "$1"; then
      asked=$SECONDS
      press_quit
      sent_bytes=""
      ended_noting_sent() { note_sent "$CASE/quit.mark"; ! kill -0 "$app" 2>/dev/null; }
      if wait_for $(($(copy_deadline 200000) + 30)) "the program to end after the quit" ended_noting_sent; then
        ended=$((SECONDS - asked))
        settle "$1"
        judge_stop "$1" cell_quit
        [[ $cell_quit != ✓* ]] || cell_quit=$(cell_pass "ended ${ended} s after Ctrl+Q")
      else
        cell_quit=$(cell_fail "the program did not end")
        fail "the program did not end after the quit during the copy"
      fi
      dismiss_fm_messages quit
    else
      cell_quit=$(cell_fail "no copy under way to quit")
      fail "the copy to quit did not begin"
    fi
    watch_stop quit
  else
    press_quit_idle
    app_ended() { ! kill -0 "$app" 2>/dev/null; }
    wait_for 30 "the program to end after Ctrl+Q" app_ended || fail "the program did not end on Ctrl+Q"
  fi
  judge_left_behind
}

# What the program left in its runtime folder once it has ended: with the drag folder nothing
# (the FUSE folder unmounted, its files-* folder removed); without it the staged copies of this
# run, which its next start removes (the script's restart_app starts it again).
judge_left_behind() {
  local mounted runs left folder
  if kill -0 "$app" 2>/dev/null; then
    left_behind=$(cell_fail "the program had not ended")
    return
  fi
  mounted=$(fuse_folders)
  runs=$(ls "$staging_root" 2>/dev/null | grep -e '^files-' -e '^run-' | paste -sd' ' || true)
  if [ "$variant" != staged ]; then
    if [ -n "$mounted" ]; then
      left_behind=$(cell_fail "still mounted: $mounted")
      fail "the drag folder was still mounted after the program ended: $mounted"
    elif [ -n "$runs" ]; then
      left_behind=$(cell_fail "left: $runs")
      fail "the program left $runs behind"
    else
      left_behind=$(cell_pass "nothing: unmounted, its folder removed")
      pass "the drag folder was unmounted and removed when the program ended"
    fi
    return
  fi
  if [ -z "$runs" ]; then
    left_behind=$(cell_pass "nothing")
    return
  fi
  restart_app || fail "the next start did not read the list"
  left=""
  for folder in $runs; do [ -e "$staging_root/$folder" ] && left="$left $folder"; done
  if [ -n "$left" ]; then
    left_behind=$(cell_fail "left after the next start:$left")
    fail "the next start did not remove the staged copies:$left"
  else
    left_behind=$(cell_pass "the staged copies, until the next start removed them")
    pass "the staged copies were kept while the program ran and removed by its next start"
  fi
}

# Closes the file manager's messages that came after a Stop or a quit ($1), each with Esc, or
# with Return where it takes no Esc, naming each and leaving a screenshot of it. The desktop gives
# fm_messages, is_closed, title_of, take_screenshot, focus and send_key.
dismiss_fm_messages() {
  local n=0 w
  wait_for 5 "a message of $FM" has_fm_message 2> /dev/null || return 0
  # The last one shown first: a message may belong to another (a progress window).
  while w=$(fm_messages | sed -n '$p') && [ -n "$w" ]; do
    n=$((n + 1))
    echo "$LOG_PREFIX: $FM said, after the $1: \"$(title_of "$w")\" ($1-message-$n.png)"
    take_screenshot "$CASE/$1-message-$n.png" || true
    focus "$w" || true
    send_key Escape
    # A message whose buttons all go on (PCManFM-Qt's OK and Ignore) takes no Esc: its default
    # button then, with Return.
    if ! wait_for 3 "the message of $FM to close on Esc" is_closed "$w" 2> /dev/null; then
      focus "$w" || true
      send_key Return
      echo "$LOG_PREFIX: ... which took no Esc: closed with Return"
    fi
    if ! wait_for 10 "the message of $FM to close" is_closed "$w" || [ "$n" -ge 5 ]; then
      fail "a message of $FM did not close on Esc or Return"
      return 0
    fi
  done
}

# How long a copy of BYTES may take on this case's line, in seconds: the line's time and half of
# it again, and a minute for the programs.
copy_deadline() {
  if [ "$line" = slow ]; then echo $(($1 / SLOW * 3 / 2 + 60)); else echo 60; fi
}
