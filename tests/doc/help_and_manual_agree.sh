# zephyra --help and the manual page give the same synopsis and explain the same options, by the
# same short and long names.
# Usage: help_and_manual_agree.sh <zephyra> <source dir> <build dir>
set -euo pipefail
zephyra=$1 page="$2/doc/zephyra.1"
fail() { echo "FAIL: $*" >&2; exit 1; }

help=$("$zephyra" --help)
rendered=$(groff -man -Tascii -P-cbou -rLL=200n "$page" 2>/dev/null)

# Each form of the command is one line of the synopsis: "Usage:" and "or:" begin one, lines
# indented under it go on with it.
usages=$(awk 'NR == 1 && !/^Usage: / { exit }
    /^Usage: / || /^   or: / { if (form != "") print form; sub(/^(Usage|   or): +/, ""); form = $0; next }
    /^               [^ ]/ && form != "" { sub(/^ +/, ""); form = form " " $0; next }
    { if (form != "") print form; exit }' <<<"$help")
[[ -n $usages ]] || fail "no usage line in --help"
while IFS= read -r usage; do
    grep -qxF "       $usage" <<<"$rendered" || fail "the synopsis lacks: $usage"
done <<<"$usages"

help_options=$(grep -E '^  -' <<<"$help" | sed -E 's/^  //; s/  .*//' |
    grep -oE -- '(^|[ ,])--?[A-Za-z][a-z-]*' | tr -d ' ,' | sort)
page_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' |
    sed 's/\\//g' | grep -oE -- '(^|[ ,"])--?[A-Za-z][a-z-]*' | tr -d ' ,"' | sort)
[[ -n $help_options ]] || fail "no options in --help"
[[ $help_options == "$page_options" ]] ||
    fail "--help lists $(echo $help_options), the manual $(echo $page_options)"
