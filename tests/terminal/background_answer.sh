# The terminal's answers to the start-up questions are read as answers, never as keys. On a
# terminal that reports a light background the black areas stay explicit black; on one that
# reports black they are the terminal's own background.
source "$(dirname "$0")/support.bash" "$1"

# Opens the path prompt, drawn after the answers were read, and prints its second row styled.
path_prompt_row() {
    start_zephyra 80 25
    wait_for_text "F1 = View/Edit/Extract"
    ! shows "ENTER PATH" || fail "the answers were read as keys"
    tm send-keys -t zephyra F1
    wait_for_text "ENTER PATH & NAME OF FILE TO LOAD"
    tm capture-pane -p -e -t zephyra | sed -n 12p >"$WORK/row"
    tm send-keys -t zephyra Escape
    eventually bash -c "! tmux -L '$SOCKET' capture-pane -p -t zephyra | grep -qF 'ENTER PATH'" ||
        fail "Esc did not close the path prompt"
    quit_from_menu
}

cp "$WORK/tmux.conf" "$WORK/tmux.base"
echo "set -g window-style bg=colour231" >>"$WORK/tmux.conf"
path_prompt_row
grep -qF $'\e[40m' "$WORK/row" || fail "black is not explicit on a light terminal: $(cat -v "$WORK/row")"

tm kill-server
rm -f "$WORK/go" "$WORK/rc"
cp "$WORK/tmux.base" "$WORK/tmux.conf"
echo "set -g window-style bg=black" >>"$WORK/tmux.conf"
path_prompt_row
! grep -qF $'\e[40m' "$WORK/row" || fail "black is explicit on a black terminal: $(cat -v "$WORK/row")"
