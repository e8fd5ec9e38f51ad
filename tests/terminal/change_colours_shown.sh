# The Change Colors screen in a real terminal: outline B (green) and data D (red) give help lines
# red on green, frames green and texts red on black, as the terminal shows the cells.
source "$(dirname "$0")/support.bash" "$1"

start_zephyra 80 25
wait_for_text "F3 = Change Colors"
tm send-keys -t zephyra F3
wait_for_text "PRESS THE LETTER KEY OF THE COLOR FOR THE SCREEN OUTLINE:"
tm send-keys -t zephyra Escape z b
wait_for_text "PRESS THE LETTER KEY OF THE COLOR FOR THE SCREEN DATA:"
tm send-keys -t zephyra d
redrawn() { ! shows "PRESS THE LETTER KEY"; }
eventually redrawn || fail "the screen was not drawn again"
styled=$(tm capture-pane -p -e -t zephyra)
styled_row() { sed -n "${1}p" <<<"$styled"; }
red=$'\e[31m' green=$'\e[32m' on_black=$'\e[40m' on_green=$'\e[42m'
[[ $(styled_row 24) == "$red$on_green ↑↓=Scroll"* ]] || fail "help line not red on green"
[[ $(styled_row 1) == "$green$on_black╔"* ]] || fail "title frame not green on black"
styled_row 2 | grep -qF "${red}T O R V A N E" || fail "title not red"
styled_row 9 | grep -qF "$red$on_green║   F1 = View/Edit/Extract   ║" || fail "menu not red on green"
styled_row 6 | grep -qF "$green┌" || fail "grid frame not green"

quit_from_menu
