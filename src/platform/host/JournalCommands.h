#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/disk/HostChangeJournal.h"
#include "platform/host/CommandLine.h"

namespace zephyra {

// What a journal action of the command line prints, and the exit status it ends with: 0 done, 1
// refused (nothing changed), 2 a file argument that names no file.
struct CommandOutcome {
    int status = 0;
    std::string out;  // for standard output
    std::string err;  // for standard error
};

// The journal directory of this run: $XDG_STATE_HOME/zephyra, else ~/.local/state/zephyra.
std::filesystem::path runJournalDirectory();

// The change journal of an interactive run: on the host's file system, unless the command line
// turns it off.
std::unique_ptr<ChangeJournal> journalForRun(const CommandLine& line, HostFileSystem& files);

// --journal FILE: the viewings that changed FILE, numbered, oldest first.
CommandOutcome listJournal(const CommandLine& line, const std::filesystem::path& directory);

// --revert FILE [--to N] [--force]: gives back the last viewing, or every one from N on, newest
// first; the revert is journalled as a viewing of its own unless --no-journal says otherwise.
CommandOutcome revertFromJournal(const CommandLine& line, const std::filesystem::path& directory,
                                 const std::function<std::int64_t()>& now = secondsNow);

}  // namespace zephyra
