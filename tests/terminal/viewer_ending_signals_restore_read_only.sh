# Every signal that would end the program, sent while a read-only file is viewed with its
# attribute cleared, ends it as SIGTERM does: exit code 128 + the signal, the terminal given
# back, the file read-only again.
source "$(dirname "$0")/support.bash" "$1"

printf 'protected bytes' >"$WORK/run/data.bin"
start_with_file_argument data.bin

for signal in INT QUIT USR1 USR2 PIPE ALRM HUP VTALRM XCPU RTMIN; do
    view_with_attribute_cleared "SIG$signal"

    kill "-$signal" "$(cat "$WORK/pid")"
    wait_for_exit
    expected=$((128 + $(kill -l "$signal")))
    [[ $(exit_code) == "$expected" ]] || fail "SIG$signal: exit code $(exit_code), not $expected"
    expect_terminal_restored
    [[ $(stat -c %a "$WORK/run/data.bin") == 444 ]] ||
        fail "SIG$signal: the file was left with mode $(stat -c %a "$WORK/run/data.bin")"
    restart_terminal
done
