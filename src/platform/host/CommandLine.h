#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DriveMap.h"
#include "platform/disk/JournalStore.h"

namespace zephyra {

// zephyra [--drive X=DIR]... [--printer DEST] [--read-only] [--mono] [--quiet] [--no-journal]
// [--journal-limit V[,B]] [--] [FILE]; or --journal FILE; or --revert FILE [--to N] [--force];
// or --help, or --version; -R, -h and -V are --read-only, --help and --version.
struct CommandLine {
    enum class Action { Run, Help, Version, ListJournal, Revert, Refuse };

    Action action = Action::Run;
    std::vector<std::string> drives;     // each "X=DIR" as given
    std::optional<std::string> printer;  // a file, or "|COMMAND"
    bool readOnly = false;               // the disks as write-protected disks: nothing is written
    bool mono = false;
    bool quiet = false;
    // The change journal: off for the run, and how much of each file's past it keeps.
    bool noJournal = false;
    JournalLimits journalLimits;
    // ListJournal and Revert: the host file whose journal is read.
    std::string journalFile;
    std::optional<std::uint32_t> revertFrom;  // --to: every viewing from this one on
    bool force = false;
    std::optional<std::string> file;
    std::string error;  // the one line for standard error when the command line is refused
};

// The arguments after the program name.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

std::string helpText();
std::string versionText();

// Mounts the drives the command line gives, then C: on the current directory unless it was
// given, and makes FILE the command tail. Returns the one line for standard error when a drive
// is refused or FILE cannot be loaded at all, empty on success.
std::string prepareDrives(const CommandLine& line, DriveMap& drives, std::string& commandTail);

}  // namespace zephyra
