# A terminal below 80 x 25 shows a notice; keys typed meanwhile are kept, and after the resize
# the whole screen comes back.
source "$(dirname "$0")/support.bash" "$1"

start_zephyra 60 20
wait_for_text "at least 80 x 25"
tm send-keys -t zephyra Escape
tm resize-window -t zephyra -x 80 -y 25
wait_for_text "SURE YOU WISH TO QUIT (Y/N)?"
row 2 | grep -qF "T O R V A N E  -  Z E P H Y R A" || fail "no title after the resize"
row 25 | grep -qF "End=Quit" || fail "no help line after the resize"
! shows "at least 80 x 25" || fail "the notice is still shown"

tm send-keys -t zephyra n
eventually bash -c "! tmux -L '$SOCKET' capture-pane -p -t zephyra | grep -qF 'SURE YOU WISH'" ||
    fail "the quit window did not close"
quit_from_menu Y
