# cmake --install and make install PREFIX=... put the program in bin and its manual page in
# share/man/man1, where man finds it.
# Usage: installs_like_a_unix_tool.sh <zephyra> <source dir> <build dir>
set -euo pipefail
src=$2 build=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() {
    local root=$1
    [[ -x $root/bin/zephyra ]] || fail "no program in $root/bin"
    cmp -s "$src/doc/zephyra.1" "$root/share/man/man1/zephyra.1" || fail "no manual page in $root"
    "$root/bin/zephyra" --version | grep -q '^zephyra ' || fail "the installed program does not run"
    MANPATH="$root/share/man" man -w zephyra | grep -qxF "$root/share/man/man1/zephyra.1" ||
        fail "man does not find the page under $root"
}

cmake --install "$build" --prefix "$work/cmake" >/dev/null
check "$work/cmake"

make -s -C "$src" install BUILD="$build" PREFIX="$work/make" >/dev/null
check "$work/make"

make -s -C "$src" install BUILD="$build" PREFIX=/opt/zephyra DESTDIR="$work/stage" >/dev/null
check "$work/stage/opt/zephyra"
