# Under a file-size limit (ulimit -f), a write past it is answered as a full disk is: a byte typed
# there shows the viewer's disk message and is written by Enter once the limit is raised; an
# extract that reaches the limit shows the copy's disk message, and Esc ends it with the viewing
# still there and the target holding the whole blocks copied. The program ends only when asked to, with exit code 0.
source "$(dirname "$0")/support.bash" "$1"

head -c 10000 /dev/zero | tr '\0' 'a' >"$WORK/run/data.bin"
cat >"$WORK/limited" <<WRAP
#!/bin/bash
ulimit -S -f 8
exec "$ZEPHYRA" data.bin
WRAP
chmod +x "$WORK/limited"
ZEPHYRA="$WORK/limited"
byte_at() { od -An -c -j "$1" -N 1 "$WORK/run/data.bin" | tr -d ' '; }
byte_is() { [[ $(byte_at "$1") == "$2" ]]; }
running() { kill -0 "$(cat "$WORK/pid")" 2>/dev/null && [[ ! -s "$WORK/rc" ]]; }

start_zephyra 80 25
wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE: 0"
tm send-keys -t zephyra -l "9000"
tm send-keys -t zephyra Enter
wait_for_text "FILE = C:\\DATA.BIN"
tm send-keys -t zephyra F1
wait_for_text "DO YOU WISH TO BACKUP THE FILE BEFORE EDITING?"
tm send-keys -t zephyra n
wait_for_text "WARNING - EDIT IS ON"

# Position 9000 lies past the limit of 8,192 bytes.
tm send-keys -t zephyra Z
wait_for_text "DISK NOT READY - PLEASE CORRECT AND PRESS"
running || fail "the program ended on the write past the limit: exit code $(exit_code)"
[[ $(byte_at 9000) == a ]] || fail "the byte past the limit was written"
prlimit --pid "$(cat "$WORK/pid")" --fsize=unlimited:
tm send-keys -t zephyra Enter
eventually byte_is 9000 Z || fail "Enter did not write the byte once the limit was raised"
[[ $(stat -c %s "$WORK/run/data.bin") == 10000 ]] || fail "the file changed its length"

# An extract of the whole file stops at the limit.
prlimit --pid "$(cat "$WORK/pid")" --fsize=8192:
tm send-keys -t zephyra F9
wait_for_text "ENTER NAME OF EXTRACT FILE"
tm send-keys -t zephyra -l "out.bin"
tm send-keys -t zephyra Enter
wait_for_text "ENTER PATH OF EXTRACT FILE"
tm send-keys -t zephyra Enter
wait_for_text "E X T R A C T I O N"
tm send-keys -t zephyra Enter
wait_for_text "Enter Ending Byte Number"
tm send-keys -t zephyra -l "9999"
tm send-keys -t zephyra Enter
wait_for_text "DISK NOT READY OR IS WRITE PROTECTED"
running || fail "the program ended on the extract past the limit: exit code $(exit_code)"
# The bytes up to the limit that only part of a block reached are cut off again.
[[ $(stat -c %s "$WORK/run/OUT.BIN") == 8192 ]] || fail "OUT.BIN does not reach the limit"
tm send-keys -t zephyra Escape
eventually shows "WARNING - EDIT IS ON" || fail "the viewing is not back after Esc"
running || fail "the program ended after the extract: exit code $(exit_code)"
[[ $(stat -c %s "$WORK/run/OUT.BIN") == 8000 ]] ||
    fail "OUT.BIN holds $(stat -c %s "$WORK/run/OUT.BIN") bytes, not the 8,000 of two blocks"
head -c 8000 "$WORK/run/data.bin" | cmp -s - "$WORK/run/OUT.BIN" || fail "OUT.BIN is not the range"

tm send-keys -t zephyra End
wait_for_text "SURE YOU WISH TO QUIT (Y/N)?"
tm send-keys -t zephyra y
wait_for_text "F1 = View/Edit/Extract"
quit_from_menu
