#pragma once

#include <string>

namespace zephyra {

// Loads the description of the terminal that TERM names for the rest of the run, or says why that
// terminal cannot run the program (unknown, or unable to place the cursor). A refused terminal
// leaves nothing of the terminal library behind.
std::string loadTerminalType();
// Lets go of the description loadTerminalType loaded.
void releaseTerminalType();

}  // namespace zephyra
