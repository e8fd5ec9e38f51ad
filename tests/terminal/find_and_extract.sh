# A string found with F4 in a real terminal, then two ranges extracted with F9 into a new file,
# whose bytes are checked; then out of the viewer and the program.
source "$(dirname "$0")/support.bash" "$1"

for ((i = 0; i < 100; i++)); do printf 'ZEPHYRA-%03d\n' "$i"; done >"$WORK/run/data.bin"
start_with_file_argument data.bin
hides() { ! shows "$1"; }

start_zephyra 80 25
wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE: 0"
tm send-keys -t zephyra Enter
wait_for_text "FILE = C:\\DATA.BIN"

tm send-keys -t zephyra F4
wait_for_text "ENTER STRING TO FIND & PRESS F1"
tm send-keys -t zephyra -l "A-042"
tm send-keys -t zephyra F1
wait_for_text "STRING FOUND AT -       510"
row 10 | grep -qF "│      510│065│045│048│052│050│010│090│069│080│072│" ||
    fail "the match's row is not the first row"
tm send-keys -t zephyra x
eventually hides "STRING FOUND AT" ||
    fail "the found message did not close"

tm send-keys -t zephyra F9
wait_for_text "ENTER NAME OF EXTRACT FILE"
tm send-keys -t zephyra -l "out.bin"
tm send-keys -t zephyra Enter
wait_for_text "ENTER PATH OF EXTRACT FILE"
tm send-keys -t zephyra Enter
wait_for_text "E X T R A C T I O N"
tm send-keys -t zephyra -l "510"
tm send-keys -t zephyra Enter
wait_for_text "Enter Ending Byte Number"
tm send-keys -t zephyra -l "520"
tm send-keys -t zephyra Enter
wait_for_text "PROCESS COMPLETE - CONTINUE EXTRACTION (Y/N)?"
tm send-keys -t zephyra y
eventually shows "Bytes Extracted Thus Far:        11" || fail "the total is not shown"
tm send-keys -t zephyra Enter
wait_for_text "Enter Ending Byte Number"
tm send-keys -t zephyra -l "6"
tm send-keys -t zephyra Enter
wait_for_text "PROCESS COMPLETE - CONTINUE EXTRACTION (Y/N)?"
tm send-keys -t zephyra n
eventually hides "E X T R A C T" ||
    fail "the extraction window did not close"

printf 'A-042\nZEPHYZEPHYRA' | cmp -s - "$WORK/run/OUT.BIN" ||
    fail "the target holds $(od -c "$WORK/run/OUT.BIN" | head -3)"

tm send-keys -t zephyra End
wait_for_text "SURE YOU WISH TO QUIT (Y/N)?"
tm send-keys -t zephyra y
wait_for_text "F1 = View/Edit/Extract"
quit_from_menu
