#include "platform/host/TerminalType.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/host/Curses.h"
// After curses: the terminal description's own interface, kept to this file for its many macros.
#include <term.h>

namespace zephyra {

std::string terminalTypeProblem() {
    const char* term = std::getenv("TERM");
    const std::string quoted = std::string("the terminal type '") + (term != nullptr ? term : "");
    int status = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return quoted + "' is not known";
    // Without cursor addressing nothing of the screen could be shown.
    const char* cursorAddress = tigetstr("cup");
    const bool placesCursor =
        cursorAddress != nullptr && cursorAddress != reinterpret_cast<char*>(-1);
    del_curterm(set_curterm(nullptr));
    return placesCursor ? std::string() : quoted + "' cannot place the cursor";
}

}  // namespace zephyra
