# zephyra --help and the manual page give the same synopsis and explain the same options, by the
# same short and long names.
# Usage: help_and_manual_agree.sh <zephyra> <source dir> <build dir>
set -euo pipefail
zephyra=$1 page="$2/doc/zephyra.1"
fail() { echo "FAIL: $*" >&2; exit 1; }

help=$("$zephyra" --help)
rendered=$(groff -man -Tascii -P-cbou -rLL=200n "$page" 2>/dev/null)

# The usage line, with the indented lines that carry it on.
usage=$(awk 'NR == 1 { sub(/^Usage: /, ""); line = $0; next }
             /^ / && !done { sub(/^ +/, ""); line = line " " $0; next }
             { done = 1 } END { print line }' <<<"$help")
[[ -n $usage ]] || fail "no usage line in --help"
grep -qxF "       $usage" <<<"$rendered" || fail "the synopsis lacks: $usage"

# Each option as its names: "-R --read-only", "--drive".
help_options=$(grep -E '^  -' <<<"$help" | sed -E 's/^  //; s/  .*//' |
    grep -oE -- '(^|[ ,])--?[A-Za-z][a-z-]*' | tr -d ' ,' | sort)
page_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' |
    sed 's/\\//g' | grep -oE -- '(^|[ ,"])--?[A-Za-z][a-z-]*' | tr -d ' ,"' | sort)
[[ -n $help_options ]] || fail "no options in --help"
[[ $help_options == "$page_options" ]] ||
    fail "--help lists $(echo $help_options), the manual $(echo $page_options)"
