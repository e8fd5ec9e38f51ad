#pragma once

#include <optional>

namespace zephyra {

struct Context;

// The drive selection box: opens on A: and returns the chosen drive letter, or nothing for Esc.
// Its window stays open.
std::optional<char> openDriveBox(Context& ctx);
// The box's key loop again, with the highlight and bracket drive as they were left.
std::optional<char> driveBoxLoop(Context& ctx);

}  // namespace zephyra
