# A print through a real spooler, as a user prints without --printer: a cupsd of the test's own
# (its own port on 127.0.0.1 and its own directories; nothing of the system's is read or changed)
# with a text-only queue that writes what its filters make of a job to a file. A range whose
# character column holds the bytes 127-255 arrives row for row, and the queue lists the job under
# the file's DOS name. Skips (exit 77) where the spooler or its text filter is not installed.
source "$(dirname "$0")/support.bash" "$1"

export PATH="$PATH:/usr/sbin:/sbin"
serverbin=/usr/lib/cups
for tool in cupsd lpadmin lp lpstat lpq cupsenable cupsdisable; do
    command -v "$tool" >/dev/null ||
        { echo "SKIP: $tool is not installed (cups, cups-client, cups-bsd)"; exit 77; }
done
for part in daemon/cups-driverd filter/texttotext; do
    [[ -x $serverbin/$part ]] ||
        { echo "SKIP: $serverbin/$part is not installed (cups, cups-filters)"; exit 77; }
done

# The spooler's own processes run as its user when the test runs as root: they must reach its
# directories.
chmod 755 "$WORK"
CUPS="$WORK/cups"
mkdir -p "$CUPS"/{spool,cache,state,tmp,log,out}
chmod 777 "$CUPS/out"

# A port nothing listens on, from the system.
port=$(perl -MIO::Socket::INET -e \
    'print IO::Socket::INET->new(Listen => 1, LocalAddr => "127.0.0.1", LocalPort => 0)->sockport')
export CUPS_SERVER="127.0.0.1:$port"
cat >"$CUPS/cups-files.conf" <<CONF
RequestRoot $CUPS/spool
CacheDir $CUPS/cache
StateDir $CUPS/state
TempDir $CUPS/tmp
ErrorLog $CUPS/log/error_log
AccessLog $CUPS/log/access_log
PageLog $CUPS/log/page_log
Printcap $CUPS/printcap
FileDevice Yes
CONF
cat >"$CUPS/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
Browsing No
WebInterface No
LogLevel info
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF

cupsd -f -c "$CUPS/cupsd.conf" -s "$CUPS/cups-files.conf" >"$CUPS/log/stdout" 2>&1 &
spooler=$!
stop_spooler() {
    kill "$spooler" 2>/dev/null || true
    wait "$spooler" 2>/dev/null || true
}
trap 'stop_spooler; cleanup' EXIT
spooler_fail() {
    echo "--- the spooler's log:" >&2
    tail -n 30 "$CUPS/log/error_log" "$CUPS/log/stdout" >&2 || true
    fail "$@"
}
running() { kill -0 "$spooler" 2>/dev/null && lpstat -r 2>/dev/null | grep -qx "scheduler is running"; }
eventually running || spooler_fail "the spooler did not start"

# The text-only printer with the text passed on in UTF-8, as it comes, without margins or pages of
# its own. Its filter measures a line in bytes, not characters: on a page 80 columns wide it would
# break a row of many 3-byte characters in two, so the page is a wide one.
lpadmin -p text -E -v "file://$CUPS/out/job.txt" -m drv:///cupsfilters.drv/textonly.ppd \
    -o PrinterEncoding=Custom.UTF-8 -o Pagination=False -o page-left=0 -o page-right=0 \
    -o page-top=0 -o page-bottom=0 -o PageSize=Ledger 2>"$CUPS/log/lpadmin" ||
    spooler_fail "lpadmin: $(cat "$CUPS/log/lpadmin")"
lpadmin -d text
# Held, so that the job can be seen in the queue before it prints.
cupsdisable text

# 1000 bytes counting up from 0 over and over: two pages, the character column holding every code.
perl -e 'print map { chr($_ % 256) } 0 .. 999' >"$WORK/run/data.bin"
start_with_file_argument data.bin
# LPDEST keeps a default queue of the system's own client settings from taking the job.
start_zephyra 80 25 "CUPS_SERVER=$CUPS_SERVER" LPDEST=text
wait_for_text "ENTER STARTING BYTE POSITION WITHIN FILE: 0"
tm send-keys -t zephyra Enter
wait_for_text "FILE = C:\\DATA.BIN"
open_print_prompt 999 y
tm send-keys -t zephyra Enter
handed_on() { ! shows "PLEASE READY" && ! shows "PRINTER NOT READY"; }
eventually handed_on || fail "the job did not reach the spooler"

queued() { lpq -P text | grep -qF 'C:\DATA.BIN'; }
eventually queued || spooler_fail "the queue does not list the job by its name: $(lpq -P text)"
cupsenable text
# The job prints; the spooler has nothing left to do once the queue is empty.
printed() { [[ -z $(lpstat -o text) ]]; }
eventually printed || spooler_fail "the job did not print: $(lpstat -l -o text)"

# The print as the program would write it to a file, code page 437 and all, then as UTF-8 by the
# system's own code page table (which has no glyph for 127 and puts a no-break space at 255): every
# row must come through the spooler's filters as it is. The filters take each form feed and the
# blanks at the end of a line away.
header() {
    printf 'FILE = C:\\DATA.BIN\r\nMODE = ASCII\r\n \r\n'
    printf '   BYTE #    0   1   2   3   4   5   6   7   8   9     0123456789\r\n'
    printf -- '-%.0s' {1..66}
    printf '\r\n \r\n'
}
{
    header
    for ((row = 0; row < 1000; row += 10)); do
        ((row == 550)) && { printf '\f\r\n'; header; }
        printf '%9d   ' "$row"
        chars=""
        for ((b = row % 256, j = 0; j < 10; b = (b + 1) % 256, j++)); do
            printf '%03d ' "$b"
            if ((b < 32)); then chars+=" "; else chars+=$(printf '\\%03o' "$b"); fi
        done
        printf '  *%b*\r\n' "$chars"
    done
} >"$WORK/raw"
iconv -f CP437 -t UTF-8 "$WORK/raw" | tr -d '\f' |
    LC_ALL=C sed 's/\x7f/⌂/g; s/\xc2\xa0/ /g; s/ *\r$/\r/' >"$WORK/expected"
[[ -s $CUPS/out/job.txt ]] || spooler_fail "the queue wrote nothing"
diff "$WORK/expected" "$CUPS/out/job.txt" >"$WORK/diff" ||
    spooler_fail "the printed text differs: $(head -20 "$WORK/diff")"

quit_from_viewer
