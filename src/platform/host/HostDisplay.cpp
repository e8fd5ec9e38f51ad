#include "platform/host/HostDisplay.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cwchar>

#include "platform/Cp437.h"
#include "platform/host/Curses.h"
#include "platform/host/FrameDiff.h"
#include "platform/host/GlyphFallback.h"

namespace zephyra {

namespace {

wchar_t decodeGlyph(std::string_view utf8) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    if (byte(0) < 0x80) return static_cast<wchar_t>(byte(0));
    const std::size_t extra = byte(0) < 0xE0 ? 1 : byte(0) < 0xF0 ? 2 : 3;
    auto value = static_cast<wchar_t>(byte(0) & (0x3F >> extra));
    for (std::size_t i = 1; i <= extra && i < utf8.size(); ++i)
        value = static_cast<wchar_t>((value << 6) | (byte(i) & 0x3F));
    return value;
}

bool localeCanShow(wchar_t ch) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(bytes, ch, &state) != static_cast<std::size_t>(-1);
}

const cchar_t* lineDrawingSymbol(LineDrawing symbol) {
    switch (symbol) {
        case LineDrawing::HLine:
            return WACS_HLINE;
        case LineDrawing::VLine:
            return WACS_VLINE;
        case LineDrawing::ULCorner:
            return WACS_ULCORNER;
        case LineDrawing::URCorner:
            return WACS_URCORNER;
        case LineDrawing::LLCorner:
            return WACS_LLCORNER;
        case LineDrawing::LRCorner:
            return WACS_LRCORNER;
        case LineDrawing::LTee:
            return WACS_LTEE;
        case LineDrawing::RTee:
            return WACS_RTEE;
        case LineDrawing::TTee:
            return WACS_TTEE;
        case LineDrawing::BTee:
            return WACS_BTEE;
        case LineDrawing::Plus:
            return WACS_PLUS;
        case LineDrawing::Board:
            return WACS_BOARD;
        case LineDrawing::CheckerBoard:
            return WACS_CKBOARD;
        case LineDrawing::Block:
            return WACS_BLOCK;
        case LineDrawing::UpArrow:
            return WACS_UARROW;
        case LineDrawing::DownArrow:
            return WACS_DARROW;
        case LineDrawing::LeftArrow:
            return WACS_LARROW;
        case LineDrawing::RightArrow:
            return WACS_RARROW;
        case LineDrawing::Diamond:
            return WACS_DIAMOND;
        case LineDrawing::Bullet:
            return WACS_BULLET;
        case LineDrawing::Degree:
            return WACS_DEGREE;
        case LineDrawing::PlusMinus:
            return WACS_PLMINUS;
        case LineDrawing::GreaterEqual:
            return WACS_GEQUAL;
        case LineDrawing::LessEqual:
            return WACS_LEQUAL;
        case LineDrawing::Pi:
            return WACS_PI;
        case LineDrawing::Sterling:
            return WACS_STERLING;
        case LineDrawing::None:
            break;
    }
    return nullptr;
}

ColourDepth chooseDepth(bool forceMonochrome) {
    const char* noColour = std::getenv("NO_COLOR");
    if (forceMonochrome || (noColour != nullptr && *noColour != '\0') || !has_colors())
        return ColourDepth::Monochrome;
    if (start_color() != OK) return ColourDepth::Monochrome;
    if (COLORS >= 16 && COLOR_PAIRS >= colourPairsNeeded(ColourDepth::Sixteen))
        return ColourDepth::Sixteen;
    if (COLORS >= 8 && COLOR_PAIRS >= colourPairsNeeded(ColourDepth::Eight))
        return ColourDepth::Eight;
    return ColourDepth::Monochrome;
}

constexpr std::string_view sizeNotice = "Please make the terminal at least 80 x 25.";

}  // namespace

// Prepared once: what each character code is drawn with, and each attribute byte.
struct HostDisplay::Tables {
    struct Glyph {
        wchar_t ch = L' ';
        attr_t attrs = A_NORMAL;  // A_ALTCHARSET for a line-drawing symbol
    };
    struct Style {
        attr_t attrs = A_NORMAL;
        short pair = 0;
    };
    std::array<Glyph, 256> glyphs;
    std::array<Style, 256> styles;
};

HostDisplay::HostDisplay(HostTerminal& terminal, bool forceMonochrome)
    : terminal_(terminal),
      depth_(chooseDepth(forceMonochrome)),
      tables_(std::make_unique<Tables>()) {
    if (depth_ != ColourDepth::Monochrome) {
        // Pair 0 is light grey on black like every other pair, whatever the terminal's defaults.
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        const int foregrounds = depth_ == ColourDepth::Sixteen ? 16 : 8;
        for (int back = 0; back < 8; ++back) {
            for (int fore = 0; fore < foregrounds; ++fore) {
                const int pair = colourPair({fore, back}, depth_);
                if (pair != 0)
                    init_pair(static_cast<short>(pair), static_cast<short>(fore),
                              static_cast<short>(back));
            }
        }
    }
    const bool blink = (termattrs() & A_BLINK) != 0;
    for (int attr = 0; attr < 256; ++attr) {
        const CellStyle style = cellStyle(static_cast<std::uint8_t>(attr), depth_);
        attr_t attrs = A_NORMAL;
        if (style.bold) attrs |= A_BOLD;
        if (style.blink && blink) attrs |= A_BLINK;
        if (style.reverse) attrs |= A_REVERSE;
        tables_->styles[static_cast<std::size_t>(attr)] = {
            attrs, static_cast<short>(colourPair(style, depth_))};
    }
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        Tables::Glyph& glyph = tables_->glyphs[c];
        glyph.ch = decodeGlyph(cp437Glyph(c));
        if (localeCanShow(glyph.ch)) continue;
        if (const cchar_t* symbol = lineDrawingSymbol(lineDrawingOf(c))) {
            wchar_t text[CCHARW_MAX + 1] = {};
            short pair = 0;
            if (getcchar(symbol, text, &glyph.attrs, &pair, nullptr) == OK && text[0] != 0) {
                glyph.ch = text[0];
                continue;
            }
        }
        glyph.ch = static_cast<wchar_t>(asciiLookAlike(c));
        glyph.attrs = A_NORMAL;
    }
}

HostDisplay::~HostDisplay() = default;

void HostDisplay::present(const VideoMemory& cells, const CursorState& cursor) {
    if (terminal_.signals().takeResize()) followResize();
    if (LINES < screenRows || COLS < screenColumns) {
        if (!noticeShown_) showSizeNotice();
        return;
    }
    terminal_.setKeysDiscarded(false);
    if (shownValid_) {
        for (const CellRun& run : changedRuns(shown_, cells))
            drawRun(cells, run.index, run.count);
    } else {
        werase(stdscr);
        for (int row = 0; row < screenRows; ++row)
            drawRun(cells, row * screenColumns, screenColumns);
        shownValid_ = true;
    }
    shown_ = cells;
    placeCursor(cursor);
    wrefresh(stdscr);
}

// After a resize the terminal's contents are unknown: the next presentation repaints it all.
void HostDisplay::followResize() {
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    clearok(curscr, TRUE);
    shownValid_ = false;
    noticeShown_ = false;
}

void HostDisplay::showSizeNotice() {
    terminal_.setKeysDiscarded(true);
    werase(stdscr);
    wattrset(stdscr, A_NORMAL);
    mvwaddnstr(stdscr, 0, 0, sizeNotice.data(), static_cast<int>(sizeNotice.size()));
    curs_set(0);
    cursorShape_ = 0;
    leaveok(stdscr, TRUE);
    wrefresh(stdscr);
    shownValid_ = false;
    noticeShown_ = true;
}

void HostDisplay::drawRun(const VideoMemory& cells, int index, int count) {
    std::array<cchar_t, screenColumns> run{};
    for (int i = 0; i < count; ++i) {
        const Cell cell = cells[static_cast<std::size_t>(index + i)];
        const Tables::Glyph& glyph = tables_->glyphs[cell.ch];
        const Tables::Style& style = tables_->styles[cell.attr];
        const wchar_t text[2] = {glyph.ch, L'\0'};
        setcchar(&run[static_cast<std::size_t>(i)], text, glyph.attrs | style.attrs, style.pair,
                 nullptr);
    }
    mvwadd_wchnstr(stdscr, index / screenColumns, index % screenColumns, run.data(), count);
}

void HostDisplay::placeCursor(const CursorState& cursor) {
    const int shape = cursor.visible ? 1 : 0;
    if (shape != cursorShape_) {
        curs_set(shape);
        cursorShape_ = shape;
    }
    // A hidden cursor may stay wherever the last output left it.
    leaveok(stdscr, cursor.visible ? FALSE : TRUE);
    if (cursor.visible) wmove(stdscr, cursor.row - 1, cursor.column - 1);
}

}  // namespace zephyra
