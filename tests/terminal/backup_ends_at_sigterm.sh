# SIGTERM while the backup copy runs (a copy that reads no key): the program ends without waiting
# for the copy, with 143 and the terminal given back, and the copy, never named, leaves nothing
# beside the file: no DATA.KVB, and the earlier one as it was.
source "$(dirname "$0")/support.bash" "$1"

# Every byte of it data, so that the copy runs long after the backup has begun.
size=$((256 << 20))
head -c "$size" /dev/zero >"$WORK/run/data.bin"
printf 'earlier backup' >"$WORK/run/DATA.KVB"
start_with_file_argument data.bin

start_zephyra 80 25
wait_for_text "9,999,999 CAN BE SHOWN AND EDITED"
tm send-keys -t zephyra Enter
wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE: 0"
tm send-keys -t zephyra Enter
wait_for_text "FILE = C:\\DATA.BIN"
tm send-keys -t zephyra F1
wait_for_text "DO YOU WISH TO BACKUP THE FILE BEFORE EDITING? (Y/N)"
pid=$(cat "$WORK/pid")
tm send-keys -t zephyra y

# The copy is under way while the program holds a file of the run directory other than the one
# it views.
copying() {
    local fd target
    for fd in /proc/"$pid"/fd/*; do
        target=$(readlink "$fd" 2>/dev/null) || continue
        [[ $target == "$WORK/run/"* && $target != "$WORK/run/data.bin" ]] && return 0
    done
    return 1
}
eventually copying || fail "the copy never began"
# Held still while the signal is sent, so that the copy cannot end first.
kill -STOP "$pid"
copying || fail "the copy ended before the signal could be sent: data.bin is too small"
kill -TERM "$pid"
kill -CONT "$pid"
wait_for_exit
[[ $(exit_code) == 143 ]] || fail "exit code $(exit_code), not 143"
expect_terminal_restored
[[ $(ls -A "$WORK/run") == $'DATA.KVB\ndata.bin' ]] || fail "the directory holds: $(ls -A "$WORK/run")"
cmp -s "$WORK/run/DATA.KVB" <(printf 'earlier backup') || fail "the earlier backup was changed"
[[ $(stat -c %s "$WORK/run/data.bin") == "$size" ]] || fail "data.bin was changed"
