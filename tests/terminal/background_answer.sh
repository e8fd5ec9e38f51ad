# The terminal's answers to the start-up questions are read as answers, never as keys. On a
# terminal that reports a light background the black areas stay explicit black; on one that
# reports black, everything drawn after the answer has the terminal's own background. Either way
# every cell shows the same character in the same colours.
source "$(dirname "$0")/support.bash" "$1"

row_12_styled() { tm capture-pane -p -e -t zephyra | sed -n 12p; }
explicit_black() { row_12_styled | grep -qF $'\e[40m'; }
own_black() { ! explicit_black; }

# Opens and closes the path prompt, then has the whole screen drawn again by a resize, well
# after the answers came.
start_and_redraw() {
    start_zephyra 80 25
    wait_for_text "F1 = View/Edit/Extract"
    ! shows "ENTER PATH" || fail "the answers were read as keys"
    tm send-keys -t zephyra F1
    wait_for_text "ENTER PATH & NAME OF FILE TO LOAD"
    tm send-keys -t zephyra Escape
    eventually bash -c "! tmux -L '$SOCKET' capture-pane -p -t zephyra | grep -qF 'ENTER PATH'" ||
        fail "Esc did not close the path prompt"
    tm resize-window -t zephyra -x 81 -y 25
}

cp "$WORK/tmux.conf" "$WORK/tmux.base"
echo "set -g window-style bg=colour231" >>"$WORK/tmux.conf"
start_and_redraw
eventually explicit_black || fail "black is not explicit on a light terminal: $(row_12_styled | cat -v)"
cell_colours >"$WORK/light"
quit_from_menu

tm kill-server
rm -f "$WORK/go" "$WORK/rc"
cp "$WORK/tmux.base" "$WORK/tmux.conf"
echo "set -g window-style bg=black" >>"$WORK/tmux.conf"
start_and_redraw
eventually own_black || fail "black is explicit on a black terminal: $(row_12_styled | cat -v)"
cell_colours >"$WORK/dark"
# The clock may have moved on between the two runs.
diff <(sed 1,3d "$WORK/light") <(sed 1,3d "$WORK/dark") >&2 ||
    fail "the screen shows other colours on a black terminal"
quit_from_menu
