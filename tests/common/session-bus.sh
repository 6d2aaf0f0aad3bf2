#!/bin/sh
# Runs a command on a private D-Bus session bus in a temporary home, all of it gone afterwards.
# Nothing is started on demand on that bus (session-bus.conf). With --keyring, an unlocked GNOME
# keyring serves the Secret Service there (its password in AIRH_KEYRING_PASSWORD); without it, no
# Secret Service runs at all.
# Usage: session-bus.sh [--keyring] COMMAND [ARGS...]
set -eu
keyring=no
if [ "${1:-}" = --keyring ]; then keyring=yes; shift; fi
here=$(cd "$(dirname "$0")" && pwd)
tools="dbus-run-session"
[ $keyring = no ] || tools="$tools gnome-keyring-daemon gdbus"
for tool in $tools; do
  command -v "$tool" >/dev/null || { echo "session-bus.sh: $tool is missing" >&2; exit 1; }
done

home=$(mktemp -d "${TMPDIR:-/tmp}/airh-session.XXXXXX")
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/run"
chmod 700 "$home/run"

HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run AIRH_WITH_KEYRING=$keyring \
  dbus-run-session --config-file="$here/session-bus.conf" -- sh -c '
    if [ "$AIRH_WITH_KEYRING" = no ]; then exec "$@"; fi
    export AIRH_KEYRING_PASSWORD=airh-test
    # In the foreground (as a child of this shell) so that it ends with the command: a daemonized
    # keyring outlives the bus. The login keyring is created on this first unlock.
    printf "%s" "$AIRH_KEYRING_PASSWORD" |
      gnome-keyring-daemon --foreground --unlock --components=secrets >"$HOME/keyring.log" 2>&1 &
    keyring=$!
    if ! gdbus wait --session --timeout 30 org.freedesktop.secrets; then
      echo "session-bus.sh: the keyring did not start:" >&2
      cat "$HOME/keyring.log" >&2
      kill "$keyring" 2>/dev/null
      exit 1
    fi
    status=0
    "$@" || status=$?
    kill "$keyring" 2>/dev/null
    wait "$keyring" 2>/dev/null || true
    exit "$status"' session-bus "$@"
