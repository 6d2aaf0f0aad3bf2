#!/usr/bin/env bash
# The options that print and exit (--help, --version) answer without any display: run with no
# DISPLAY, no WAYLAND_DISPLAY and no QT_QPA_PLATFORM, each must end normally with its text.
# Usage: information-options.sh PROGRAM VERSION
set -uo pipefail
program=$1 version=$2
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A runtime folder of its own, so that Qt has nothing to say on standard error about a missing one.
export XDG_RUNTIME_DIR=$scratch/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

failures=0
# locale | arguments | expected line (grep -x pattern) in standard output
cases=(
  "C|--help|  --device <path> .*"
  "C|-h|  --driver-bundle <path> .*"
  "C|--help|Usage: .*ah-k3001v \[options\]"
  "C|--help-all|  --platform <platformName\[:options\]> .*"
  "C|--version|ah-k3001v $version"
  "C|-v|ah-k3001v $version"
  "C|--device /dev/ttyACM0 --help|Files stored in the AIR-EDGE PHONE."
  "ja_JP.UTF-8|--help|AIR-EDGE PHONEに保存されているファイル。"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r locale arguments expected <<<"$entry"
    # shellcheck disable=SC2086  # the arguments are split on purpose
    out=$(LANG=$locale LC_ALL= "$program" $arguments 2>"$scratch/err")
    status=$?
    err=$(cat "$scratch/err")
    if [ $status -ne 0 ]; then
        echo "FAIL: LANG=$locale $arguments ended with status $status: $err"
        failures=$((failures + 1))
    elif ! grep -qx -- "$expected" <<<"$out"; then
        echo "FAIL: LANG=$locale $arguments printed no line matching '$expected':"
        echo "$out"
        failures=$((failures + 1))
    elif [ -n "$err" ]; then
        echo "FAIL: LANG=$locale $arguments wrote to standard error: $err"
        failures=$((failures + 1))
    fi
done
[ $failures -eq 0 ] && echo "information options OK without a display"
exit $((failures > 0))
