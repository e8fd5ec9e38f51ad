# Shared by the terminal tests: the program in a private tmux server at 80 x 25, in a temporary
# home and working directory, and polling with a bounded deadline.
# Usage from a test: source "$(dirname "$0")/support.bash" "$1"

set -euo pipefail

# A UTF-8 locale for tmux and the program whatever the caller's environment; a test that wants
# another passes it to start_zephyra.
export LANG=C.UTF-8
unset LC_ALL LC_CTYPE

ZEPHYRA=$(realpath "$1")
WORK=$(mktemp -d)
SOCKET="zephyra-test-$$-$(basename "$0" .sh)"
export HOME="$WORK/home" TMUX_TMPDIR="$WORK"
# The change journals go below the temporary home.
unset TMUX XDG_STATE_HOME
mkdir -p "$HOME" "$WORK/run"

cat >"$WORK/tmux.conf" <<'CONF'
set -g status off
set -g default-terminal tmux-256color
CONF

tm() { tmux -L "$SOCKET" -f "$WORK/tmux.conf" "$@"; }

cleanup() {
    tm kill-server 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

screen_text() { tm capture-pane -p -t zephyra; }

fail() {
    echo "FAIL: $*" >&2
    echo "--- the terminal shows:" >&2
    screen_text >&2 || true
    exit 1
}

# Polls every 50 ms for up to 10 s until the command succeeds.
eventually() {
    local i
    for ((i = 0; i < 200; i++)); do
        if "$@"; then return 0; fi
        sleep 0.05
    done
    return 1
}

shows() { screen_text | grep -qF -- "$1"; }
wait_for_text() { eventually shows "$1" || fail "\"$1\" did not appear"; }
wait_for_exit() { eventually test -s "$WORK/rc" || fail "the program did not end"; }
exit_code() { cat "$WORK/rc"; }
row() { screen_text | sed -n "${1}p"; }

# Starts the program in a shell that records the terminal modes before and after it, its
# process id and its exit code, and then stays so that the pane can be inspected. The shell
# prints nothing until tmux has set the pane up: output from its very first moment can be lost
# when tmux later leaves the alternate screen. Arguments: tmux window width, height, then
# environment assignments for the program.
start_zephyra() {
    local width=$1 height=$2
    shift 2
    cat >"$WORK/pane.bash" <<PANE
stty -g >"$WORK/stty.before"
for ((i = 0; i < 200; i++)); do [[ -e "$WORK/go" ]] && break; sleep 0.05; done
echo BEFORE-ZEPHYRA
( echo \$BASHPID >"$WORK/pid"; exec env $* "$ZEPHYRA" )
echo \$? >"$WORK/rc.tmp"
stty -g >"$WORK/stty.after"
mv "$WORK/rc.tmp" "$WORK/rc"
echo AFTER-ZEPHYRA
for ((i = 0; i < 600; i++)); do sleep 0.05; done
PANE
    tm new-session -d -s zephyra -x "$width" -y "$height" -c "$WORK/run" \
        "bash --norc --noprofile $WORK/pane.bash"
    tm display -p -t zephyra '#{pane_width}x#{pane_height}' >/dev/null
    if [[ -n ${TYPE_AHEAD:-} ]]; then
        # Typed while the shell still has the terminal in its cooked mode.
        # shellcheck disable=SC2086
        tm send-keys -t zephyra $TYPE_AHEAD
        eventually keys_waiting || fail "the keys typed ahead never reached the terminal"
    fi
    touch "$WORK/go"
}

# How many bytes typed into the pane no program has read yet.
keys_unread() {
    perl -e 'use Fcntl; sysopen(my $t, $ARGV[0], O_RDONLY | O_NOCTTY | O_NONBLOCK) or die "$!";
        my $n = pack("L", 0); ioctl($t, 0x541B, $n) or die "$!"; print unpack("L", $n)' \
        "$(tm display -p -t zephyra '#{pane_tty}')"
}
keys_waiting() { [[ $(keys_unread) -gt 0 ]]; }
keys_all_read() { [[ $(keys_unread) == 0 ]]; }

pane_flags() { tm display -p -t zephyra '#{alternate_on} #{cursor_flag}'; }

# The terminal is as it was before the program: same modes, the normal screen with the shell's
# lines, the cursor showing.
expect_terminal_restored() {
    cmp -s "$WORK/stty.before" "$WORK/stty.after" ||
        fail "terminal modes changed: $(cat "$WORK/stty.before") -> $(cat "$WORK/stty.after")"
    eventually shows AFTER-ZEPHYRA || fail "the shell's output is not back"
    [[ $(pane_flags) == "0 1" ]] || fail "alternate screen and cursor flags: $(pane_flags)"
    shows BEFORE-ZEPHYRA || fail "the screen before the program is not back"
    ! shows "Z E P H Y R A" || fail "the program's screen is still shown"
}

# Esc at the main menu, then the given answer to the quit question: the program ends with exit
# code 0 and leaves the terminal as it found it.
quit_from_menu() {
    tm send-keys -t zephyra Escape
    wait_for_text "SURE YOU WISH TO QUIT (Y/N)?"
    tm send-keys -t zephyra "${1:-y}"
    wait_for_exit
    [[ $(exit_code) == 0 ]] || fail "exit code $(exit_code), not 0"
    expect_terminal_restored
}

# End and Y in the viewer: back at the main menu.
leave_viewer() {
    tm send-keys -t zephyra End
    wait_for_text "SURE YOU WISH TO QUIT (Y/N)?"
    tm send-keys -t zephyra y
    wait_for_text "F1 = View/Edit/Extract"
}

# End in the viewer and Y, then quit_from_menu.
quit_from_viewer() {
    leave_viewer
    quit_from_menu
}

# F2 in the viewer, the range offered (from 0 to the last byte, given), then the answer (y or n) to
# the characters question: up to the printer prompt, where Enter starts the print.
open_print_prompt() {
    tm send-keys -t zephyra F2
    wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE TO PRINT: 0"
    tm send-keys -t zephyra Enter
    wait_for_text "ENTER ENDING BYTE POSITION WITHIN FILE TO PRINT: $1"
    tm send-keys -t zephyra Enter
    wait_for_text "DO YOU WISH TO PRINT THE CHARACTERS"
    tm send-keys -t zephyra "$2"
    wait_for_text "PLEASE READY YOUR PRINTER AND PRESS"
}

# Starts the program, which has been given BIG.BIN to view, and prints the range from 0 to the byte
# given (the last), without the characters: Enter at the printer prompt is sent.
start_print_of_big_bin() {
    start_zephyra 80 25
    wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE: 0"
    tm send-keys -t zephyra Enter
    wait_for_text "FILE = C:\\BIG.BIN"
    open_print_prompt "$1" n
    tm send-keys -t zephyra Enter
}

# How many bytes the FIFO given holds that nobody has read.
fifo_held() {
    perl -e 'use Fcntl; sysopen(my $f, $ARGV[0], O_RDONLY | O_NONBLOCK) or die "$!";
        my $n = pack("L", 0); ioctl($f, 0x541B, $n) or die "$!"; print unpack("L", $n)' "$1"
}

# From now on the program starts with a FILE argument (and any options before it), as a user
# would type them.
start_with_file_argument() {
    {
        echo '#!/bin/bash'
        printf 'exec %q' "$ZEPHYRA"
        printf ' %q' "$@"
        echo
    } >"$WORK/with-file"
    chmod +x "$WORK/with-file"
    ZEPHYRA="$WORK/with-file"
}

# A fresh tmux server and pane for the next start of the program in the same test.
# Starts the program on the read-only data.bin, answers Y to clearing its attribute and Enter to the
# start position, and checks that the viewing holds the file writable.
view_with_attribute_cleared() {
    chmod 444 "$WORK/run/data.bin"
    start_zephyra 80 25
    wait_for_text "FILE IS READ ONLY - OK TO CHANGE ATTRIBUTE (Y/N)?"
    tm send-keys -t zephyra y
    wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE: 0"
    tm send-keys -t zephyra Enter
    wait_for_text "FILE = C:\\DATA.BIN"
    [[ -w "$WORK/run/data.bin" ]] || fail "${1:-the viewing}: the attribute was not cleared"
}

restart_terminal() {
    tm kill-server 2>/dev/null || true
    rm -f "$WORK/go" "$WORK/pid" "$WORK/rc" "$WORK/stty.before" "$WORK/stty.after"
}

# The pane as characters with their colours, one cell a word: character, foreground and
# background. The terminal's default background counts as black and a space's foreground as
# none, so that two screens that look the same give the same text. tmux gives each change of
# attributes once, so a line goes on in the attributes the line before it ended with.
cell_colours() {
    tm capture-pane -p -e -t zephyra | perl -CS -ne '
        BEGIN { our ($fg, $bg, $rev) = (7, 0, 0) } our ($fg, $bg, $rev); my @out;
        while (/\G(?:\e\[([0-9;]*)m|\e\(.|[\x0e\x0f]|(.))/gc) {
            if (defined $1) {
                my @p = split /;/, ($1 eq "" ? "0" : $1);
                while (@p) {
                    my $c = shift @p;
                    if ($c == 0) { ($fg, $bg, $rev) = (7, 0, 0) }
                    elsif ($c == 7) { $rev = 1 } elsif ($c == 27) { $rev = 0 }
                    elsif ($c >= 30 && $c <= 37) { $fg = $c - 30 } elsif ($c == 39) { $fg = 7 }
                    elsif ($c >= 90 && $c <= 97) { $fg = $c - 82 }
                    elsif ($c >= 40 && $c <= 47) { $bg = $c - 40 } elsif ($c == 49) { $bg = 0 }
                    elsif ($c >= 100 && $c <= 107) { $bg = $c - 92 }
                    elsif ($c == 38 || $c == 48) { my $k = shift @p; my $n = shift @p;
                        if ($c == 38) { $fg = $n } else { $bg = $n } }
                }
            } elsif (defined $2) {
                push @out, $2 eq " " ? "_/$bg/$rev" : "$2/$fg/$bg/$rev";
            }
        }
        print join(" ", @out), "\n";'
}
