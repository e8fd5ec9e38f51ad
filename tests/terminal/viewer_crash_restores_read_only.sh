# A crash while a read-only file is viewed with its attribute cleared: the program still gives
# the attribute back and the terminal its modes, main screen and cursor, then dies of the same
# signal.
source "$(dirname "$0")/support.bash" "$1"

printf 'protected bytes' >"$WORK/run/data.bin"
# The program runs as the child of a perl process that records whether it exited or died of a
# signal, and the child's process id for the signal; no core file is written.
cat >"$WORK/crashing" <<WRAP
#!/bin/bash
ulimit -c 0
exec perl -e '
    my \$pid = fork() // die;
    if (\$pid == 0) { exec(@ARGV) or die; }
    open(my \$out, ">", "$WORK/pid") or die; print \$out "\$pid\\n"; close(\$out);
    waitpid(\$pid, 0);
    my (\$signal, \$code) = (\$? & 127, \$? >> 8);
    open(\$out, ">", "$WORK/how") or die;
    print \$out (\$signal ? "signal \$signal\\n" : "exit \$code\\n");
    close(\$out);
    exit(\$signal ? 128 + \$signal : \$code);
' "$ZEPHYRA" data.bin
WRAP
chmod +x "$WORK/crashing"
ZEPHYRA="$WORK/crashing"

for signal in SEGV BUS FPE ILL ABRT; do
    view_with_attribute_cleared "SIG$signal"

    rm -f "$WORK/how"
    kill "-$signal" "$(cat "$WORK/pid")"
    wait_for_exit
    expected=$((128 + $(kill -l "$signal")))
    [[ $(exit_code) == "$expected" ]] || fail "SIG$signal: exit code $(exit_code), not $expected"
    [[ $(cat "$WORK/how") == "signal $(kill -l "$signal")" ]] ||
        fail "SIG$signal: the program did not die of the signal: $(cat "$WORK/how")"
    expect_terminal_restored
    [[ $(stat -c %a "$WORK/run/data.bin") == 444 ]] ||
        fail "SIG$signal: the file was left with mode $(stat -c %a "$WORK/run/data.bin")"
    restart_terminal
done
