# The manual page formats without a single warning, as man renders it, and names the version
# the program reports.
# Usage: manual_page_is_clean.sh <zephyra> <source dir> <build dir>
set -euo pipefail
zephyra=$1 page="$2/doc/zephyra.1"

for device in ps utf8 ascii; do
    warnings=$(groff -man -ww -z -T"$device" "$page" 2>&1)
    [[ -z $warnings ]] || { echo "FAIL: groff -T$device warns: $warnings" >&2; exit 1; }
done
version=$("$zephyra" --version | head -n 1)
grep -q "^\.TH ZEPHYRA 1 [0-9-]* \"$version\" " "$page" ||
    { echo "FAIL: the page does not carry \"$version\": $(grep '^\.TH' "$page")" >&2; exit 1; }
