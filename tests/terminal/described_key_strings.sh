# A terminal whose description gives its own strings for the keys: F1 sent as that string opens
# the path prompt, and a lone Esc still asks to quit at once.
source "$(dirname "$0")/support.bash" "$1"

mkdir -p "$WORK/terminfo"
infocmp -x tmux-256color | sed -e 's/kf1=[^,]*,/kf1=\\Ez,/' -e '1,2s/^tmux-256color|/zephyra-keys|/' \
    >"$WORK/zephyra-keys.src"
tic -x -o "$WORK/terminfo" "$WORK/zephyra-keys.src" 2>/dev/null

start_zephyra 80 25 TERMINFO="$WORK/terminfo" TERM=zephyra-keys
wait_for_text "F1 = View/Edit/Extract"
tm send-keys -t zephyra -H 1b 7a
wait_for_text "ENTER PATH & NAME OF FILE TO LOAD"
tm send-keys -t zephyra Escape
eventually bash -c "! tmux -L '$SOCKET' capture-pane -p -t zephyra | grep -qF 'ENTER PATH'" ||
    fail "Esc did not close the path prompt"
quit_from_menu
