#pragma once

#include <string>

#include "platform/VideoMemory.h"

namespace zephyra::testing_support {

// Compares the whole screen, characters and attributes, with tests/golden/<name>.txt.
// ZEPHYRA_GENERATE=1 writes the file instead, to be reviewed in the diff.
void expectGoldenScreen(const VideoMemory& cells, const std::string& name);

}  // namespace zephyra::testing_support
