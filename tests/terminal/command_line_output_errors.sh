# The command line's answers outside the terminal: text that cannot be written is an error, and
# an error line never echoes a huge argument whole.
source "$(dirname "$0")/support.bash" "$1"

for option in --help --version; do
    rc=0
    "$ZEPHYRA" "$option" >/dev/full 2>"$WORK/stderr" || rc=$?
    [[ $rc == 1 ]] || fail "$option into a full disk: exit code $rc, not 1"
    grep -q "^zephyra: cannot write" "$WORK/stderr" || fail "$option: no message: $(cat "$WORK/stderr")"
    "$ZEPHYRA" "$option" >"$WORK/stdout" || fail "$option: exit code $?"
    [[ -s "$WORK/stdout" ]] || fail "$option wrote nothing"
done

huge=$(head -c 100000 /dev/zero | tr '\0' x)
rc=0
"$ZEPHYRA" "--$huge" </dev/null >/dev/null 2>"$WORK/stderr" || rc=$?
[[ $rc == 2 ]] || fail "a huge option: exit code $rc, not 2"
(($(wc -c <"$WORK/stderr") < 200)) || fail "a huge option is echoed with $(wc -c <"$WORK/stderr") bytes"
