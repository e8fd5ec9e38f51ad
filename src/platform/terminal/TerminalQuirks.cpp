/*
 * Works out a terminal's quirks from its type name, the environment and its colour reset string.
 */
#include "platform/terminal/TerminalQuirks.h"

#include <cstdlib>

namespace zephyra {

TerminalQuirks terminalQuirks(std::string_view term, std::string_view ownColours) {
    TerminalQuirks quirks;
    quirks.linuxConsole = term.starts_with("linux");
    const char* noColour = std::getenv("NO_COLOR");
    quirks.noColour = noColour != nullptr && *noColour != '\0';
    // Only this exact joint reset is split, giving a separate reset for each colour.
    if (ownColours == "\x1b[39;49m") {
        quirks.ownForeground = "\x1b[39m";
        quirks.ownBackground = "\x1b[49m";
    }
    return quirks;
}

}  // namespace zephyra
