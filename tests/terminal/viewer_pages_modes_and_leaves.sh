# A file named on the command line in a real terminal: the start prompt, the first page, PgDn,
# the switch to HEX, End and Y back to the menu, then Esc and Y out of the program.
source "$(dirname "$0")/support.bash" "$1"

for ((i = 0; i < 100; i++)); do printf 'ZEPHYRA-%03d\n' "$i"; done >"$WORK/run/data.bin"
start_with_file_argument data.bin

start_zephyra 80 25
wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE: 0"
shows "LAST BYTE IS     1,199" || fail "no last byte in the start prompt"
tm send-keys -t zephyra Enter
wait_for_text "FILE = C:\\DATA.BIN"
row 10 | grep -qF "│        0│090│069│080│072│089│082│065│045│048│048│" ||
    fail "the first page does not start with ZEPHYRA-00"

tm send-keys -t zephyra NPage
row_10_has() { row 10 | grep -qF -- "$1"; }
eventually row_10_has "│       50│" || fail "PgDn did not show the page at 50"
row 10 | grep -qF "│       50│080│072│089│082│065│045│048│048│052│010│" || fail "the page at 50 shows the wrong bytes"

tm send-keys -t zephyra F8
wait_for_text "MODE=HEX"
row 10 | grep -qF "│    30│5A│45│50│48│59│52│41│2D│30│30│34│0A│5A│45│50│48│" ||
    fail "HEX mode does not show the page at 48"

tm send-keys -t zephyra End
wait_for_text "SURE YOU WISH TO QUIT (Y/N)?"
tm send-keys -t zephyra y
wait_for_text "F1 = View/Edit/Extract"
row 23 | grep -qF "MODE=HEX" || fail "the menu is not over the HEX frame"
! row 10 | grep -qF "5A" || fail "bytes are left under the menu"

quit_from_menu
