#include "platform/terminal/TerminalDescription.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>

// The terminal description's own interface, kept to this file for its many macros.
#include <term.h>

namespace zephyra {

namespace {

std::string stringCapability(const char* name) {
    const char* value = tigetstr(name);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the terminfo library's mark of a non-string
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

namespace {

// Where each string capability goes.
constexpr struct {
    const char* name;
    std::string TerminalDescription::*member;
} stringCapabilities[] = {
    {"cup", &TerminalDescription::cursorAddress},
    {"hpa", &TerminalDescription::columnAddress},
    {"vpa", &TerminalDescription::rowAddress},
    {"home", &TerminalDescription::home},
    {"cr", &TerminalDescription::carriageReturn},
    {"cuf", &TerminalDescription::right},
    {"cuf1", &TerminalDescription::rightOne},
    {"cub", &TerminalDescription::left},
    {"cub1", &TerminalDescription::leftOne},
    {"civis", &TerminalDescription::hideCursor},
    {"cnorm", &TerminalDescription::showCursor},
    {"clear", &TerminalDescription::clear},
    {"el", &TerminalDescription::clearToEnd},
    {"csr", &TerminalDescription::scrollRegion},
    {"indn", &TerminalDescription::scrollUp},
    {"ind", &TerminalDescription::scrollUpOne},
    {"rin", &TerminalDescription::scrollDown},
    {"ri", &TerminalDescription::scrollDownOne},
    {"smcup", &TerminalDescription::enterAlternate},
    {"rmcup", &TerminalDescription::leaveAlternate},
    {"sgr0", &TerminalDescription::plain},
    {"bold", &TerminalDescription::bold},
    {"blink", &TerminalDescription::blink},
    {"rev", &TerminalDescription::reverse},
    {"setaf", &TerminalDescription::foreground},
    {"setab", &TerminalDescription::background},
    {"op", &TerminalDescription::ownColours},
    {"smacs", &TerminalDescription::lineDrawingOn},
    {"rmacs", &TerminalDescription::lineDrawingOff},
    {"enacs", &TerminalDescription::enableLineDrawing},
    {"acsc", &TerminalDescription::lineDrawingChars},
    {"bel", &TerminalDescription::audibleBell},
    {"flash", &TerminalDescription::visibleBell},
};

}  // namespace

TerminalDescription TerminalDescription::ofLoadedTerminal() {
    const char* term = std::getenv("TERM");
    return ofLoadedType(term != nullptr ? term : "");
}

TerminalDescription TerminalDescription::ofLoadedType(std::string_view term) {
    TerminalDescription d;
    for (const auto& [name, member] : stringCapabilities)
        d.*member = stringCapability(name);
    d.backColourErase = flagCapability("bce");
    d.autoMargins = flagCapability("am");
    d.wrapsLate = flagCapability("xenl");
    d.colours = tigetnum("colors");
    d.quirks = terminalQuirks(term, d.ownColours);
    return d;
}

std::optional<TerminalDescription> TerminalDescription::ofType(const char* term) {
    TERMINAL* const before = cur_term;
    int status = 0;
    if (setupterm(term, STDOUT_FILENO, &status) != 0) {
        set_curterm(before);
        return std::nullopt;
    }
    TerminalDescription description = term != nullptr ? ofLoadedType(term) : ofLoadedTerminal();
    del_curterm(set_curterm(before));
    return description;
}

namespace {

// The usual shape of a cursor or scrolling capability, filled in without the terminfo library's
// general interpreter: literal characters, %i, %p1 or %p2 then %d, and %%. Nothing for any other
// shape.
std::optional<std::string> formatPlainly(std::string_view capability, int first, int second) {
    std::string out;
    int parameters[2] = {first, second};
    for (std::size_t i = 0; i < capability.size(); ++i) {
        if (capability[i] != '%') {
            out += capability[i];
            continue;
        }
        const std::string_view rest = capability.substr(i + 1);
        if (rest.starts_with('%')) {
            out += '%';
            i += 1;
        } else if (rest.starts_with('i')) {
            ++parameters[0];
            ++parameters[1];
            i += 1;
        } else if (rest.starts_with("p1%d") || rest.starts_with("p2%d")) {
            out += std::to_string(parameters[rest[1] - '1']);
            i += 4;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace

std::string TerminalDescription::format(const std::string& capability, int first, int second) {
    if (capability.empty()) return {};
    if (std::optional<std::string> plain = formatPlainly(capability, first, second)) return *plain;
    const char* filled = tiparm(capability.c_str(), first, second);
    return filled != nullptr ? filled : std::string();
}

}  // namespace zephyra
