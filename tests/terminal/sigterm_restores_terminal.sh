# SIGTERM at the main menu ends the program with 143 and gives the terminal back as it was.
source "$(dirname "$0")/support.bash" "$1"

start_zephyra 80 25
wait_for_text "F1 = View/Edit/Extract"
kill -TERM "$(cat "$WORK/pid")"
wait_for_exit
[[ $(exit_code) == 143 ]] || fail "exit code $(exit_code), not 143"
expect_terminal_restored
