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

// A FILE argument not in DOS form that names an existing host file becomes its DOS path with the
// 8.3 names of its components: on the mounted drive whose directory contains it, or else on the
// first free letter from D: upwards, which is then mounted on the file's directory. A DOS-form
// argument is returned as it is, anything else unchanged.
std::string translateFileArgument(DriveMap& drives, std::string_view argument);

}  // namespace zephyra
