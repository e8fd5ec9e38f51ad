# cmake --install and make install PREFIX=... put the program in bin and its manual page in
# share/man/man1, where man finds it; make install strips the program, and make uninstall removes
# exactly the files it installed.
# Usage: installs_like_a_unix_tool.sh <zephyra> <source dir> <build dir>
set -euo pipefail
src=$2 build=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
# The installs below write the build's manifest: the one of an earlier make install is kept for
# its make uninstall.
manifest=$build/install_manifest.txt
[[ -f $manifest ]] && cp -p "$manifest" "$work/manifest"
restore() {
    if [[ -f $work/manifest ]]; then cp -p "$work/manifest" "$manifest"; else rm -f "$manifest"; fi
    rm -rf "$work"
}
trap restore EXIT

check() {
    local root=$1
    [[ -x $root/bin/zephyra ]] || fail "no program in $root/bin"
    zcat "$root/share/man/man1/zephyra.1.gz" | cmp -s "$src/doc/zephyra.1" - ||
        fail "no manual page in $root"
    "$root/bin/zephyra" --version | grep -q '^zephyra ' || fail "the installed program does not run"
    MANPATH="$root/share/man" man -w zephyra | grep -qxF "$root/share/man/man1/zephyra.1.gz" ||
        fail "man does not find the page under $root"
}
stripped() { ! readelf -S "$1" | grep -qE ' \.(symtab|debug_info) '; }

cmake --install "$build" --prefix "$work/cmake" >/dev/null
check "$work/cmake"

make -s -C "$src" install BUILD="$build" PREFIX="$work/make" >/dev/null
check "$work/make"
stripped "$work/make/bin/zephyra" || fail "make install leaves the symbols in the program"
stripped "$build/zephyra" && fail "the built program has no symbols to strip"

make -s -C "$src" install BUILD="$build" PREFIX=/opt/zephyra DESTDIR="$work/stage" >/dev/null
check "$work/stage/opt/zephyra"

# What else lies in the directories stays, the directories included.
touch "$work/stage/opt/zephyra/bin/other"
make -s -C "$src" uninstall BUILD="$build" DESTDIR="$work/stage" >"$work/uninstall.log"
remaining=$(cd "$work/stage" && find . | sort)
expected=$(printf '%s\n' . ./opt ./opt/zephyra ./opt/zephyra/bin ./opt/zephyra/bin/other \
    ./opt/zephyra/share ./opt/zephyra/share/man ./opt/zephyra/share/man/man1)
[[ $remaining == "$expected" ]] || fail "make uninstall leaves: $(echo $remaining)"
grep -c "^removed '$work/stage/opt/zephyra/" "$work/uninstall.log" | grep -qx 2 ||
    fail "make uninstall says: $(cat "$work/uninstall.log")"
check "$work/make"
make -s -C "$src" uninstall BUILD="$build" 2>/dev/null && fail "a second make uninstall succeeds"
true
