#pragma once

#include "context/Control.h"

namespace zephyra {

struct Context;

// Main-menu F1, and the name given on the command line: the path prompt, the file's length and
// read-only test, the start position, then the viewing.
Resume loadExistingFile(Context& ctx);

// A viewing of fileName from pageStart, once its length and read-only state are known: the
// attribute cleared when agreed, the view screen, the file opened, the first page and the viewer
// loop. Every way it ends closes the file and gives a cleared attribute back.
Resume viewFile(Context& ctx);

}  // namespace zephyra
