# SIGTERM while a read-only file is viewed (its attribute cleared for the viewing): the program
# ends with 143, the terminal is given back and the file is read-only again.
source "$(dirname "$0")/support.bash" "$1"

printf 'protected bytes' >"$WORK/run/data.bin"
chmod 444 "$WORK/run/data.bin"
start_with_file_argument data.bin

start_zephyra 80 25
wait_for_text "FILE IS READ ONLY - OK TO CHANGE ATTRIBUTE (Y/N)?"
tm send-keys -t zephyra y
wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE: 0"
tm send-keys -t zephyra Enter
wait_for_text "FILE = C:\\DATA.BIN"
[[ -w "$WORK/run/data.bin" ]] || fail "the attribute was not cleared for the viewing"

kill -TERM "$(cat "$WORK/pid")"
wait_for_exit
[[ $(exit_code) == 143 ]] || fail "exit code $(exit_code), not 143"
expect_terminal_restored
[[ $(stat -c %a "$WORK/run/data.bin") == 444 ]] ||
    fail "the file was left with mode $(stat -c %a "$WORK/run/data.bin")"
