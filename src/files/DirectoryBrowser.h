#pragma once

#include <cstdint>

#include "context/BrowserState.h"

namespace zephyra {

struct Context;

enum class BrowseOutcome { Picked, Cancelled };

// The search attribute of every directory search here: read-only, hidden and system files and
// directories besides normal files, no volume labels.
inline constexpr int directorySearchAttr = 0x17;

// Attributes 16 to 19 (the directory bit, alone or with read-only and hidden); anything else,
// archive and system directories included, is listed as a file.
bool isDirectoryEntry(std::uint8_t attributes);

// Opens the browser at the root of a drive and runs it until a pick or a cancel. Picked:
// ctx.browser.browseResult holds the full path (a directory without its final "\", the root as
// the drive alone) and pickedIndex the entry. The window stays open once it has been drawn
// (ctx.browser.windowDrawn); the caller closes it.
BrowseOutcome openBrowser(Context& ctx, BrowserMode mode, char drive);
// The key loop again, with the window, the list and the highlight as they were left.
BrowseOutcome browserKeyLoop(Context& ctx);

}  // namespace zephyra
