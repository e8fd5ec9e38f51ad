# The Debian package of this build holds the program, its manual page, the copyright file and the
# changelog under /usr, depends on the libraries the package tools found, and its program runs
# where dpkg unpacks it; lintian, where it is installed, reports no error. The package is the one
# ZEPHYRA_DEB names (`make package` made it), or else one made here from the build directory.
# Usage: [ZEPHYRA_DEB=FILE] debian_package_installs.sh <zephyra> <source dir> <build dir>
set -euo pipefail
src=$2 build=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null ||
        { echo "$tool not found (apt-get install dpkg-dev): the package is not tested"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

deb=${ZEPHYRA_DEB:-}
if [[ -z $deb ]]; then
    cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
        fail "cpack: $(cat "$work/cpack.log")"
    debs=("$work"/out/*.deb)
    [[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "cpack made ${debs[*]}"
    deb=${debs[0]}
fi
[[ -f $deb ]] || fail "no package $deb"

contents=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
expected=$(printf '%s\n' ./usr/bin/zephyra ./usr/share/doc/zephyra/changelog.gz \
    ./usr/share/doc/zephyra/copyright ./usr/share/man/man1/zephyra.1.gz)
[[ $contents == "$expected" ]] || fail "the package holds: $(echo $contents)"
depends=$(dpkg-deb --field "$deb" Depends)
[[ $depends == *libc6* && $depends == *libtinfo* ]] || fail "the package depends on: $depends"

dpkg -x "$deb" "$work/root"
program=$work/root/usr/bin/zephyra
[[ $("$program" --version | head -n 1) == "zephyra $(dpkg-deb --field "$deb" Version)" ]] ||
    fail "the installed program's version: $("$program" --version)"
"$program" --help | grep -q '^Usage: zephyra ' || fail "the installed program's --help"
zcat "$work/root/usr/share/man/man1/zephyra.1.gz" | cmp -s - "$src/doc/zephyra.1" ||
    fail "the manual page is not doc/zephyra.1"
copyright=$work/root/usr/share/doc/zephyra/copyright
head -n 1 "$copyright" | grep -q '^Format: .*copyright-format/1.0/$' || fail "no DEP-5 header"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no licence"
zcat "$work/root/usr/share/doc/zephyra/changelog.gz" |
    head -n 1 | grep -qF "zephyra ($(dpkg-deb --field "$deb" Version)) " ||
    fail "the changelog's last entry is not this version"

if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
    grep -E '^[EW]: ' "$work/lintian.log" || true
fi
