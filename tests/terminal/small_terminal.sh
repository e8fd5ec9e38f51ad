# A terminal below 80 x 25 shows a notice; keys typed meanwhile act on nothing the user can see
# and are dropped, and after the resize the whole screen comes back.
source "$(dirname "$0")/support.bash" "$1"

start_zephyra 60 20
wait_for_text "at least 80 x 25"
tm send-keys -t zephyra F1 a
eventually keys_all_read || fail "the keys typed at the notice were never read"
tm resize-window -t zephyra -x 80 -y 25
wait_for_text "F1 = View/Edit/Extract"
row 2 | grep -qF "T O R V A N E  -  Z E P H Y R A" || fail "no title after the resize"
row 25 | grep -qF "End=Quit" || fail "no help line after the resize"
! shows "at least 80 x 25" || fail "the notice is still shown"

# Had F1 been kept, this Esc would only close the path prompt it opened.
tm send-keys -t zephyra Escape
wait_for_text "SURE YOU WISH TO QUIT (Y/N)?"
! shows "ENTER PATH" || fail "F1 typed at the notice opened the path prompt"
tm send-keys -t zephyra n
eventually bash -c "! tmux -L '$SOCKET' capture-pane -p -t zephyra | grep -qF 'SURE YOU WISH'" ||
    fail "the quit window did not close"
quit_from_menu Y
