/*
 * Reads a terminfo entry into a TerminalDescription whose strings are copies, so the description
 * outlives the entry. Every lookup goes through cur_term, the library's one current terminal, so
 * an entry must be loaded before loadedCapability or ofLoadedTerminal is called. ofType loads an
 * entry itself, has ofLoadedTerminal copy it and then puts the former terminal back. format fills
 * the parameters into a copied capability.
 */
#include "platform/host/TerminalDescription.h"

#include <unistd.h>

// The terminal description's own interface, kept to this file for its many macros.
#include <term.h>

namespace zephyra {

namespace {

// tigetstr answers null for an absent capability and -1 for a name that is no string capability.
// Both become an empty string, for which format returns an empty string too.
std::string stringCapability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return value;
}

bool flagCapability(const char* name) {
    return tigetflag(name) > 0;
}

}  // namespace

std::string loadedCapability(const char* name) {
    return stringCapability(name);
}

TerminalDescription TerminalDescription::ofLoadedTerminal() {
    TerminalDescription d;
    d.cursorAddress = stringCapability("cup");
    d.columnAddress = stringCapability("hpa");
    d.rowAddress = stringCapability("vpa");
    d.home = stringCapability("home");
    d.carriageReturn = stringCapability("cr");
    d.right = stringCapability("cuf");
    d.rightOne = stringCapability("cuf1");
    d.left = stringCapability("cub");
    d.leftOne = stringCapability("cub1");
    d.hideCursor = stringCapability("civis");
    d.showCursor = stringCapability("cnorm");
    d.clear = stringCapability("clear");
    d.clearToEnd = stringCapability("el");
    d.scrollRegion = stringCapability("csr");
    d.scrollUp = stringCapability("indn");
    d.scrollUpOne = stringCapability("ind");
    d.scrollDown = stringCapability("rin");
    d.scrollDownOne = stringCapability("ri");
    d.enterAlternate = stringCapability("smcup");
    d.leaveAlternate = stringCapability("rmcup");
    d.plain = stringCapability("sgr0");
    d.bold = stringCapability("bold");
    d.blink = stringCapability("blink");
    d.reverse = stringCapability("rev");
    d.foreground = stringCapability("setaf");
    d.background = stringCapability("setab");
    d.ownColours = stringCapability("op");
    d.lineDrawingOn = stringCapability("smacs");
    d.lineDrawingOff = stringCapability("rmacs");
    d.enableLineDrawing = stringCapability("enacs");
    d.lineDrawingChars = stringCapability("acsc");
    d.audibleBell = stringCapability("bel");
    d.visibleBell = stringCapability("flash");
    d.backColourErase = flagCapability("bce");
    d.autoMargins = flagCapability("am");
    d.wrapsLate = flagCapability("xenl");
    d.colours = tigetnum("colors");
    return d;
}

std::optional<TerminalDescription> TerminalDescription::ofType(const char* term) {
    TERMINAL* const before = cur_term;
    int status = 0;
    // Given a status pointer, setupterm returns an error; with a null one it would print a message
    // and exit the program.
    if (setupterm(term, STDOUT_FILENO, &status) != 0) {
        set_curterm(before);
        return std::nullopt;
    }
    TerminalDescription description = ofLoadedTerminal();
    // set_curterm returns the terminal it replaces, so the entry loaded here is freed only once it
    // is no longer current.
    del_curterm(set_curterm(before));
    return description;
}

// "\E[%i%p1%d;%p2%dH" with 4 and 9 gives "\E[5;10H", as %i adds one to both. The result is copied
// because tiparm reuses its buffer.
std::string TerminalDescription::format(const std::string& capability, int first, int second) {
    if (capability.empty()) return {};
    const char* filled = tiparm(capability.c_str(), first, second);
    return filled != nullptr ? filled : std::string();
}

}  // namespace zephyra
