#pragma once

#include <string>
#include <string_view>

namespace zephyra {

// What the program knows of a terminal beyond its terminfo description, and what the environment
// asks of it: every kind of terminal the program treats apart, found in one place.
struct TerminalQuirks {
    // The Linux console (TERM linux or linux-...): it takes the pitch and length of its bell from
    // the program, and has no answer to a question for its colours, which it would show instead.
    bool linuxConsole = false;
    // NO_COLOR is set and not empty: attributes only, whatever colours the terminal has.
    bool noColour = false;
    // Each of the terminal's own colours alone, where its reset of both is the usual pair; empty
    // otherwise, and then both go back together.
    std::string ownForeground, ownBackground;
};

// The quirks of the terminal type term, whose description resets its own colours with ownColours,
// in this process's environment.
TerminalQuirks terminalQuirks(std::string_view term, std::string_view ownColours);

}  // namespace zephyra
