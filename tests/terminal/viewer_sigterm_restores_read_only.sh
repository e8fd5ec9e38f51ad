# SIGTERM while a read-only file is viewed (its attribute cleared for the viewing): the program
# ends with 143, the terminal is given back and the file is read-only again.
source "$(dirname "$0")/support.bash" "$1"

printf 'protected bytes' >"$WORK/run/data.bin"
chmod 444 "$WORK/run/data.bin"
start_with_file_argument data.bin

view_with_attribute_cleared

kill -TERM "$(cat "$WORK/pid")"
wait_for_exit
[[ $(exit_code) == 143 ]] || fail "exit code $(exit_code), not 143"
expect_terminal_restored
[[ $(stat -c %a "$WORK/run/data.bin") == 444 ]] ||
    fail "the file was left with mode $(stat -c %a "$WORK/run/data.bin")"
