# Without colours (NO_COLOR) and in a locale that is not UTF-8 the program runs as on a
# monochrome adapter: no colours sent, the menu in reverse video, no Change Colors entry.
source "$(dirname "$0")/support.bash" "$1"

start_zephyra 80 25 NO_COLOR=1 LC_ALL=C LANG=C
wait_for_text "F1 = View/Edit/Extract"
row 2 | grep -qF "T O R V A N E  -  Z E P H Y R A" || fail "no title on row 2"
shows "F2 = Create New File" || fail "no F2 line"
! shows "F3 = Change Colors" || fail "Change Colors offered on a monochrome display"
styled=$(tm capture-pane -p -e -t zephyra)
! grep -qE $'\e\\[([34]|9|10)[0-7]m|\e\\[[34]8;' <<<"$styled" || fail "colours were sent"
sed -n 9p <<<"$styled" | grep -qF $'\e[7m' || fail "the menu is not in reverse video"

quit_from_menu
