#!/usr/bin/env bash
# airh's manual page, made by the build's own script in a Japanese session, is English; and airh
# itself speaks Japanese in that session, or the check would prove nothing.
# Usage: manual-page-language.sh CMAKE MANUAL_PAGE_SCRIPT HELP2MAN AIRH INCLUDE
set -uo pipefail
cmake=$1 script=$2 help2man=$3 airh=$4 include=$5

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 LC_MESSAGES=ja_JP.UTF-8 LANGUAGE=ja
japanese_heading=$(printf '\xe3\x82\xb3\xe3\x83\x9e\xe3\x83\xb3\xe3\x83\x89:')  # コマンド:
help=$("$airh" --help)
grep -qF "$japanese_heading" <<<"$help" || fail "airh --help is not Japanese in this session: $help"

"$cmake" -DHELP2MAN="$help2man" -DPROGRAM="$airh" -DINCLUDE="$include" \
    -DOUTPUT="$scratch/airh.1" -P "$script" || fail "the manual page script failed"
page=$(gzip -dc "$scratch/airh.1.gz") || fail "no manual page was written"
for english in "copy files out of the handset" "Exit status: 0 done"; do
    grep -qF -- "$english" <<<"$page" || fail "the page lacks the English '$english'"
done
# Not one byte of the page is outside ASCII: no Japanese text has found its way in.
if LC_ALL=C grep -q $'[\x80-\xff]' <<<"$page"; then
    fail "the page holds text that is not English: $(LC_ALL=C grep $'[\x80-\xff]' <<<"$page" | head -3)"
fi

[ $failures -eq 0 ] && echo "manual page in English"
exit $((failures > 0))
