#!/usr/bin/env bash
# The installed tree, as `cmake --install` (and so the Debian package) lays it out: every file in
# its place, the paths compiled into the programs pointing at what was installed, the desktop
# entry naming an installed program and icon, and the installed tool listing the installed
# emulator's files.
#
# installed-tree.sh BUILD_DIR PREFIX DRIVER_BUNDLE_PATH WITH_GUI(ON|OFF)
set -uo pipefail
build=$1 prefix=$2 bundle=$3 gui=$4

scratch=$(mktemp -d)
emulator_pid=
cleanup() {
    [ -n "$emulator_pid" ] && kill "$emulator_pid" 2>/dev/null && wait "$emulator_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_file() { [ -f "$1" ] || fail "not installed: ${1#"$scratch"/root}"; }

root=$scratch/root
if ! DESTDIR=$root cmake --install "$build" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi
p=$root$prefix

# Every file in its place.
expect_file "$p/bin/airh"
expect_file "$p/bin/airh-emulator"
expect_file "$p/share/airh/AirHFileType.plist"
expect_file "$p/lib/udev/rules.d/60-ah-k3001v.rules"
# The driver check reads the bundle at the path built into the application: it must be the
# installed one.
[ -z "$bundle" ] || expect_file "$root$bundle/Contents/Info.plist"
if [ "$gui" = ON ]; then
    expect_file "$p/bin/ah-k3001v"
    expect_file "$p/share/applications/ah-k3001v.desktop"
    expect_file "$p/share/icons/hicolor/scalable/apps/ah-k3001v.svg"
fi
# Nothing outside the prefix (a package must not write elsewhere).
outside=$(cd "$root" && find . -type f ! -path ".$prefix/*")
[ -z "$outside" ] || fail "installed outside $prefix: $outside"

# The udev rule publishes the device under the name the programs open by default.
default_device=$("$p/bin/airh" --help 2>&1 | sed -n 's/.*--device PATH.*(default: \(.*\)).*/\1/p')
[ -n "$default_device" ] || fail "airh --help names no default device"
rule_link=$(grep -v '^#' "$p/lib/udev/rules.d/60-ah-k3001v.rules" | sed -n 's/.*SYMLINK+="\([^"]*\)".*/\1/p')
[ "/dev/$rule_link" = "$default_device" ] ||
    fail "the udev rule publishes /dev/$rule_link, the programs open $default_device"

if [ "$gui" = ON ]; then
    desktop=$p/share/applications/ah-k3001v.desktop
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
    fi
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    icon_name=$(sed -n 's/^Icon=//p' "$desktop")
    [ -x "$p/bin/$exec_name" ] || fail "the desktop entry runs '$exec_name', which is not installed"
    [ -f "$p/share/icons/hicolor/scalable/apps/$icon_name.svg" ] ||
        fail "the desktop entry's icon '$icon_name' is not installed"
    # The application's default driver bundle (shown by --help) is the installed bundle.
    if [ -n "$bundle" ]; then
        # (--help wraps its lines; the path is compared with the spaces made single.)
        help=$(QT_QPA_PLATFORM=offscreen "$p/bin/ah-k3001v" --help 2>&1 | tr -s ' \n' '  ')
        grep -qF "(default $bundle)" <<<"$help" ||
            fail "ah-k3001v does not check $bundle by default: $help"
    fi
fi

# The installed tool lists the installed emulator's files.
mkdir -p "$scratch/storage"
printf 'JFIF' >"$scratch/storage/photo.jpg"
printf 'MThd' >"$scratch/storage/tune.mid"
coproc EMULATOR { exec "$p/bin/airh-emulator" --storage "$scratch/storage" --password 4321 \
                       --link "$scratch/device" 2>&1; }
emulator_pid=$EMULATOR_PID
# The emulator announces the line it serves once the device exists.
if read -t 30 -r announced <&"${EMULATOR[0]}" && [[ $announced == *"serving on"* ]]; then
    listing=$(printf '4321\n' | "$p/bin/airh" --device "$scratch/device" --password-stdin list 2>&1)
    status=$?
    [ $status -eq 0 ] || fail "airh list ended with status $status: $listing"
    for name in photo.jpg tune.mid; do
        grep -q "${name%.*}" <<<"$listing" || fail "airh list does not show $name: $listing"
    done
else
    fail "airh-emulator did not start: ${announced:-no output}"
fi

[ $failures -eq 0 ] && echo "installed tree OK"
exit $((failures > 0))
