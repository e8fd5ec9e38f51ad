# Printing with no --printer goes to lp on PATH. A stand-in lp fails its first job: the printer
# fault window shows, Enter sends the job again, and the second job holds the whole print, with the
# file's bytes from 127 up in the character column as UTF-8 text and the file name in the header as
# it is, shell characters and all. The job is titled with the name, an argument of its own.
source "$(dirname "$0")/support.bash" "$1"

mkdir -p "$WORK/bin"
cat >"$WORK/bin/lp" <<LP
#!/bin/sh
if [ ! -e "$WORK/lp.tried" ]; then touch "$WORK/lp.tried"; cat >/dev/null; exit 1; fi
for a in "\$@"; do printf '%s\n' "\$a"; done >"$WORK/args"
cat >"$WORK/printed"
LP
chmod +x "$WORK/bin/lp"

name="\$(ID)&'.X"
printf 'H\220LL\177 W\260R\377D\n' >"$WORK/run/$name"
printf '#!/bin/bash\nexec %q %q\n' "$ZEPHYRA" "$name" >"$WORK/with-name"
chmod +x "$WORK/with-name"
ZEPHYRA="$WORK/with-name"

start_zephyra 80 25 "PATH=$WORK/bin:$PATH"
wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE: 0"
tm send-keys -t zephyra Enter
wait_for_text "FILE = C:\\$name"
open_print_prompt 11 y
tm send-keys -t zephyra Enter
wait_for_text "PRINTER NOT READY - PRESS ◄─┘ WHEN CORRECTED OR 'Esc' TO CANCEL"
[[ ! -e $WORK/printed ]] || fail "the failed job printed"
tm send-keys -t zephyra Enter
printed() { [[ -s $WORK/printed ]] && ! shows "PLEASE READY"; }
eventually printed || fail "the job sent again did not print"

{
    printf 'FILE = C:\\%s\r\nMODE = ASCII\r\n \r\n' "$name"
    printf '   BYTE #    0   1   2   3   4   5   6   7   8   9     0123456789\r\n'
    printf -- '-%.0s' {1..66}
    printf '\r\n \r\n'
    printf '        0   072 144 076 076 127 032 087 176 082 255   *HÉLL⌂ W░R *\r\n'
    printf '       10   068 010%32s   *D         *\r\n' ''
} >"$WORK/expected"
cmp "$WORK/expected" "$WORK/printed" || fail "printed: $(od -c "$WORK/printed" | head -20)"
printf -- '-t\nC:\\%s\n' "$name" >"$WORK/expected-args"
cmp "$WORK/expected-args" "$WORK/args" || fail "lp's arguments: $(cat "$WORK/args")"

quit_from_viewer
