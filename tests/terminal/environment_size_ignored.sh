# LINES and COLUMNS in the environment never stand for the terminal's size: the program goes by
# the terminal itself, too small or large enough.
source "$(dirname "$0")/support.bash" "$1"

start_zephyra 80 25 COLUMNS=20 LINES=5
wait_for_text "F1 = View/Edit/Extract"
! shows "at least 80 x 25" || fail "the size notice is shown on an 80 x 25 terminal"
quit_from_menu
restart_terminal

start_zephyra 60 20 COLUMNS=80 LINES=25
wait_for_text "at least 80 x 25"
tm resize-window -t zephyra -x 80 -y 25
wait_for_text "F1 = View/Edit/Extract"
quit_from_menu
