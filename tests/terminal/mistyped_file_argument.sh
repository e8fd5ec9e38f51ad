# A FILE argument that names no file, in a real terminal: a missing name or a directory gets the
# load's own message, with the name in the path field to put right; a name whose directory does
# not exist ends the program with one line on standard error before the screen is taken.
source "$(dirname "$0")/support.bash" "$1"

program=$ZEPHYRA
mkdir "$WORK/run/subdir"
printf 'ZEPHYRA' >"$WORK/run/data.bin"

for argument in ./typo.bin subdir; do
    ZEPHYRA=$program
    start_with_file_argument "$argument"
    start_zephyra 80 25
    wait_for_text "FILE DOES NOT EXIST - PRESS ◄─┘ TO"
    shows "REENTER PATH OR 'Esc' TO CANCEL LOAD" || fail "$argument: the message has no second line"
    tm send-keys -t zephyra Enter
    expected="C:\\$(tr a-z A-Z <<<"${argument#./}")"
    wait_for_text "$expected"
    ! shows "FILE DOES NOT EXIST" || fail "$argument: the message is still shown"
    # Put right in the field, the name loads.
    for ((i = 0; i < ${#expected}; i++)); do tm send-keys -t zephyra BSpace; done
    tm send-keys -t zephyra 'C:\DATA.BIN' Enter
    wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE: 0"
    tm send-keys -t zephyra Escape Escape
    wait_for_text "F1 = View/Edit/Extract"
    quit_from_menu
    restart_terminal
done

ZEPHYRA=$program
start_with_file_argument nodir/typo.bin
start_zephyra 80 25
wait_for_exit
[[ $(exit_code) == 2 ]] || fail "a file in a missing directory: exit code $(exit_code), not 2"
shows "zephyra: 'nodir/typo.bin': No such file or directory" || fail "no line names the file"
expect_terminal_restored
