#!/bin/sh
# Runs a command against a real Secret Service: a private D-Bus session with an unlocked GNOME
# keyring in a temporary home, all of it gone afterwards. Usage: with-keyring.sh COMMAND [ARGS...]
set -eu
for tool in dbus-run-session gnome-keyring-daemon gdbus; do
  command -v "$tool" >/dev/null || { echo "with-keyring.sh: $tool is missing" >&2; exit 1; }
done

home=$(mktemp -d "${TMPDIR:-/tmp}/airh-keyring.XXXXXX")
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/run"
chmod 700 "$home/run"

HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run \
  dbus-run-session -- sh -c '
    # In the foreground (as a child of this shell) so that it ends with the command: a daemonized
    # keyring outlives the bus. The login keyring is created on this first unlock.
    printf "airh-test" |
      gnome-keyring-daemon --foreground --unlock --components=secrets >"$HOME/keyring.log" 2>&1 &
    keyring=$!
    if ! gdbus wait --session --timeout 30 org.freedesktop.secrets; then
      echo "with-keyring.sh: the keyring did not start:" >&2
      cat "$HOME/keyring.log" >&2
      kill "$keyring" 2>/dev/null
      exit 1
    fi
    status=0
    "$@" || status=$?
    kill "$keyring" 2>/dev/null
    wait "$keyring" 2>/dev/null || true
    exit "$status"' keyring-session "$@"
