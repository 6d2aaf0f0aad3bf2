#!/bin/sh
# Runs a command against a real Secret Service: an unlocked GNOME keyring on a private D-Bus
# session bus, in a temporary home (see session-bus.sh). Usage: with-keyring.sh COMMAND [ARGS...]
exec "$(dirname "$0")/session-bus.sh" --keyring "$@"
