#include "platform/terminal/HostDisplay.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/Cp437.h"
#include "platform/terminal/GlyphFallback.h"

namespace zephyra {

namespace {

char32_t decodeGlyph(std::string_view utf8) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    if (byte(0) < 0x80) return byte(0);
    const std::size_t extra = byte(0) < 0xE0 ? 1 : byte(0) < 0xF0 ? 2 : 3;
    char32_t value = byte(0) & (0x3Fu >> extra);
    for (std::size_t i = 1; i <= extra && i < utf8.size(); ++i)
        value = (value << 6) | (byte(i) & 0x3Fu);
    return value;
}

// The glyph in the locale's own encoding, when the locale has it.
bool inLocale(char32_t ch, Glyph& glyph) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(ch), &state);
    if (length == static_cast<std::size_t>(-1) || length == 0 || length > glyph.bytes.size())
        return false;
    std::copy_n(bytes, length, glyph.bytes.begin());
    glyph.length = static_cast<std::uint8_t>(length);
    return true;
}

// The character of the standard line-drawing set for each symbol, which the terminal's own
// description maps to the character it shows it with.
char lineDrawingKey(LineDrawing symbol) {
    using enum LineDrawing;
    switch (symbol) {
        case HLine:
            return 'q';
        case VLine:
            return 'x';
        case ULCorner:
            return 'l';
        case URCorner:
            return 'k';
        case LLCorner:
            return 'm';
        case LRCorner:
            return 'j';
        case LTee:
            return 't';
        case RTee:
            return 'u';
        case TTee:
            return 'w';
        case BTee:
            return 'v';
        case Plus:
            return 'n';
        case Board:
            return 'h';
        case CheckerBoard:
            return 'a';
        case Block:
            return '0';
        case UpArrow:
            return '-';
        case DownArrow:
            return '.';
        case LeftArrow:
            return ',';
        case RightArrow:
            return '+';
        case Diamond:
            return '`';
        case Bullet:
            return '~';
        case Degree:
            return 'f';
        case PlusMinus:
            return 'g';
        case GreaterEqual:
            return 'z';
        case LessEqual:
            return 'y';
        case Pi:
            return '{';
        case Sterling:
            return '}';
        case None:
            break;
    }
    return '\0';
}

bool inLineDrawingSet(LineDrawing symbol, const TerminalDescription& terminal, Glyph& glyph) {
    const char key = lineDrawingKey(symbol);
    const std::string& pairs = terminal.lineDrawingChars;
    if (key == '\0' || terminal.lineDrawingOn.empty()) return false;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] != key) continue;
        glyph.bytes[0] = pairs[i + 1];
        glyph.length = 1;
        glyph.lineDrawing = true;
        return true;
    }
    return false;
}

ColourDepth chooseDepth(const TerminalDescription& terminal, bool forceMonochrome) {
    const char* noColour = std::getenv("NO_COLOR");
    if (forceMonochrome || (noColour != nullptr && *noColour != '\0') ||
        terminal.foreground.empty() || terminal.background.empty())
        return ColourDepth::Monochrome;
    if (terminal.colours >= 16) return ColourDepth::Sixteen;
    if (terminal.colours >= 8) return ColourDepth::Eight;
    return ColourDepth::Monochrome;
}

// What each character code is sent as: its glyph in the locale's encoding, else a symbol of the
// terminal's line-drawing set that looks alike, else an ASCII look-alike.
GlyphTable glyphTable(const TerminalDescription& terminal) {
    GlyphTable glyphs{};
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        Glyph& glyph = glyphs[c];
        if (inLocale(decodeGlyph(cp437Glyph(c)), glyph)) continue;
        if (inLineDrawingSet(lineDrawingOf(c), terminal, glyph)) continue;
        glyph.bytes[0] = asciiLookAlike(c);
        glyph.length = 1;
    }
    return glyphs;
}

constexpr std::string_view sizeNotice = "Please make the terminal at least 80 x 25.";

}  // namespace

HostDisplay::HostDisplay(HostTerminal& terminal, bool forceMonochrome)
    : terminal_(terminal),
      depth_(chooseDepth(terminal.description(), forceMonochrome)),
      glyphs_(glyphTable(terminal.description())),
      writer_(terminal.description(), glyphs_) {
    const TerminalDescription& description = terminal.description();
    alternateScreen_ = !description.enterAlternate.empty();
    defaultBlackPossible_ = depth_ != ColourDepth::Monochrome && !description.ownColours.empty();
    const bool blink = !description.blink.empty();
    for (int attr = 0; attr < 256; ++attr) {
        const CellStyle cell = cellStyle(static_cast<std::uint8_t>(attr), depth_);
        TermStyle& style = styles_[static_cast<std::size_t>(attr)];
        style.fore = static_cast<std::int8_t>(cell.fore);
        style.back = static_cast<std::int8_t>(cell.back);
        style.bold = cell.bold;
        style.blink = cell.blink && blink;
        style.reverse = cell.reverse;
        TermStyle& onBlack = onDefaultBlack_[static_cast<std::size_t>(attr)];
        onBlack = style;
        if (defaultBlackPossible_ && onBlack.back == 0) onBlack.back = -1;
    }
    size_ = terminal.size();
    writer_.setSize(size_.rows, size_.columns);
}

HostDisplay::~HostDisplay() {
    if (pending_ && !alternateScreen_) flush();
    std::string bytes = writer_.reset();
    // On the normal screen the shell goes on below what the program showed.
    if (!alternateScreen_)
        bytes +=
            TerminalDescription::format(terminal_.description().cursorAddress, size_.rows - 1, 0);
    terminal_.writeRaw(bytes);
}

void HostDisplay::present(const VideoMemory& cells, const CursorState& cursor) {
    presented_ = cells;
    presentedCursor_ = cursor;
    pending_ = true;
}

void HostDisplay::flush() {
    if (terminal_.signals().takeResize()) followSize();
    if (size_.rows < screenRows || size_.columns < screenColumns) {
        if (!noticeShown_) {
            terminal_.writeRaw(writer_.showText(sizeNotice));
            shownValid_ = false;
            noticeShown_ = true;
        }
        return;
    }
    if (!pending_ && shownValid_) return;
    pending_ = false;
    noticeShown_ = false;
    if (answer_ == TerminalAnswer::BlackBackground && defaultBlackPossible_ && !blackIsDefault_)
        takeDefaultBlack();
    terminal_.writeRaw(writer_.update(termFrame(presented_), presentedCursor_));
    shownValid_ = true;
}

// After a resize the terminal's contents are unknown: the next presentation repaints it all.
void HostDisplay::followSize() {
    size_ = terminal_.size();
    writer_.setSize(size_.rows, size_.columns);
    terminal_.noteSize(size_.rows);
    shownValid_ = false;
}

TermFrame HostDisplay::termFrame(const VideoMemory& cells) const {
    const auto& styles = blackIsDefault_ ? onDefaultBlack_ : styles_;
    TermFrame frame;
    for (std::size_t i = 0; i < cells.size(); ++i)
        frame[i] = {cells[i].ch, styles[cells[i].attr]};
    return frame;
}

// Black as the terminal's own background from now on. What is shown in explicit black looks the
// same, and is not sent again.
void HostDisplay::takeDefaultBlack() {
    blackIsDefault_ = true;
    writer_.takeBlackAsOwn();
}

}  // namespace zephyra
