#!/usr/bin/env bash
# The installed tree, as `cmake --install` (and so the Debian package) lays it out: every file in
# its place, the paths compiled into the programs pointing at what was installed, the desktop
# entry naming an installed program and icon, the licence, manual pages, software-centre metadata,
# icons and shell completion each in the form its readers check, and the installed tool listing
# the installed emulator's files.
#
# installed-tree.sh BUILD_DIR PREFIX DRIVER_BUNDLE_PATH WITH_GUI(ON|OFF) SOURCE_DIR
set -uo pipefail
build=$1 prefix=$2 bundle=$3 gui=$4 source=$5
# The programs' help is compared with the (English) manual pages: read it in English, whatever
# the tester's language.
export LC_ALL=C
unset LANGUAGE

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
expect_file "$p/share/doc/ah-k3001v/copyright"
expect_file "$p/share/bash-completion/completions/airh"
programs=(airh airh-emulator)
if [ "$gui" = ON ]; then
    programs+=(ah-k3001v)
    expect_file "$p/share/metainfo/ah-k3001v.metainfo.xml"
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

# The user units the rule asks for run the installed airh, and systemd reads them without a
# complaint (its verifier prints nothing for a sound unit; the manual pages are the installed ones).
for unit in airh-automount@.service airh-connected@.service; do
    expect_file "$p/lib/systemd/user/$unit"
    program=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$p/lib/systemd/user/$unit")
    [ "$program" = "$prefix/bin/airh" ] || fail "$unit runs $program, not $prefix/bin/airh"
    if command -v systemd-analyze >/dev/null; then
        mkdir -p "$scratch/units" "$scratch/runtime/man/man1" && chmod 700 "$scratch/runtime"
        sed "s|^ExecStart=[^ ]*|ExecStart=$p/bin/airh|" "$p/lib/systemd/user/$unit" >"$scratch/units/$unit"
        instance=${unit/@/@ttyACM0}
        ln -sf "$unit" "$scratch/units/$instance"
        cp "$p/share/man/man1/airh.1.gz" "$scratch/runtime/man/man1/" 2>/dev/null
        verdict=$(cd "$scratch/units" && XDG_RUNTIME_DIR=$scratch/runtime MANPATH=$scratch/runtime/man \
            systemd-analyze --user verify "./$instance" 2>&1)
        [ -z "$verdict" ] || fail "systemd-analyze verify $unit: $verdict"
    fi
done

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
        help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$p/bin/ah-k3001v" --help 2>&1 |
               tr -s ' \n' '  ')
        grep -qF "(default $bundle)" <<<"$help" ||
            fail "ah-k3001v does not check $bundle by default: $help"
    fi
fi

# The udev rule's own comments name the device it publishes, not another.
for named in $(grep '^#' "$p/lib/udev/rules.d/60-ah-k3001v.rules" | grep -o '/dev/cu\.[^ ,)]*' |
               sed 's/[.]$//'); do
    [ "$named" = "$default_device" ] || fail "the udev rule's comment names $named, not $default_device"
done

# The licence in Debian's machine-readable form, naming the licence by its SPDX identifier and
# holding the text of the LICENSE file.
copyright=$p/share/doc/ah-k3001v/copyright
if [ -f "$copyright" ]; then
    head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "the copyright file is not in the machine-readable format"
    grep -qx 'Files: \*' "$copyright" || fail "the copyright file has no 'Files: *' paragraph"
    grep -qx 'License: MIT' "$copyright" || fail "the copyright file names no MIT licence"
    # The licence's own paragraph (the last "License: MIT", its lines indented by one space, "."
    # for an empty line) holds LICENSE's text, and the holder is LICENSE's.
    licence_text=$(awk '/^License: MIT$/ {start = NR} {line[NR] = $0}
                        END {for (i = start + 1; i <= NR; i++) print line[i]}' "$copyright" |
                   sed 's/^ //; s/^\.$//')
    [ "$licence_text" = "$(tail -n +5 "$source/LICENSE")" ] ||
        fail "the copyright file's licence text is not LICENSE's"
    holder=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
    grep -qxF "Copyright: $holder" "$copyright" || fail "the copyright file does not name '$holder'"
fi

# A manual page per program, which man reads without a warning, named for its program.
for program in "${programs[@]}"; do
    page=$p/share/man/man1/$program.1.gz
    expect_file "$page"
    [ -f "$page" ] || continue
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about $program.1: $warnings"
    name_line=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | sed -n '/^NAME/{n;p;q}')
    [[ $name_line == *"$program - "* ]] || fail "$program.1 has the NAME line '$name_line'"
done
# The tool's page lists every command its help shows (the page is made from that help).
if [ -f "$p/share/man/man1/airh.1.gz" ]; then
    page_text=$(LC_ALL=C.UTF-8 MANWIDTH=400 man -l "$p/share/man/man1/airh.1.gz" 2>/dev/null)
    while read -r usage; do
        grep -qF -- "$usage" <<<"$page_text" || fail "airh.1 lacks the usage line '$usage'"
    done < <("$p/bin/airh" --help | sed -n 's/^\(Usage:\|  or:\) *//p')
fi

if [ "$gui" = ON ]; then
    # The icon drawn in every usual size, each picture of the size its folder says.
    for size in 16 22 24 32 48 64 128 256; do
        icon=$p/share/icons/hicolor/${size}x${size}/apps/ah-k3001v.png
        expect_file "$icon"
        [ -f "$icon" ] && ! file "$icon" | grep -q "PNG image data, $size x $size," &&
            fail "$icon is not a $size x $size PNG: $(file -b "$icon")"
    done
    # The software-centre metadata: valid (the project has no domain of its own, so its ID
    # cannot be a reverse domain name), the licence and the menu entry it names installed.
    metainfo=$p/share/metainfo/ah-k3001v.metainfo.xml
    if [ -f "$metainfo" ]; then
        appstreamcli validate --no-net --pedantic --override=cid-desktopapp-is-not-rdns=info \
            "$metainfo" >"$scratch/validate.log" 2>&1 ||
            fail "appstreamcli validate: $(cat "$scratch/validate.log")"
        launchable=$(sed -n 's/.*<launchable type="desktop-id">\(.*\)<\/launchable>.*/\1/p' "$metainfo")
        [ -f "$p/share/applications/$launchable" ] ||
            fail "the metadata launches '$launchable', which is not installed"
        grep -q '<project_license>MIT</project_license>' "$metainfo" ||
            fail "the metadata names no MIT licence"
        grep -q '<content_rating type="oars-1.1"/>' "$metainfo" || fail "the metadata has no content rating"
    fi
fi

# The completion, sourced into bash, completes airh's commands.
completed=$(bash -c 'source "$1" && COMP_WORDS=(airh "") COMP_CWORD=1 && _airh &&
                     complete -p airh && echo "${COMPREPLY[*]}"' completion \
                "$p/share/bash-completion/completions/airh" 2>&1)
grep -q '^complete -F _airh airh$' <<<"$completed" || fail "the completion registers nothing: $completed"
grep -qw list <<<"$completed" || fail "the completion does not offer the commands: $completed"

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
