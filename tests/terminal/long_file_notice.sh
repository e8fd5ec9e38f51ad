# A file longer than the viewer handles, named on the command line in a real terminal: the notice
# comes before the start prompt, and its end mark stands after byte 9,999,998.
source "$(dirname "$0")/support.bash" "$1"

printf 'ZEPHYRA' >"$WORK/run/big.bin"
truncate -s 12000000 "$WORK/run/big.bin"
start_with_file_argument big.bin

start_zephyra 80 25
wait_for_text "FILE IS LONGER THAN 9,999,999 BYTES - ONLY ITS FIRST"
shows "9,999,999 CAN BE SHOWN AND EDITED" || fail "the notice's second line is missing"
shows "PRESS ◄─┘ TO CONTINUE" || fail "the notice does not say how to go on"
! shows "ENTER STARTING BYTE POSITION" || fail "the start prompt came before the notice"
tm send-keys -t zephyra Enter
wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE: 0"
shows "LAST BYTE IS 9,999,998" || fail "the start prompt does not give the capped last byte"
! shows "FILE IS LONGER THAN" || fail "the notice is still shown"
tm send-keys -t zephyra BSpace 9999990 Enter
wait_for_text "FILE = C:\\BIG.BIN"
row_has_end() { screen_text | grep -F "9,999,990" | grep -qF "EOF"; }
eventually row_has_end || fail "no end mark after byte 9,999,998"

leave_viewer
quit_from_menu
