# What goes to the terminal is what the user can see: the window shown while a search runs
# reaches the terminal before the search, however short it is, and the cleared screen just
# before the program leaves the alternate screen is never sent.
source "$(dirname "$0")/support.bash" "$1"

for ((i = 0; i < 100; i++)); do printf 'ZEPHYRA-%03d\n' "$i"; done >"$WORK/run/data.bin"
start_with_file_argument data.bin
sent() { wc -c <"$WORK/out"; }

start_zephyra 80 25
wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE: 0"
: >"$WORK/out"
tm pipe-pane -t zephyra -o "cat >>'$WORK/out'"
tm send-keys -t zephyra Enter
wait_for_text "FILE = C:\\DATA.BIN"

tm send-keys -t zephyra F4
wait_for_text "ENTER STRING TO FIND & PRESS F1"
tm send-keys -t zephyra -l "NOSUCH"
tm send-keys -t zephyra F1
wait_for_text "STRING NOT FOUND - PRESS ANY KEY TO CONTINUE"
grep -qF "SEARCHING - PLEASE WAIT" "$WORK/out" || fail "the search window never reached the terminal"
tm send-keys -t zephyra x
eventually bash -c "! tmux -L '$SOCKET' capture-pane -p -t zephyra | grep -qF 'STRING NOT FOUND'" ||
    fail "the not-found message did not close"

tm send-keys -t zephyra End
wait_for_text "SURE YOU WISH TO QUIT (Y/N)?"
tm send-keys -t zephyra y
wait_for_text "F1 = View/Edit/Extract"
tm send-keys -t zephyra Escape
wait_for_text "SURE YOU WISH TO QUIT (Y/N)?"
before=$(sent)
tm send-keys -t zephyra y
wait_for_exit
[[ $(exit_code) == 0 ]] || fail "exit code $(exit_code), not 0"
eventually grep -qF AFTER-ZEPHYRA "$WORK/out" || fail "the shell's output never arrived"
# Leaving the alternate screen and the shell's line, against some 1,500 bytes for a cleared screen.
after=$(($(sent) - before))
((after < 200)) || fail "$after bytes were sent after the last key"
expect_terminal_restored
