# Esc typed while a long print is under way ends it after the next row, without waiting to see
# whether a key sequence follows the ESC: the print goes to a FIFO whose reader holds off until
# the Esc is on its way, so the program is still printing when it comes. What went out ends in a
# whole row.
source "$(dirname "$0")/support.bash" "$1"

head -c 2000000 /dev/zero | tr '\0' 'Z' >"$WORK/run/big.bin"
mkfifo "$WORK/printer"
(
    exec 3<"$WORK/printer"
    for ((i = 0; i < 200; i++)); do [[ -e "$WORK/read" ]] && break; sleep 0.05; done
    cat <&3 >"$WORK/printed.tmp"
    mv "$WORK/printed.tmp" "$WORK/printed"
) &
printf '#!/bin/bash\nexec %q --printer %q big.bin\n' "$ZEPHYRA" "$WORK/printer" >"$WORK/with-printer"
chmod +x "$WORK/with-printer"
ZEPHYRA="$WORK/with-printer"

start_print_of_big_bin 1999999
tm send-keys -t zephyra Escape
touch "$WORK/read"
ready_gone() { ! shows "PLEASE READY"; }
eventually ready_gone || fail "the print did not end"
eventually test -e "$WORK/printed" || fail "the printer's reader did not finish"

size=$(stat -c %s "$WORK/printed")
# What the FIFO held (64 KiB), the rest of the page under way and one row of the next.
(( size > 0 && size < 80000 )) || fail "$size bytes went out; the whole print is 10,800,000"
[[ $(tail -c 2 "$WORK/printed" | od -An -c | tr -d ' ') == '\r\n' ]] || fail "no line end at the end"
[[ $(tail -n 1 "$WORK/printed") =~ ^\ *[0-9,]+\ \ \ (090\ ){9}090\ $'\r'$ ]] ||
    fail "the last line is not a whole row: $(tail -c 60 "$WORK/printed" | od -c)"

quit_from_viewer
