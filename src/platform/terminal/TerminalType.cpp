#include "platform/terminal/TerminalType.h"

#include <unistd.h>

#include <cstdlib>

// The terminal description's own interface, kept to this file for its many macros.
#include <term.h>

namespace zephyra {

std::string loadTerminalType() {
    const char* term = std::getenv("TERM");
    const std::string quoted = std::string("the terminal type '") + (term != nullptr ? term : "");
    int status = 0;
    TERMINAL* const before = cur_term;
    if (setupterm(nullptr, STDOUT_FILENO, &status) != 0) {
        // A hard-copy terminal is refused with its description loaded all the same.
        if (cur_term != before) releaseTerminalType();
        return quoted + "' is not known";
    }
    // Without cursor addressing nothing of the screen could be shown.
    const char* cursorAddress = tigetstr("cup");
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the terminfo library's mark of a non-string
    if (cursorAddress != nullptr && cursorAddress != reinterpret_cast<char*>(-1)) return {};
    releaseTerminalType();
    return quoted + "' cannot place the cursor";
}

void releaseTerminalType() {
    del_curterm(set_curterm(nullptr));
}

}  // namespace zephyra
