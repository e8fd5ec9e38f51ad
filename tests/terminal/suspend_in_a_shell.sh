# In an interactive shell, Ctrl-Z in the viewer and SIGTSTP from outside at the main menu stop the
# program as other terminal programs stop: the shell gets its terminal back (its modes, the normal
# screen with its lines, the cursor), and fg brings the program back exactly as it was, reading
# its keys as typed again.
source "$(dirname "$0")/support.bash" "$1"

for ((i = 0; i < 100; i++)); do printf 'ZEPHYRA-%03d\n' "$i"; done >"$WORK/run/data.bin"
cat >"$WORK/run/start" <<START
#!/bin/bash
echo \$\$ >"$WORK/pid"
exec "$ZEPHYRA" data.bin
START
chmod +x "$WORK/run/start"

screen_without_clock() { screen_text | sed 2d; }
redrawn() { [[ $(screen_without_clock) == "$1" ]]; }
stops() { [[ $(screen_text | grep -c "Stopped") == "$1" && $(pane_flags) == "0 1" ]]; }
shell_has_its_modes() {
    rm -f "$WORK/stty.during"
    tm send-keys -t zephyra "stty -g >'$WORK/stty.during'" Enter
    eventually test -s "$WORK/stty.during" || fail "the shell does not take commands"
    cmp -s "$WORK/stty.before" "$WORK/stty.during" ||
        fail "terminal modes while stopped: $(cat "$WORK/stty.during")"
}

# Stops the program with the command given (the stops so far and what it is come first): the shell
# has its terminal, and fg brings the program back as it was.
stop_and_fg() {
    local count=$1 what=$2 before
    shift 2
    before=$(screen_without_clock)
    "$@"
    eventually stops "$count" || fail "$what did not give the shell its terminal"
    shows "BEFORE-ZEPHYRA" || fail "$what: the shell's lines are not back"
    shell_has_its_modes
    tm send-keys -t zephyra fg Enter
    eventually redrawn "$before" || fail "fg did not bring the program back as it was after $what"
}

tm new-session -d -s zephyra -x 80 -y 25 -c "$WORK/run" \
    "env PS1='SHELL> ' bash --norc --noprofile -i"
wait_for_text "SHELL>"
tm send-keys -t zephyra "stty -g >'$WORK/stty.before'; echo BEFORE-ZEPHYRA" Enter
wait_for_text "BEFORE-ZEPHYRA"
tm send-keys -t zephyra "./start" Enter
wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE: 0"
tm send-keys -t zephyra Enter
wait_for_text "FILE = C:\\DATA.BIN"
tm send-keys -t zephyra NPage
eventually bash -c "tmux -L '$SOCKET' capture-pane -p -t zephyra | sed -n 10p | grep -qF '│       50│'" ||
    fail "PgDn did not show the page at 50"

stop_and_fg 1 "Ctrl-Z in the viewer" tm send-keys -t zephyra C-z
# One key, without Enter: the keyboard is raw again.
tm send-keys -t zephyra End
wait_for_text "SURE YOU WISH TO QUIT (Y/N)?"
tm send-keys -t zephyra y
wait_for_text "F1 = View/Edit/Extract"

stop_and_fg 2 "SIGTSTP at the main menu" kill -TSTP "$(cat "$WORK/pid")"
tm send-keys -t zephyra Escape
wait_for_text "SURE YOU WISH TO QUIT (Y/N)?"
tm send-keys -t zephyra y
eventually bash -c "[[ \$(tmux -L '$SOCKET' display -p -t zephyra '#{alternate_on}') == 0 ]]" ||
    fail "the program did not leave"
tm send-keys -t zephyra "echo EXIT-\$?" Enter
wait_for_text "EXIT-0"
[[ $(pane_flags) == "0 1" ]] || fail "alternate screen and cursor flags: $(pane_flags)"
shell_has_its_modes
