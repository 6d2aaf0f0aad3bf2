#!/bin/sh
# Runs a command against a real Secret Service: a private D-Bus session with an unlocked GNOME
# keyring in a temporary home, removed afterwards. Usage: with-keyring.sh COMMAND [ARGS...]
set -eu
command -v dbus-run-session >/dev/null || { echo "dbus-run-session is missing" >&2; exit 1; }
command -v gnome-keyring-daemon >/dev/null || { echo "gnome-keyring-daemon is missing" >&2; exit 1; }

home=$(mktemp -d "${TMPDIR:-/tmp}/airh-keyring.XXXXXX")
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/run"
chmod 700 "$home/run"

HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run \
  dbus-run-session -- sh -c '
    # The keyring is created on first unlock with this throwaway password.
    eval "$(printf "airh-test" | gnome-keyring-daemon --unlock --components=secrets)"
    export GNOME_KEYRING_CONTROL
    exec "$@"' keyring-session "$@"
