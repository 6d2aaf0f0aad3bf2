#!/usr/bin/env bash
# airh's bash completion, sourced into a plain bash and asked as the shell asks it (COMP_WORDS,
# COMP_CWORD): commands, options, option values and operands, with "=" split off or not; and every
# command and option that `airh --help` shows, in its usage lines and under Options, is one the
# completion knows, the value of an option included.
# Usage: bash-completion.sh COMPLETION_FILE AIRH
set -uo pipefail
completion=$1 airh=$2
# The help is read in English, whatever the tester's language.
export LC_ALL=C
unset LANGUAGE

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/Phone" "$scratch/Pictures"
touch "$scratch/photo.jpg" "$scratch/marks.json"
cd "$scratch" || exit 1

# shellcheck source=/dev/null
source "$completion"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Completes the words (the last one being completed) and prints the answers sorted on one line.
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _airh
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

# words typed (| between words, the last one being completed) | expected answers, sorted
cases=(
    "|automount backup bookmarks connected detect get list mount put restore"
    "l|list"
    "--|--device --help --password-stdin --silence-limit --version"
    "list|--|--device --help --json --password-stdin --silence-limit --version"
    "get|--|--device --help --password-stdin --silence-limit --to --version"
    "put|--r|--replace"
    "bookmarks||export import"
    "bookmarks|-|--device --help --password-stdin --silence-limit --version"
    "bookmarks|export|--|--device --format --help --output --password-stdin --silence-limit --version"
    "bookmarks|export|--format||html json plist"
    "bookmarks|export|--format|=|j|json"
    "bookmarks|export|--format=j|--format=json"
    "bookmarks|export|-o|m|marks.json"
    "bookmarks|import||Phone Pictures marks.json photo.jpg"
    # Handset names would need the handset: none offered, options still are.
    "get||"
    "get|p|"
    "get|photo.jpg|--to|P|Phone Pictures"
    "get|x|--to|=|Ph|Phone"
    "put|p|photo.jpg"
    "mount||Phone Pictures"
    "mount|-|--desktop --device --help --no-confirm --password-stdin --read-only --silence-limit --stop --version"
    "mount|--de|--desktop --device"
    "automount||off on status"
    "automount|on||"
    "connected||"
    "mount|--n|--no-confirm"
    "list||"
    "d|detect"
    "detect|--p|--password-stdin --probe"
    "detect||"
    "b|backup bookmarks"
    "backup|--c|--check"
    "backup||Phone Pictures"
    "restore|--|--bookmarks --device --dry-run --help --password-stdin --replace --silence-limit --version"
    "--device|p|photo.jpg"
    "--device|/dev/ttyACM0|l|list"
    "--device|=|/dev/x|--password-stdin|p|put"
    "--password-stdin|put|--replace|m|marks.json"
    # A number is not completed; the word after it is the command again.
    "--silence-limit||"
    "--silence-limit|=|1|"
    "--silence-limit|120|l|list"
    "list|--silence-limit=90|--j|--json"
    # After "--" everything is an operand.
    "put|--|--r|"
    "--|l|list"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r -a typed <<<"$entry"
    # A trailing "|" (the word being completed is empty) is lost by read: put it back.
    [[ $entry == *"|" ]] && typed+=("")
    expected=${typed[-1]}
    unset 'typed[-1]'
    got=$(complete_words airh "${typed[@]}")
    [ "$got" = "$expected" ] || fail "airh ${typed[*]}<TAB>: '$got', expected '$expected'"
done

# Everything the help shows is completed: the commands (first word after "airh" in the usage
# lines, and the second for bookmarks), and every option.
help=$("$airh" --help) || fail "airh --help failed"
usage=$(sed -n 's/^\(Usage:\|  or:\) *airh //p' <<<"$help")
[ -n "$usage" ] || fail "no usage lines in airh --help: $help"
while read -r line; do
    # The command's words: the leading lowercase words once the bracketed options are gone.
    words=()
    for word in $(sed 's/\[[^]]*\]//g' <<<"$line"); do
        [[ $word =~ ^[a-z]+$ ]] || break
        words+=("$word")
    done
    [ ${#words[@]} -gt 0 ] || continue
    [[ " $(complete_words airh "${words[0]:0:1}") " == *" ${words[0]} "* ]] ||
        fail "command '${words[0]}' is not completed"
    if [ ${#words[@]} -ge 2 ]; then
        [[ " $(complete_words airh "${words[0]}" "") " == *" ${words[1]} "* ]] ||
            fail "'${words[0]} ${words[1]}' is not completed"
    fi
    for option in $(grep -o -- '--\?-[a-z][a-z-]*' <<<"$line" | sort -u); do
        [[ " $(complete_words airh "${words[@]}" -) " == *" $option "* ]] ||
            fail "'$option' of 'airh ${words[*]}' is not completed"
    done
done <<<"$usage"

# Every option under Options is completed among the options of every command; one that takes a
# value (shown after its name, as in "--silence-limit SEC") has it skipped, so that the next word
# is completed as a command again.
options=$(sed -n '/^Options:$/,/^$/p' <<<"$help" | sed -n 's/^  \(-[^ ]*\)\( [A-Z][^ ]*\)\?  .*/\1\2/p')
[ -n "$options" ] || fail "no options under Options in airh --help: $help"
while read -r option value; do
    [[ " $(complete_words airh "${option:0:3}") " == *" $option "* ]] ||
        fail "'$option' under Options is not completed"
    if [ -n "$value" ]; then
        [ "$(complete_words airh "$option" x l)" = "list" ] ||
            fail "the value of '$option' is not skipped: $(complete_words airh "$option" x l)"
    fi
done <<<"$options"

[ $failures -eq 0 ] && echo "bash completion OK"
exit $((failures > 0))
