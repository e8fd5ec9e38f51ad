# SIGTERM ends the program at once during a print, whatever the printer does: while the print waits
# on a FIFO that nobody reads, and while a job command that does not end holds the job. Each time
# the exit code is 143, the terminal is given back as it was, and the job command is stopped.
source "$(dirname "$0")/support.bash" "$1"

head -c 20000 /dev/zero | tr '\0' 'Z' >"$WORK/run/big.bin"
mkfifo "$WORK/printer"
# A reader that holds the FIFO open and reads nothing, until the test ends.
(
    exec 3<"$WORK/printer"
    while [[ -d "$WORK" ]]; do sleep 0.05; done
) &

with_printer() {
    printf '#!/bin/bash\nexec %q --printer %q big.bin\n' "$1" "$2" >"$WORK/with-printer"
    chmod +x "$WORK/with-printer"
    ZEPHYRA="$WORK/with-printer"
}
# Full: a FIFO takes sixteen writes of a page (some 3,100 bytes here) and no more.
fifo_full() { [[ $(fifo_held "$WORK/printer") -ge 48000 ]]; }

# SIGTERM, then the program is gone within a second (a wait on the printer lasts up to 5 s), with
# exit code 143 and the terminal restored.
end_with_sigterm() {
    kill -TERM "$(cat "$WORK/pid")"
    local i
    for ((i = 0; i < 20; i++)); do
        [[ -s "$WORK/rc" ]] && break
        sleep 0.05
    done
    [[ -s "$WORK/rc" ]] || fail "$1: the program did not end within a second of SIGTERM"
    [[ $(exit_code) == 143 ]] || fail "$1: exit code $(exit_code), not 143"
    expect_terminal_restored
}

zephyra=$ZEPHYRA
with_printer "$zephyra" "$WORK/printer"
start_print_of_big_bin 19999
eventually fifo_full || fail "the print never filled the FIFO"
end_with_sigterm "a FIFO nobody reads"

restart_terminal
with_printer "$zephyra" "|echo \$\$ >'$WORK/job'; cat >/dev/null; exec sleep 600"
start_print_of_big_bin 19999
eventually test -s "$WORK/job" || fail "the job command did not start"
end_with_sigterm "a job command that does not end"
job=$(cat "$WORK/job")
gone() { ! kill -0 "$job" 2>/dev/null; }
eventually gone || fail "the job command still runs"
