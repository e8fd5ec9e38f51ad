#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/TerminalQuirks.h"

namespace zephyra {

// How a terminal takes the delays its description writes into capabilities as $<milliseconds>,
// by the terminfo rules: padding characters enough for the delay at the terminal's speed where the
// terminal needs them, nothing where it paces its input itself, and never the delay's text.
struct TerminalPadding {
    int baudRate = 0;             // the terminal's output speed; 0 when unknown
    int paddingBaudRate = -1;     // below this speed padding is not needed; negative when not given
    bool xonXoff = false;         // the terminal stops the output when it falls behind
    bool noPadCharacter = false;  // a delay would be a pause, which no byte can make
    bool suppressed = false;      // NCURSES_NO_PADDING: only the delays marked mandatory
    char padCharacter = '\0';

    // A capability cut at its delays: each piece of text, then the padding characters its delay
    // makes. A delay marked with a slash is mandatory; one marked with a star is for each line
    // affected, counted as one, as the terminal library does for these capabilities; the delays
    // of the bells are always made.
    struct Piece {
        std::string text;
        std::string padding;
    };
    std::vector<Piece> cut(std::string_view capability, bool always = false) const;
    // The bytes of a capability without parameters, each delay made as padding characters.
    std::string apply(std::string_view capability, bool always = false) const;
};

// What the terminal can do, from its terminfo description: the bytes the display sends, their
// delays already made as the terminal needs them. An empty string is a capability the terminal
// lacks. The parameterised ones (addresses, moves, the region, scrolls, colours) are sent through
// format(), which fills them in and makes their delays.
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
    TerminalPadding padding;

    // The description loaded now (by loadTerminalType).
    static TerminalDescription ofLoadedTerminal();
    // The description of a terminal type, loaded and let go again; none when the type is unknown.
    // Its delays are made for a terminal of baudRate, or of the speed of the terminal on standard
    // output when negative.
    static std::optional<TerminalDescription> ofType(const char* term, int baudRate = -1);

    // The bytes of a parameterised capability with its parameters filled in.
    std::string format(const std::string& capability, int first, int second = 0) const;

  private:
    static TerminalDescription ofLoadedType(std::string_view term, int baudRate);
};

// The string capability of the loaded description, empty when it has none.
std::string loadedCapability(const char* name);

}  // namespace zephyra
