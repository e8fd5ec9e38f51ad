#include "platform/terminal/TerminalDescription.h"

#include <termios.h>
#include <unistd.h>

#include <cctype>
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

// How a capability is sent: as it stands, as the bell, once filled in, or never (a table).
enum class Sent : std::uint8_t { AsItStands, Bell, Filled, Never };

// Where each string capability goes.
constexpr struct {
    const char* name;
    std::string TerminalDescription::*member;
    Sent sent;
} stringCapabilities[] = {
    {"cup", &TerminalDescription::cursorAddress, Sent::Filled},
    {"hpa", &TerminalDescription::columnAddress, Sent::Filled},
    {"vpa", &TerminalDescription::rowAddress, Sent::Filled},
    {"home", &TerminalDescription::home, Sent::AsItStands},
    {"cr", &TerminalDescription::carriageReturn, Sent::AsItStands},
    {"cuf", &TerminalDescription::right, Sent::Filled},
    {"cuf1", &TerminalDescription::rightOne, Sent::AsItStands},
    {"cub", &TerminalDescription::left, Sent::Filled},
    {"cub1", &TerminalDescription::leftOne, Sent::AsItStands},
    {"civis", &TerminalDescription::hideCursor, Sent::AsItStands},
    {"cnorm", &TerminalDescription::showCursor, Sent::AsItStands},
    {"clear", &TerminalDescription::clear, Sent::AsItStands},
    {"el", &TerminalDescription::clearToEnd, Sent::AsItStands},
    {"csr", &TerminalDescription::scrollRegion, Sent::Filled},
    {"indn", &TerminalDescription::scrollUp, Sent::Filled},
    {"ind", &TerminalDescription::scrollUpOne, Sent::AsItStands},
    {"rin", &TerminalDescription::scrollDown, Sent::Filled},
    {"ri", &TerminalDescription::scrollDownOne, Sent::AsItStands},
    {"smcup", &TerminalDescription::enterAlternate, Sent::AsItStands},
    {"rmcup", &TerminalDescription::leaveAlternate, Sent::AsItStands},
    {"sgr0", &TerminalDescription::plain, Sent::AsItStands},
    {"bold", &TerminalDescription::bold, Sent::AsItStands},
    {"blink", &TerminalDescription::blink, Sent::AsItStands},
    {"rev", &TerminalDescription::reverse, Sent::AsItStands},
    {"setaf", &TerminalDescription::foreground, Sent::Filled},
    {"setab", &TerminalDescription::background, Sent::Filled},
    {"op", &TerminalDescription::ownColours, Sent::AsItStands},
    {"smacs", &TerminalDescription::lineDrawingOn, Sent::AsItStands},
    {"rmacs", &TerminalDescription::lineDrawingOff, Sent::AsItStands},
    {"enacs", &TerminalDescription::enableLineDrawing, Sent::AsItStands},
    {"acsc", &TerminalDescription::lineDrawingChars, Sent::Never},
    {"bel", &TerminalDescription::audibleBell, Sent::Bell},
    {"flash", &TerminalDescription::visibleBell, Sent::Bell},
};

// The speeds of the terminal interface, as numbers.
constexpr struct {
    speed_t code;
    int baud;
} speeds[] = {
    {B50, 50},           {B75, 75},           {B110, 110},         {B134, 134},
    {B150, 150},         {B200, 200},         {B300, 300},         {B600, 600},
    {B1200, 1200},       {B1800, 1800},       {B2400, 2400},       {B4800, 4800},
    {B9600, 9600},       {B19200, 19200},     {B38400, 38400},     {B57600, 57600},
    {B115200, 115200},   {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
    {B576000, 576000},   {B921600, 921600},   {B1000000, 1000000}, {B1152000, 1152000},
    {B1500000, 1500000}, {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000},
    {B3500000, 3500000}, {B4000000, 4000000},
};

// The output speed of the terminal on standard output, where the terminal library reads it;
// 0 when it is no terminal.
int outputBaudRate() {
    struct termios modes {};
    if (tcgetattr(STDOUT_FILENO, &modes) != 0) return 0;
    const speed_t code = cfgetospeed(&modes);
    for (const auto& [speed, baud] : speeds) {
        if (speed == code) return baud;
    }
    return 0;
}

TerminalPadding loadedPadding(int baudRate) {
    TerminalPadding padding;
    padding.baudRate = baudRate;
    padding.paddingBaudRate = tigetnum("pb");
    padding.xonXoff = flagCapability("xon");
    padding.noPadCharacter = flagCapability("npc");
    padding.suppressed = std::getenv("NCURSES_NO_PADDING") != nullptr;
    if (const std::string pad = stringCapability("pad"); !pad.empty())
        padding.padCharacter = pad[0];
    return padding;
}

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

// The delays are read as the terminal library reads them: $< then milliseconds with at most one
// decimal, then * or / marks, then >. A $ before a delay is a character of the capability, which
// the library would send with the delay's text.
std::vector<TerminalPadding::Piece> TerminalPadding::cut(std::string_view capability,
                                                         bool always) const {
    const bool needed =
        !xonXoff && !suppressed && paddingBaudRate != 0 && baudRate >= paddingBaudRate;
    std::vector<Piece> pieces(1);
    std::size_t at = 0;
    const auto next = [&] { return at < capability.size() ? capability[at] : '\0'; };
    while (at < capability.size()) {
        if (!capability.substr(at).starts_with("$<")) {
            pieces.back().text += capability[at++];
            continue;
        }
        at += 2;
        if ((!isDigit(next()) && next() != '.') ||
            capability.find('>', at) == std::string_view::npos) {
            pieces.back().text += "$<";
            continue;
        }
        int tenths = 0;
        for (; isDigit(next()); ++at)
            tenths = tenths * 10 + (capability[at] - '0');
        tenths *= 10;
        if (next() == '.') {
            ++at;
            if (isDigit(next())) tenths += capability[at++] - '0';
            while (isDigit(next()))
                ++at;
        }
        bool mandatory = false;
        for (; next() == '*' || next() == '/'; ++at)
            mandatory = mandatory || next() == '/';
        ++at;  // the closing >
        if (tenths > 0 && (always || needed || mandatory) && !noPadCharacter) {
            // Nine bits a character: seven, parity and a stop bit.
            const long long count = static_cast<long long>(tenths / 10) * baudRate / 9000;
            pieces.back().padding.assign(static_cast<std::size_t>(count), padCharacter);
        }
        pieces.emplace_back();
    }
    return pieces;
}

std::string TerminalPadding::apply(std::string_view capability, bool always) const {
    std::string out;
    for (const Piece& piece : cut(capability, always))
        out += piece.text + piece.padding;
    return out;
}

TerminalDescription TerminalDescription::ofLoadedTerminal() {
    const char* term = std::getenv("TERM");
    return ofLoadedType(term != nullptr ? term : "", outputBaudRate());
}

TerminalDescription TerminalDescription::ofLoadedType(std::string_view term, int baudRate) {
    TerminalDescription d;
    d.padding = loadedPadding(baudRate);
    for (const auto& [name, member, sent] : stringCapabilities) {
        std::string value = stringCapability(name);
        if (sent == Sent::AsItStands || sent == Sent::Bell)
            value = d.padding.apply(value, sent == Sent::Bell);
        d.*member = std::move(value);
    }
    d.backColourErase = flagCapability("bce");
    d.autoMargins = flagCapability("am");
    d.wrapsLate = flagCapability("xenl");
    d.colours = tigetnum("colors");
    d.quirks = terminalQuirks(term, d.ownColours);
    return d;
}

std::optional<TerminalDescription> TerminalDescription::ofType(const char* term, int baudRate) {
    TERMINAL* const before = cur_term;
    int status = 0;
    if (setupterm(term, STDOUT_FILENO, &status) != 0) {
        // A hard-copy terminal is refused with its description loaded all the same.
        if (cur_term != before) del_curterm(cur_term);
        set_curterm(before);
        return std::nullopt;
    }
    const char* type = term != nullptr ? term : std::getenv("TERM");
    TerminalDescription description =
        ofLoadedType(type != nullptr ? type : "", baudRate >= 0 ? baudRate : outputBaudRate());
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

std::string TerminalDescription::format(const std::string& capability, int first,
                                        int second) const {
    if (capability.empty()) return {};
    // The delays are read before the parameters are filled in, which may give any bytes, a $ among
    // them.
    const std::vector<TerminalPadding::Piece> pieces = padding.cut(capability);
    std::string bare;
    for (const TerminalPadding::Piece& piece : pieces)
        bare += piece.text;
    std::string filled;
    if (std::optional<std::string> plainly = formatPlainly(bare, first, second)) {
        filled = std::move(*plainly);
    } else if (const char* byLibrary = tiparm(bare.c_str(), first, second)) {
        filled = byLibrary;
    }
    // Each delay's padding goes where the delay stands, counted from the end while only plain
    // text follows it, as in every description known; at the end otherwise.
    const std::size_t length = filled.size();
    std::size_t tail = 0;
    bool plainTail = true;
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        filled.insert(plainTail && tail <= length ? length - tail : length, piece->padding);
        tail += piece->text.size();
        plainTail = plainTail && piece->text.find('%') == std::string::npos;
    }
    return filled;
}

}  // namespace zephyra
