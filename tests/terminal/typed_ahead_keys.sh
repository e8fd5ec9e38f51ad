# Keys typed while the program starts, before it has the keyboard in its raw mode, arrive as the
# keys that were pressed: the cooked terminal turned Enter into LF, which is still Enter here.
source "$(dirname "$0")/support.bash" "$1"

for ((i = 0; i < 100; i++)); do printf 'ZEPHYRA-%03d\n' "$i"; done >"$WORK/run/data.bin"
start_with_file_argument data.bin

TYPE_AHEAD="Enter NPage" start_zephyra 80 25
row_10_has() { row 10 | grep -qF -- "$1"; }
eventually row_10_has "│       50│080│072│089│082│065│045│048│048│052│010│" ||
    fail "Enter and PgDn typed ahead did not show the page at 50"

tm send-keys -t zephyra End
wait_for_text "SURE YOU WISH TO QUIT (Y/N)?"
tm send-keys -t zephyra y
wait_for_text "F1 = View/Edit/Extract"
quit_from_menu
