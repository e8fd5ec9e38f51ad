# Text that another program writes to the terminal is replaced by the screen at Ctrl-L: at the main
# menu, in the viewer with edit mode off and at a Y/N question, each left as it was. A stop the
# program cannot see (SIGSTOP) followed by SIGCONT draws the screen afresh too.
source "$(dirname "$0")/support.bash" "$1"

for ((i = 0; i < 100; i++)); do printf 'ZEPHYRA-%03d\n' "$i"; done >"$WORK/run/data.bin"
start_with_file_argument data.bin

# The screen without the clock's row, which changes by itself.
screen_without_clock() { screen_text | sed 2d; }
scribble() {
    printf '\033[5;3H\033[7mWRITTEN-FROM-OUTSIDE\033[m\033[20;60HMORE-FROM-OUTSIDE' \
        >"$(tm display -p -t zephyra '#{pane_tty}')"
    wait_for_text "WRITTEN-FROM-OUTSIDE"
}
redrawn() {
    ! shows "FROM-OUTSIDE" && [[ $(screen_without_clock) == "$1" ]]
}
# Scribbles over the screen and sends Ctrl-L: the screen is as it was.
expect_redraw_at() {
    local before
    before=$(screen_without_clock)
    scribble
    tm send-keys -t zephyra C-l
    eventually redrawn "$before" || fail "Ctrl-L did not draw $1 afresh"
}

start_zephyra 80 25
wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE: 0"
tm send-keys -t zephyra Enter
wait_for_text "FILE = C:\\DATA.BIN"
expect_redraw_at "the viewer"
tm send-keys -t zephyra End
wait_for_text "SURE YOU WISH TO QUIT (Y/N)?"
expect_redraw_at "the leave question"
tm send-keys -t zephyra y
wait_for_text "F1 = View/Edit/Extract"
expect_redraw_at "the main menu"

# Stopped by a signal it cannot catch, then continued: the terminal is taken again and the screen
# drawn afresh, and the program goes on.
before=$(screen_without_clock)
kill -STOP "$(cat "$WORK/pid")"
scribble
kill -CONT "$(cat "$WORK/pid")"
eventually redrawn "$before" || fail "the screen was not drawn afresh after SIGCONT"
tm send-keys -t zephyra Escape
wait_for_text "SURE YOU WISH TO QUIT (Y/N)?"
expect_redraw_at "the quit question"
tm send-keys -t zephyra y
wait_for_exit
[[ $(exit_code) == 0 ]] || fail "exit code $(exit_code), not 0"
expect_terminal_restored
