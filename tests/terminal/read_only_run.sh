# The read-only run in a real terminal: edit mode (both answers to the backup question), an
# extract target and create meet their write-protection messages, find works, a read-only file
# opens without the attribute question, and nothing in the directory changes at all.
source "$(dirname "$0")/support.bash" "$1"

program=$ZEPHYRA
for ((i = 0; i < 100; i++)); do printf 'ZEPHYRA-%03d\n' "$i"; done >"$WORK/run/data.bin"
printf 'protected' >"$WORK/run/ro.bin"
chmod 444 "$WORK/run/ro.bin"
state() { (cd "$WORK/run" && find . -printf '%p %s %m %T@ %C@\n' | sort && md5sum data.bin ro.bin); }
before=$(state)
hides() { ! shows "$1"; }

start_with_file_argument --read-only data.bin
start_zephyra 80 25
wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE: 0"
tm send-keys -t zephyra Enter
wait_for_text "FILE = C:\\DATA.BIN"

for answer in y n; do
    tm send-keys -t zephyra F1
    wait_for_text "DO YOU WISH TO BACKUP THE FILE BEFORE EDITING? (Y/N)"
    tm send-keys -t zephyra "$answer"
    wait_for_text "DISK WRITE PROTECTED - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE"
    tm send-keys -t zephyra Escape
    eventually hides "DISK WRITE PROTECTED" || fail "$answer: the message did not close"
    hides "WARNING - EDIT IS ON" || fail "$answer: edit mode came on"
done

tm send-keys -t zephyra F9
wait_for_text "ENTER NAME OF EXTRACT FILE"
tm send-keys -t zephyra -l "out.bin"
tm send-keys -t zephyra Enter
wait_for_text "ENTER PATH OF EXTRACT FILE"
tm send-keys -t zephyra Enter
wait_for_text "DISK NOT READY OR DISK IS WRITE PROTECTED"
tm send-keys -t zephyra Escape
eventually hides "DISK NOT READY OR DISK IS WRITE PROTECTED" || fail "the extract message did not close"

tm send-keys -t zephyra F4
wait_for_text "ENTER STRING TO FIND & PRESS F1"
tm send-keys -t zephyra -l "A-042"
tm send-keys -t zephyra F1
wait_for_text "STRING FOUND AT -       510"
tm send-keys -t zephyra x
eventually hides "STRING FOUND AT" || fail "the found message did not close"

leave_viewer

tm send-keys -t zephyra F2
wait_for_text "ENTER NAME OF FILE TO CREATE"
tm send-keys -t zephyra -l "new.bin"
tm send-keys -t zephyra Enter
wait_for_text "ENTER PATH OF FILE TO CREATE"
tm send-keys -t zephyra Enter
wait_for_text "DISK WRITE PROTECTED - CORRECT AND PRESS ◄─┘ OR 'Esc' TO CANCEL"
tm send-keys -t zephyra Escape
wait_for_text "F1 = View/Edit/Extract"
quit_from_menu
restart_terminal

ZEPHYRA=$program
start_with_file_argument -R ro.bin
start_zephyra 80 25
wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE: 0"
hides "FILE IS READ ONLY" || fail "the attribute question was asked"
tm send-keys -t zephyra Enter
wait_for_text "FILE = C:\\RO.BIN"
[[ $(stat -c %a "$WORK/run/ro.bin") == 444 ]] || fail "the read-only file's mode changed"
leave_viewer
quit_from_menu

after=$(state)
[[ $before == "$after" ]] || fail "the directory changed: $(diff <(echo "$before") <(echo "$after"))"
