#include "platform/host/CommandLine.h"

#include "platform/disk/Drives.h"

namespace zephyra {

namespace {

constexpr std::string_view program = "zephyra: ";
constexpr std::string_view seeHelp = " (see zephyra --help)";

CommandLine refused(std::string message) {
    CommandLine line;
    line.action = CommandLine::Action::Refuse;
    line.error = std::string(program) + message + std::string(seeHelp);
    return line;
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            if (line.file) return refused("only one FILE may be given");
            line.file = std::string(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const bool hasValue = equals != std::string_view::npos;
        if (name == "--drive") {
            if (hasValue) {
                line.drives.emplace_back(argument.substr(equals + 1));
            } else if (i + 1 < arguments.size()) {
                line.drives.emplace_back(arguments[++i]);
            } else {
                return refused("option '--drive' needs a value X=DIR");
            }
            continue;
        }
        if (name == "--printer") {
            if (hasValue) {
                line.printer = std::string(argument.substr(equals + 1));
            } else if (i + 1 < arguments.size()) {
                line.printer = std::string(arguments[++i]);
            } else {
                return refused("option '--printer' needs a value FILE or '|COMMAND'");
            }
            if (line.printer->empty() || *line.printer == "|")
                return refused("option '--printer' needs a file name or a command after '|'");
            continue;
        }
        bool* flag = name == "--mono"                        ? &line.mono
                     : name == "--quiet"                     ? &line.quiet
                     : name == "--read-only" || name == "-R" ? &line.readOnly
                                                             : nullptr;
        const bool help = name == "--help" || name == "-h";
        const bool version = name == "--version" || name == "-V";
        if (flag == nullptr && !help && !version)
            return refused("unknown option '" + argumentExcerpt(name) + "'");
        if (hasValue) return refused("option '" + argumentExcerpt(name) + "' takes no value");
        if (flag != nullptr) {
            *flag = true;
        } else if (line.action == CommandLine::Action::Run) {
            line.action = help ? CommandLine::Action::Help : CommandLine::Action::Version;
        }
    }
    return line;
}

std::string helpText() {
    return R"(Usage: zephyra [--drive X=DIR]... [--printer DEST] [--read-only] [--mono]
               [--quiet] [--] [FILE]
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
  -h, --help     show this text and end
  -V, --version  show the version and end
  --             end of the options: what follows is FILE, even if it begins
                 with -

FILE is loaded at start: a DOS path such as C:\DATA\FILE.BIN, or the name of a
host file, whose directory becomes the next free drive from D: when no drive
holds it.

Keys: F1 to F9, the arrow keys, PgUp, PgDn, End, Enter and Esc. Alt+1 to Alt+9
also give F1 to F9, for terminals that keep the function keys for themselves.
The terminal must be at least 80 columns wide and 25 rows high.
)";
}

std::string versionText() {
    return "zephyra " ZEPHYRA_VERSION R"(
Copyright (c) 2027 the ZEPHYRA developers
Free software under the MIT licence: anyone may use, copy, change and share it,
keeping this notice. It comes without warranty of any kind.
)";
}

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
