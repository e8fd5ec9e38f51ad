/*
 * Turns the program's arguments into a CommandLine and then sets up the drives it asks for.
 * parseCommandLine goes through the arguments once, filling in the result, and checks which
 * options go together only after the last one. A mistake ends it at once with a Refuse line that
 * holds nothing but the message. prepareDrives is the later step: it mounts the drives collected
 * in the line and turns FILE into the DOS path that becomes the command tail. The help and version
 * texts are fixed strings.
 */
#include "platform/host/CommandLine.h"

#include <limits>

#include "platform/disk/Drives.h"

namespace zephyra {

namespace {

constexpr std::string_view program = "zephyra: ";
constexpr std::string_view seeHelp = " (see zephyra --help)";

// The refusal of '--journal-limit' prints this number itself, but its "1G" is written out by hand
// and has to follow largestByteLimit. Any viewing limit must also fit the 32 bits of
// JournalLimits::viewings.
constexpr std::uint64_t largestViewingLimit = 1'000'000;
constexpr std::uint64_t largestByteLimit = std::uint64_t{1} << 30;

// A whole number in decimal digits, at most largest.
std::optional<std::uint64_t> wholeNumber(std::string_view text, std::uint64_t largest) {
    // Without this an empty text would count as 0, since the loop would not run.
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so value never passes largest or overflows. With largest
        // 1000000 and value 100000, a digit 0 passes (100000 <= 100000) and gives 1000000, while a
        // digit 1 is refused (100000 > 99999). The first test keeps largest - digit from wrapping
        // below zero when largest is a single digit, as it is for a count of G.
        if (digit > largest || value > (largest - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// VIEWINGS[,BYTES]: the bytes may end in K, M or G, for 1024 bytes and its powers.
bool parseJournalLimit(std::string_view text, JournalLimits& limits) {
    // Without a comma, substr(0, npos) is the whole text, and limits.bytes keeps the value it had.
    // On failure limits may already hold the new viewings; the caller then drops the whole line.
    const std::size_t comma = text.find(',');
    const std::optional<std::uint64_t> viewings =
        wholeNumber(text.substr(0, comma), largestViewingLimit);
    if (!viewings || *viewings == 0) return false;
    limits.viewings = static_cast<std::uint32_t>(*viewings);
    if (comma == std::string_view::npos) return true;
    std::string_view bytes = text.substr(comma + 1);
    std::uint64_t unit = 1;
    // back() may not be called on an empty view, so "100," goes through as '\0' and is refused by
    // wholeNumber below.
    switch (bytes.empty() ? '\0' : bytes.back()) {
        case 'K':
        case 'k':
            unit = std::uint64_t{1} << 10;
            break;
        case 'M':
        case 'm':
            unit = std::uint64_t{1} << 20;
            break;
        case 'G':
        case 'g':
            unit = std::uint64_t{1} << 30;
            break;
        default:
            break;
    }
    if (unit != 1) bytes.remove_suffix(1);
    // Dividing the bound by the unit keeps the product within largestByteLimit. For 16M the count
    // may be up to 1024, and 16 * 1048576 gives 16777216 bytes; 2G is refused because only 1 is
    // allowed. A lone K leaves no digits and is refused too.
    const std::optional<std::uint64_t> count = wholeNumber(bytes, largestByteLimit / unit);
    if (!count || *count == 0) return false;
    limits.bytes = *count * unit;
    return true;
}

// Starts from a fresh CommandLine, so nothing parsed before the mistake reaches the caller.
CommandLine refused(const std::string& message) {
    CommandLine line;
    line.action = CommandLine::Action::Refuse;
    line.error = std::string(program) + message + std::string(seeHelp);
    return line;
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine line;
    bool optionsEnded = false;
    // Kept apart from line.action until the end, so that '--help' or '--version' still takes
    // effect after '--journal' or '--revert'.
    std::optional<CommandLine::Action> journalAction;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // A lone "-" and an empty argument count as FILE, and so does everything after "--".
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            if (line.file) return refused("only one FILE may be given");
            line.file = std::string(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Only the first '=' divides name from value, so "--drive=X=DIR" has the value "X=DIR".
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const bool hasValue = equals != std::string_view::npos;
        // The value of an option that takes one: after its '=', or the next argument.
        const auto value = [&]() -> std::optional<std::string_view> {
            if (hasValue) return argument.substr(equals + 1);
            // Moves the loop's own index past the value, so value() may be called only once for an
            // option. The next argument is taken whatever it looks like: "--printer --mono" names
            // "--mono" as the destination.
            if (i + 1 < arguments.size()) return arguments[++i];
            return std::nullopt;
        };
        if (name == "--drive") {
            const std::optional<std::string_view> drive = value();
            if (!drive) return refused("option '--drive' needs a value X=DIR");
            // Only collected here; the X=DIR form is examined when prepareDrives mounts it.
            line.drives.emplace_back(*drive);
            continue;
        }
        if (name == "--printer") {
            const std::optional<std::string_view> printer = value();
            if (!printer) return refused("option '--printer' needs a value FILE or '|COMMAND'");
            if (printer->empty() || *printer == "|")
                return refused("option '--printer' needs a file name or a command after '|'");
            line.printer = std::string(*printer);
            continue;
        }
        if (name == "--journal" || name == "--revert") {
            const std::optional<std::string_view> file = value();
            if (!file || file->empty())
                return refused("option '" + std::string(name) + "' needs a value FILE");
            // Also refuses the same option given twice, as there is room for one journalFile.
            if (journalAction)
                return refused("only one of '--journal' and '--revert' may be given");
            journalAction = name == "--journal" ? CommandLine::Action::ListJournal
                                                : CommandLine::Action::Revert;
            line.journalFile = std::string(*file);
            continue;
        }
        if (name == "--to") {
            const std::optional<std::string_view> number = value();
            // The bound is the largest 32-bit number, so the cast below loses nothing.
            const std::optional<std::uint64_t> viewing =
                number ? wholeNumber(*number, std::numeric_limits<std::uint32_t>::max())
                       : std::nullopt;
            if (!viewing || *viewing == 0)
                return refused("option '--to' needs the number N of a viewing, from 1");
            line.revertFrom = static_cast<std::uint32_t>(*viewing);
            continue;
        }
        if (name == "--journal-limit") {
            const std::optional<std::string_view> limit = value();
            if (!limit || !parseJournalLimit(*limit, line.journalLimits))
                return refused("option '--journal-limit' needs VIEWINGS[,BYTES]: from 1 to " +
                               std::to_string(largestViewingLimit) +
                               " viewings, and bytes from 1 (K, M or G counts 1024s) to 1G");
            continue;
        }
        // Points at the switch to set, or is null when the name is none of these. Nothing is set
        // until the checks below have passed.
        bool* flag = name == "--mono"                        ? &line.mono
                     : name == "--quiet"                     ? &line.quiet
                     : name == "--read-only" || name == "-R" ? &line.readOnly
                     : name == "--no-journal"                ? &line.noJournal
                     : name == "--force"                     ? &line.force
                                                             : nullptr;
        const bool help = name == "--help" || name == "-h";
        const bool version = name == "--version" || name == "-V";
        if (flag == nullptr && !help && !version)
            return refused("unknown option '" + argumentExcerpt(name) + "'");
        if (hasValue) return refused("option '" + argumentExcerpt(name) + "' takes no value");
        // The first of '--help' and '--version' wins. Parsing goes on after it, so a bad option
        // further along is still refused.
        if (flag != nullptr) {
            *flag = true;
        } else if (line.action == CommandLine::Action::Run) {
            line.action = help ? CommandLine::Action::Help : CommandLine::Action::Version;
        }
    }
    // Help and version skip the checks on combinations: "--help --force" shows the help.
    if (line.action != CommandLine::Action::Run) return line;
    if (journalAction) {
        if (line.file) return refused("FILE cannot be given with '--journal' or '--revert'");
        line.action = *journalAction;
    }
    // Checked after line.action has its final value, so '--to' may stand before '--revert'.
    if ((line.revertFrom || line.force) && line.action != CommandLine::Action::Revert)
        return refused("options '--to' and '--force' go with '--revert'");
    return line;
}

// The defaults named in the text, 100 viewings and 16M, repeat those of JournalLimits and must be
// changed together with them.
std::string helpText() {
    return R"(Usage: zephyra [--drive X=DIR]... [--printer DEST] [--read-only] [--mono]
               [--quiet] [--no-journal] [--journal-limit V[,B]] [--] [FILE]
   or: zephyra --journal FILE
   or: zephyra --revert FILE [--to N] [--force] [--no-journal]
               [--journal-limit V[,B]]
A full-screen byte viewer and patcher for the terminal.

  --drive X=DIR  show the host directory DIR as drive X: (may be given for
                 several letters; C: is the current directory unless given)
  --printer DEST where prints go: a file they are appended to, or '|COMMAND',
                 a command run by /bin/sh that takes each print as one job on
                 its standard input, as its bytes; without it each print is one
                 job for lp, as UTF-8 text titled with the file's name
  -R, --read-only
                 view only, as on write-protected disks: no file is ever
                 opened for writing, created, deleted or given another
                 attribute; edit mode, create, the backup and an extract
                 target meet the write-protection messages, and a read-only
                 file opens without the question; find and print work
  --mono         behave as a monochrome display
  --quiet        keep the tones silent instead of ringing the terminal bell
  --no-journal   keep no change journal in this run
  --journal-limit V[,B]
                 keep each file's journal to its last V viewings (100) in at
                 most B bytes (16M; K, M and G count 1024s)
  --journal FILE list the viewings that changed the host file FILE and end
  --revert FILE  give the last viewing that changed FILE back and end: each
                 byte only where FILE still holds what the viewing wrote
  --to N         with --revert: every viewing from number N on, newest first
  --force        with --revert: write the bytes back even where FILE changed
  -h, --help     show this text and end
  -V, --version  show the version and end
  --             end of the options: what follows is FILE, even if it begins
                 with -

FILE is loaded at start: a DOS path such as C:\DATA\FILE.BIN, or the name of a
host file, whose directory becomes the next free drive from D: when no drive
holds it.

Every byte written to a file is kept first in that file's change journal, in
$XDG_STATE_HOME/zephyra (else ~/.local/state/zephyra), so that --revert can
give it back. --journal and --revert end with status 0 when done, 1 when
refused (nothing is changed then) and 2 on a bad FILE.

Keys: F1 to F9, the arrow keys, PgUp, PgDn, End, Enter and Esc. Alt+1 to Alt+9
also give F1 to F9, for terminals that keep the function keys for themselves.
The terminal must be at least 80 columns wide and 25 rows high.
)";
}

std::string versionText() {
    // ZEPHYRA_VERSION must be a string literal, because it is joined to its neighbours by standing
    // next to them. The raw string begins with the line break that ends the version line.
    return "zephyra " ZEPHYRA_VERSION R"(
Copyright (c) 2027 the ZEPHYRA developers
Free software under the MIT licence: anyone may use, copy, change and share it,
keeping this notice. It comes without warranty of any kind.
)";
}

// Returns the message to show, or an empty string when all went well. The drives given as options
// are mounted before the default ones, and FILE is translated last, against the finished map.
// commandTail is emptied only once the options are mounted, so a bad drive option leaves it as it
// was, while a bad FILE leaves it empty.
std::string prepareDrives(const CommandLine& line, DriveMap& drives, std::string& commandTail) {
    for (const std::string& option : line.drives) {
        if (std::string error = mountDriveOption(drives, option); !error.empty())
            return std::string(program) + error;
    }
    mountDefaultDrives(drives);
    commandTail.clear();
    if (!line.file) return {};
    FileArgument file = translateFileArgument(drives, *line.file);
    if (!file.error.empty()) return std::string(program) + file.error;
    commandTail = std::move(file.dosPath);
    return {};
}

}  // namespace zephyra
