# The first screen in a real terminal; control keys are keys, never signals or flow control;
# Esc and Y end the program with exit code 0.
source "$(dirname "$0")/support.bash" "$1"

start_zephyra 80 25
wait_for_text "F1 = View/Edit/Extract"

row 2 | grep -qF "T O R V A N E  -  Z E P H Y R A" || fail "no title on row 2"
row 2 | grep -qE "^║  [0-9]{2}-[0-9]{2}-[0-9]{2} .* [ 1][0-9]:[0-5][0-9]:[0-5][0-9] [ap]m  ║$" ||
    fail "no date and time on row 2"
row 4 | grep -q "^FILE =" || fail "no FILE = on row 4"
row 24 | grep -qF "PgUp & PgDn=Page   F1=Edit On/Off   F2=Print   F3=Reposition" ||
    fail "no first help line on row 24"
row 25 | grep -qF "F4=Find   F5=Find Again   F6=Null   F7=Undo   F8=Mode   F9=Extract    End=Quit" ||
    fail "no second help line on row 25"
shows "Esc = Quit" || fail "no Esc line in the menu"

# Had Ctrl-S stopped the output or Ctrl-C, Ctrl-Z or Ctrl-\ sent a signal, the quit question
# would never show.
tm send-keys -t zephyra C-c C-z 'C-\' C-s
quit_from_menu
