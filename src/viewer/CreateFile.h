#pragma once

#include "context/Control.h"

namespace zephyra {

struct Context;

// Main-menu F2: the name field, the path prompt, the existence test with the overwrite question,
// the new empty file, and its viewing with edit mode on.
Resume createNewFile(Context& ctx);

// A viewing of the empty file just created as fileName, edited from its first page on.
Resume startCreatedFile(Context& ctx);

}  // namespace zephyra
