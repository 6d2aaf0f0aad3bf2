# The outcome of one end-to-end case, sourced by dnd.sh and wayland.sh after fm, line and CASE are
# set: fail and pass say how a check went; finish writes the case's row of the results table (a
# screenshot of the screen too when something failed, taken by the command in $SCREENSHOT with the
# file as its last word) and ends the case with its status.
failures=0
outcome_out="failed" mechanism="" staging_state="" outcome_in="failed"
fail() { echo "e2e: FAIL ($fm, $line): $*" >&2; failures=$((failures + 1)); }
pass() { echo "e2e: ok ($fm, $line): $*"; }
finish() {
  printf '| %s | %s | %s | %s | %s | %s |\n' "$fm" "$line" "$outcome_out" "$mechanism" \
    "$staging_state" "$outcome_in" > "$CASE/result.md"
  [ "$failures" -eq 0 ] || $SCREENSHOT "$CASE/at-failure.png" 2>/dev/null || true
  exit $((failures > 0))
}
