# In a real terminal: bytes typed over a file and after its end, End and Y, out of the program;
# then from the command line --journal lists that viewing, --revert gives the file back byte for
# byte, a second --revert gives back the revert, and a file changed since is refused.
source "$(dirname "$0")/support.bash" "$1"

printf 'The quick brown fox' >"$WORK/run/data.bin"
cp "$WORK/run/data.bin" "$WORK/original.bin"
program=$ZEPHYRA
start_with_file_argument data.bin

start_zephyra 80 25
wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE: 0"
tm send-keys -t zephyra Enter
wait_for_text "FILE = C:\\DATA.BIN"
tm send-keys -t zephyra F1
wait_for_text "DO YOU WISH TO BACKUP THE FILE BEFORE EDITING? (Y/N)"
tm send-keys -t zephyra n
wait_for_text "WARNING - EDIT IS ON"
# q over T, Ctrl-C (byte 3) over h, then on the end cell (offset 19) an appended !.
tm send-keys -t zephyra q Right C-c Down Right Right Right Right Right Right Right Right !
edited() { [[ $(od -An -c "$WORK/run/data.bin" | tr -s ' \n' ' ') == " q 003 e q u i c k b r o w n f o x ! " ]]; }
eventually edited || fail "the edit is not in the file: $(od -An -c "$WORK/run/data.bin")"
tm send-keys -t zephyra End
wait_for_text "SURE YOU WISH TO QUIT (Y/N)?"
tm send-keys -t zephyra y
wait_for_text "F1 = View/Edit/Extract"
quit_from_menu
cp "$WORK/run/data.bin" "$WORK/edited.bin"

journals="$HOME/.local/state/zephyra"
[[ $(stat -c %a "$journals") == 700 ]] || fail "the journal directory is $(stat -c %a "$journals")"
for journal in "$journals"/*; do
    [[ $(stat -c %a "$journal") == 600 ]] || fail "$journal is $(stat -c %a "$journal")"
done

cd "$WORK/run"
listed=$("$program" --journal data.bin) || fail "--journal ended with $?"
grep -qE '^      1  [0-9-]+ [0-9:]+  [0-9-]+ [0-9:]+         2         1  C:\\DATA\.BIN$' <<<"$listed" ||
    fail "--journal lists: $listed"

reverted=$("$program" --revert data.bin) || fail "--revert ended with $?"
cmp -s data.bin "$WORK/original.bin" || fail "--revert did not give the file back: $(od -An -c data.bin)"
grep -qF "Gave back viewing 1 of data.bin: 2 bytes written back, 1 byte cut off the end." <<<"$reverted" ||
    fail "--revert says: $reverted"

"$program" --revert data.bin >/dev/null || fail "the revert was not given back"
cmp -s data.bin "$WORK/edited.bin" || fail "giving the revert back gave: $(od -An -c data.bin)"

printf 'Z' | dd of=data.bin bs=1 seek=1 conv=notrunc status=none
cp data.bin "$WORK/changed.bin"
set +e
refused=$("$program" --revert data.bin --to 1 2>&1)
status=$?
set -e
[[ $status == 1 ]] || fail "a revert of a changed file ended with $status: $refused"
grep -qF "offset 1 (0x1) holds 0x5A" <<<"$refused" || fail "the refusal says: $refused"
cmp -s data.bin "$WORK/changed.bin" || fail "the refused revert changed the file"
