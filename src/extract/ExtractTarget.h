#pragma once

#include <string_view>

#include "platform/FileSystem.h"

namespace zephyra {

struct Context;

// F9 in the viewer: names or picks the extract target, settles append or overwrite, copies the
// ranges asked for and returns to the viewer with the grid as it was.
void extractByteRange(Context& ctx);

// The file line on row 4 showing a name, its last 60 characters when it is longer.
void showFileLine(Context& ctx, std::string_view name);

// Whether an open file is the viewed file itself, whatever names reach either.
bool isViewedFile(Context& ctx, FileHandle file);
// Lets the target go, if it is held, with whatever was pending on it.
void closeTarget(Context& ctx);

}  // namespace zephyra
