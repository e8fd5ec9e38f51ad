# A printer that takes its time is waited for, and the keyboard is still read: keys typed while
# the print waits on a FIFO whose reader holds off are dropped and bring no fault window, and once
# the reader reads, the whole print arrives. Esc during such a wait ends the print at once.
source "$(dirname "$0")/support.bash" "$1"

# 2,000 rows: more than a FIFO holds.
head -c 20000 /dev/zero | tr '\0' 'Z' >"$WORK/run/big.bin"
printf '#!/bin/bash\nexec %q --printer %q big.bin\n' "$ZEPHYRA" "$WORK/printer" >"$WORK/with-printer"
chmod +x "$WORK/with-printer"
ZEPHYRA="$WORK/with-printer"

# A reader of the FIFO that reads nothing until told to.
start_reader() {
    rm -f "$WORK/printer" "$WORK/read" "$WORK/printed"
    mkfifo "$WORK/printer"
    (
        exec 3<"$WORK/printer"
        while [[ -d "$WORK" && ! -e "$WORK/read" ]]; do sleep 0.05; done
        cat <&3 >"$WORK/printed.tmp"
        mv "$WORK/printed.tmp" "$WORK/printed"
    ) &
}
# Full: a FIFO takes sixteen writes of a page (some 3,100 bytes here) and no more.
fifo_full() { [[ $(fifo_held "$WORK/printer") -ge 48000 ]]; }
ready_gone() { ! shows "PLEASE READY"; }

# Starts the program and the print, and waits until the print waits on the full FIFO.
print_into_full_fifo() {
    start_reader
    start_print_of_big_bin 19999
    eventually fifo_full || fail "the print never filled the FIFO: $(fifo_held "$WORK/printer")"
}

print_into_full_fifo
for key in x Enter; do
    tm send-keys -t zephyra $key
    eventually keys_all_read || fail "$key typed during the wait was not read"
    ! shows "PRINTER NOT READY" || fail "$key typed during the wait ended it"
    shows "PLEASE READY YOUR PRINTER" || fail "the print prompt went away after $key"
done
touch "$WORK/read"
eventually ready_gone || fail "the print did not end"
eventually test -e "$WORK/printed" || fail "the printer's reader did not finish"
rows=$(grep -c "   \(090 \)\{10\}"$'\r'"$" "$WORK/printed" || true)
[[ $rows == 2000 ]] || fail "$rows rows of 2,000 arrived"
! shows "PRINTER NOT READY" || fail "the fault window showed"
quit_from_viewer

# Esc ends the wait and the print well before the printer would count as not ready.
restart_terminal
print_into_full_fifo
tm send-keys -t zephyra Escape
ended=no
for ((i = 0; i < 40; i++)); do
    if ready_gone; then ended=yes; break; fi
    sleep 0.05
done
[[ $ended == yes ]] || fail "Esc did not end the print within 2 s"
! shows "PRINTER NOT READY" || fail "the fault window showed"
touch "$WORK/read"
quit_from_viewer
