#pragma once

#include <string>

namespace zephyra {

// Why the terminal that TERM names cannot run the program (unknown, or unable to place the
// cursor), or empty when it can. Looked up before curses starts, so that a refused terminal
// leaves nothing of the terminal library behind.
std::string terminalTypeProblem();

}  // namespace zephyra
