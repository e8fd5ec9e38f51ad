# The keyboard is polled between any two printed rows, and with no key typed and no signal come the
# poll asks the system nothing: a print of 100,000 rows reads the file's 1,819 pages, many at a
# time, and little else (the system counts every read call of the program in /proc/PID/io).
source "$(dirname "$0")/support.bash" "$1"

head -c 1000000 /dev/zero >"$WORK/run/big.bin"
printf '#!/bin/bash\nexec %q --printer %q big.bin\n' "$ZEPHYRA" "$WORK/printed" >"$WORK/with-printer"
chmod +x "$WORK/with-printer"
ZEPHYRA="$WORK/with-printer"

reads() { sed -n 's/^syscr: //p' "/proc/$(cat "$WORK/pid")/io"; }

start_zephyra 80 25
wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE: 0"
tm send-keys -t zephyra Enter
wait_for_text "FILE = C:\\BIG.BIN"
open_print_prompt 999999 n
before=$(reads)
tm send-keys -t zephyra Enter
ready_gone() { ! shows "PLEASE READY"; }
eventually ready_gone || fail "the print did not end"
after=$(reads)

[[ $(tail -n 1 "$WORK/printed") == "  999,990   "*" 000 "$'\r' ]] ||
    fail "the print did not end with its last row: $(tail -c 80 "$WORK/printed" | od -c)"
# The pages, the Enter, and what the terminal and the clock bring while the print is under way.
((after - before < 5000)) || fail "$((after - before)) reads for 1,819 pages of 55 rows"

quit_from_viewer
