#!/usr/bin/env bash
# Debian's package checker on the built package, pedantic, informational tags shown. Fails on any
# error or warning; every tag printed stays in the log for a look.
# Usage: lintian.sh PACKAGE.deb
set -uo pipefail
deb=$1
command -v lintian >/dev/null || { echo "lintian.sh: lintian is missing" >&2; exit 1; }
# (lintian complains about running as root, which `./run package` may do: said once, not a tag.)
report=$(lintian --pedantic --display-info --display-experimental --fail-on none "$deb" 2>&1 |
         grep -v '^running with root privileges is not recommended!$')
[ -z "$report" ] || printf 'lintian:\n%s\n' "$report"
if grep -q '^[EW]: ' <<<"$report"; then
    echo "lintian.sh: errors or warnings in $deb" >&2
    exit 1
fi
echo "lintian: no error, no warning in $(basename "$deb")"
