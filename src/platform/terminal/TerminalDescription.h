#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/TerminalQuirks.h"

namespace zephyra {

// What the terminal can do, from its terminfo description: the strings the display sends. An
// empty string is a capability the terminal lacks.
struct TerminalDescription {
    // Cursor
    std::string cursorAddress, columnAddress, rowAddress, home, carriageReturn;
    std::string right, rightOne, left, leftOne;
    std::string hideCursor, showCursor;
    // Screen
    std::string clear, clearToEnd, scrollRegion, scrollUp, scrollUpOne, scrollDown, scrollDownOne;
    std::string enterAlternate, leaveAlternate;
    // Attributes and colours
    std::string plain, bold, blink, reverse, foreground, background, ownColours;
    std::string lineDrawingOn, lineDrawingOff, enableLineDrawing, lineDrawingChars;
    std::string audibleBell, visibleBell;
    bool backColourErase = false;
    bool autoMargins = false;
    bool wrapsLate = false;  // the cursor stays in the last column until the next character
    int colours = -1;
    TerminalQuirks quirks;  // what the description does not say

    // The description loaded now (by loadTerminalType).
    static TerminalDescription ofLoadedTerminal();
    // The description of a terminal type, loaded and let go again; none when the type is unknown.
    static std::optional<TerminalDescription> ofType(const char* term);

    // A parameterised capability with its parameters filled in.
    static std::string format(const std::string& capability, int first, int second = 0);

  private:
    static TerminalDescription ofLoadedType(std::string_view term);
};

// The string capability of the loaded description, empty when it has none.
std::string loadedCapability(const char* name);

}  // namespace zephyra
