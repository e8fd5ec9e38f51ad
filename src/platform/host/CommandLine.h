#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DriveMap.h"

namespace zephyra {

// zephyra [--drive X=DIR]... [--printer DEST] [--read-only] [--mono] [--quiet] [--] [FILE], or
// --help, or --version; -R, -h and -V are --read-only, --help and --version.
struct CommandLine {
    enum class Action { Run, Help, Version, Refuse };

    Action action = Action::Run;
    std::vector<std::string> drives;     // each "X=DIR" as given
    std::optional<std::string> printer;  // a file, or "|COMMAND"
    bool readOnly = false;               // the disks as write-protected disks: nothing is written
    bool mono = false;
    bool quiet = false;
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
