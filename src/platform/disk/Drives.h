#pragma once

#include <string>
#include <string_view>

#include "platform/DriveMap.h"

namespace zephyra {

// An argument as an error line shows it: its first 80 characters, and "..." when there is more,
// so that a huge argument cannot flood the terminal; control characters show as "?".
std::string argumentExcerpt(std::string_view argument);

// "X=DIR": mounts DIR (must exist and be a directory) as drive X:. Returns an error message for
// a bad letter, a missing directory or a letter already given, empty on success.
std::string mountDriveOption(DriveMap& drives, std::string_view option);

// Mounts C: on the process's current directory unless it was given, and looks up names without a
// drive there too.
void mountDefaultDrives(DriveMap& drives);

// A FILE argument as the program loads it: its DOS path, or why it cannot be loaded at all.
struct FileArgument {
    std::string dosPath;
    std::string error;  // the one line for standard error, without the program's name
};

// A FILE argument not in DOS form that names an existing host entry becomes its DOS path with the
// 8.3 names of its components: on the mounted drive whose directory contains it, or else on the
// first free letter from D: upwards, which is then mounted on the entry's directory. An entry that
// is no regular file (a directory, a device) is translated all the same, and so is a name that
// names nothing in an existing directory (by its upper case), so that the load reports either as
// it reports such a name typed. A name whose directory does not exist, or that no drive can reach,
// is an error. A DOS-form argument is returned as it is.
FileArgument translateFileArgument(DriveMap& drives, std::string_view argument);

}  // namespace zephyra
