# zephyra --help and the manual page give the same synopsis and explain the same options.
# Usage: help_and_manual_agree.sh <zephyra> <source dir> <build dir>
set -euo pipefail
zephyra=$1 page="$2/doc/zephyra.1"
fail() { echo "FAIL: $*" >&2; exit 1; }

help=$("$zephyra" --help)
rendered=$(groff -man -Tascii -P-cbou -rLL=200n "$page" 2>/dev/null)

usage=$(sed -n '1s/^Usage: //p' <<<"$help")
[[ -n $usage ]] || fail "no usage line in --help"
grep -qxF "       $usage" <<<"$rendered" || fail "the synopsis lacks: $usage"

help_options=$(grep -oE '^  --[a-z]+' <<<"$help" | tr -d ' ' | sort)
page_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | grep -oE '^\.BI? \\-\\-[a-z]+' |
    sed 's/^.* //; s/\\//g' | sort)
[[ -n $help_options ]] || fail "no options in --help"
[[ $help_options == "$page_options" ]] ||
    fail "--help lists $(echo $help_options), the manual $(echo $page_options)"
