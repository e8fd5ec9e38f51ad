# A terminal below 80 x 25 shows a notice that says the size needed, the size it has and how to
# leave, in whole words at every width; keys typed meanwhile act on nothing the user can see and
# are dropped, and after the resize the whole screen comes back. Ctrl-C or Ctrl-\ at the notice
# ends the program as the quit question's Y does: a cleared read-only attribute given back, the
# terminal restored, exit code 0.
source "$(dirname "$0")/support.bash" "$1"

# The pane's lines joined by spaces, trailing blanks dropped.
notice_text() { screen_text | sed 's/ *$//' | grep -v '^$' | paste -sd ' '; }
notice_is() { [[ $(notice_text) == "$1" ]]; }

start_zephyra 60 20
wait_for_text "Ctrl-C to leave"
notice_is "This program needs a terminal of at least 80 x 25 characters; this one has 60 x 20. \
Make it larger to go on, or press Ctrl-C to leave." || fail "the notice at 60 x 20"
row 2 | grep -qxF "characters; this one has 60 x 20. Make it larger to go on," ||
    fail "the notice is not cut between words"
tm send-keys -t zephyra F1 a
eventually keys_all_read || fail "the keys typed at the notice were never read"

# At each new size the notice tells it, never cutting a word or a number.
tm resize-window -t zephyra -x 40 -y 20
wait_for_text "40 x 20"
[[ $(row 1) == "This program needs a terminal of at" && $(row 2) == \
    "least 80 x 25 characters; this one has" && $(row 3) == \
    "40 x 20. Make it larger to go on, or" && $(row 4) == "press Ctrl-C to leave." ]] ||
    fail "the notice at 40 columns"
tm resize-window -t zephyra -x 12 -y 8
wait_for_text "12 x 8"
notice_is "Needs 80 x 25, has 12 x 8. Make it larger, or press Ctrl-C to leave." ||
    fail "the notice at 12 x 8"

tm resize-window -t zephyra -x 80 -y 25
wait_for_text "F1 = View/Edit/Extract"
row 2 | grep -qF "T O R V A N E  -  Z E P H Y R A" || fail "no title after the resize"
row 25 | grep -qF "End=Quit" || fail "no help line after the resize"
! shows "Ctrl-C to leave" || fail "the notice is still shown"

# Had F1 been kept, this Esc would only close the path prompt it opened.
tm send-keys -t zephyra Escape
wait_for_text "SURE YOU WISH TO QUIT (Y/N)?"
! shows "ENTER PATH" || fail "F1 typed at the notice opened the path prompt"
tm send-keys -t zephyra n
eventually bash -c "! tmux -L '$SOCKET' capture-pane -p -t zephyra | grep -qF 'SURE YOU WISH'" ||
    fail "the quit window did not close"

# Ctrl-\ at the notice over the main menu ends the program.
tm resize-window -t zephyra -x 80 -y 24
wait_for_text "80 x 24. Make it larger"
tm send-keys -t zephyra 'C-\'
wait_for_exit
[[ $(exit_code) == 0 ]] || fail "Ctrl-\\ at the notice: exit code $(exit_code), not 0"
tm resize-window -t zephyra -x 80 -y 25
expect_terminal_restored

# Ctrl-C at the notice over a viewing gives the file its read-only attribute back.
restart_terminal
printf 'ZEPHYRA' >"$WORK/run/data.bin"
start_with_file_argument data.bin
view_with_attribute_cleared
tm resize-window -t zephyra -x 80 -y 24
wait_for_text "80 x 24. Make it larger"
tm send-keys -t zephyra C-c
wait_for_exit
[[ $(exit_code) == 0 ]] || fail "Ctrl-C at the notice: exit code $(exit_code), not 0"
[[ $(stat -c %a "$WORK/run/data.bin") == 444 ]] ||
    fail "the file was left with mode $(stat -c %a "$WORK/run/data.bin")"
tm resize-window -t zephyra -x 80 -y 25
expect_terminal_restored
