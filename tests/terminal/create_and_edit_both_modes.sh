# F2 in a real terminal: a new file named NEW.BIN in C:\, bytes typed in ASCII (byte 255 as the
# no-break space) and in HEX mode, each one in the file on the disk while the program still runs,
# then End and Y, Esc and Y.
source "$(dirname "$0")/support.bash" "$1"

start_zephyra 80 25
wait_for_text "F1 = View/Edit/Extract"
tm send-keys -t zephyra F2
wait_for_text "ENTER NAME OF FILE TO CREATE AND PRESS"
tm send-keys -t zephyra new.bin Enter
wait_for_text "ENTER PATH OF FILE TO CREATE AND PRESS"
tm send-keys -t zephyra Enter
wait_for_text "WARNING - EDIT IS ON, UPDATES MADE DIRECTLY TO FILE"
shows "FILE = C:\\NEW.BIN" || fail "no file line for the new file"
[[ -f "$WORK/run/NEW.BIN" && ! -s "$WORK/run/NEW.BIN" ]] || fail "NEW.BIN was not created empty"

file_is() { [[ $(od -An -tx1 "$WORK/run/NEW.BIN" | tr -d ' \n') == "$1" ]]; }

# The no-break space is the character of byte 255.
tm send-keys -t zephyra A Right B Right C Right
tm send-keys -t zephyra -l $'\u00a0'
eventually file_is 414243ff || fail "ASCII bytes not in the file: $(od -An -tx1 "$WORK/run/NEW.BIN")"
row 10 | grep -qF "│        0│065│066│067│255│EOF│" || fail "the grid does not show the typed bytes"

tm send-keys -t zephyra F8
wait_for_text "MODE=HEX"
tm send-keys -t zephyra 7 a Right Right Right 0 A
eventually file_is 7a42430a || fail "HEX bytes not in the file: $(od -An -tx1 "$WORK/run/NEW.BIN")"
row 10 | grep -qF "│    00│7A│42│43│0A│--│" || fail "the grid does not show the HEX bytes"

tm send-keys -t zephyra End
wait_for_text "SURE YOU WISH TO QUIT (Y/N)?"
tm send-keys -t zephyra y
wait_for_text "F1 = View/Edit/Extract"
quit_from_menu
file_is 7a42430a || fail "the file changed after leaving"
