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

// These figures repeat the limits that flush tests, screenColumns and screenRows, and must change
// with them.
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
        attr_t blankAttrs = A_NORMAL;  // for a space
        short blankPair = 0;
    };
    std::array<Glyph, 256> glyphs;
    std::array<Style, 256> styles;
    // The same with black as the terminal's default background; empty without the pairs for it.
    std::array<Style, 256> onDefaultBlack;
    bool defaultBlackPairs = false;
    bool ownColoursFirst = false;  // pair 0 is the terminal's own colours from the start
    // What shows on a space of each attribute: its background, or reverse video.
    std::array<int, 256> background;
};

HostDisplay::HostDisplay(HostTerminal& terminal, bool forceMonochrome)
    : terminal_(terminal),
      depth_(chooseDepth(forceMonochrome)),
      tables_(std::make_unique<Tables>()) {
    const char* enterScreen = tigetstr("smcup");
    alternateScreen_ = enterScreen != nullptr && enterScreen != reinterpret_cast<char*>(-1) &&
                       *enterScreen != '\0';
    const int pairs = colourPairsNeeded(depth_);
    const int foregrounds = depth_ == ColourDepth::Sixteen ? 16 : 8;
    int firstPair = 0;
    if (depth_ != ColourDepth::Monochrome) {
        // A terminal without back-colour erase fills what it erases and scrolls in with its own
        // background: curses then knows those blanks only as the terminal's own colours, pair 0,
        // and the PC colours follow from pair 1. Otherwise pair 0 is light grey on black like
        // every other pair until the terminal has said its background is black. With pairs
        // enough, each foreground on the terminal's own background follows the PC colours.
        tables_->defaultBlackPairs = COLOR_PAIRS > pairs + foregrounds;
        tables_->ownColoursFirst =
            tables_->defaultBlackPairs && tigetflag("bce") <= 0 && use_default_colors() == OK;
        if (tables_->ownColoursFirst) {
            firstPair = 1;
        } else {
            assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        }
        for (int back = 0; back < 8; ++back) {
            for (int fore = 0; fore < foregrounds; ++fore) {
                const int pair = firstPair + colourPair({fore, back}, depth_);
                if (pair != 0)
                    init_pair(static_cast<short>(pair), static_cast<short>(fore),
                              static_cast<short>(back));
            }
        }
        if (tables_->defaultBlackPairs) {
            for (int fore = 0; fore < foregrounds; ++fore)
                init_pair(static_cast<short>(firstPair + pairs + fore), static_cast<short>(fore),
                          -1);
        }
    }
    const bool blink = (termattrs() & A_BLINK) != 0;
    for (int attr = 0; attr < 256; ++attr) {
        const CellStyle style = cellStyle(static_cast<std::uint8_t>(attr), depth_);
        attr_t attrs = A_NORMAL;
        if (style.bold) attrs |= A_BOLD;
        if (style.blink && blink) attrs |= A_BLINK;
        if (style.reverse) attrs |= A_REVERSE;
        const auto at = static_cast<std::size_t>(attr);
        tables_->background[at] = style.reverse ? 8 : style.back;
        const auto pair = static_cast<short>(firstPair + colourPair(style, depth_));
        tables_->styles[at] = {attrs, pair, attrs, pair};
        tables_->onDefaultBlack[at] = tables_->styles[at];
        if (style.back == 0 && tables_->defaultBlackPairs)
            tables_->onDefaultBlack[at] = {
                attrs, static_cast<short>(firstPair + pairs + style.fore), A_NORMAL, 0};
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

HostDisplay::~HostDisplay() {
    if (pending_ && !alternateScreen_) flush();
}

// Nothing is sent here. Of several frames presented between two flushes, only the last reaches the
// terminal.
void HostDisplay::present(const VideoMemory& cells, const CursorState& cursor) {
    presented_ = cells;
    presentedCursor_ = cursor;
    pending_ = true;
}

void HostDisplay::flush() {
    if (terminal_.signals().takeResize()) followResize();
    if (LINES < screenRows || COLS < screenColumns) {
        if (!noticeShown_) showSizeNotice();
        return;
    }
    if (!pending_ && shownValid_) return;
    pending_ = false;
    noticeShown_ = false;
    // Cells already shown in explicit black look the same and stay as they are.
    if (answer_ == TerminalAnswer::BlackBackground && tables_->defaultBlackPairs &&
        !blackIsDefault_)
        takeDefaultBlack();
    // A row with a change is given to curses whole, so that how each of its blanks is styled
    // depends on the row alone; curses sends only the cells that differ.
    if (shownValid_) {
        int lastRow = -1;
        for (const CellRun& run : changedRuns(shown_, presented_)) {
            if (const int row = run.index / screenColumns; row != lastRow) {
                drawRow(presented_, row);
                lastRow = row;
            }
        }
    } else {
        werase(stdscr);
        for (int row = 0; row < screenRows; ++row)
            drawRow(presented_, row);
        shownValid_ = true;
    }
    shown_ = presented_;
    placeCursor(presentedCursor_);
    wrefresh(stdscr);
}

// After a resize the terminal's contents are unknown: the next presentation repaints it all.
void HostDisplay::followResize() {
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    clearok(curscr, TRUE);
    shownValid_ = false;
}

void HostDisplay::showSizeNotice() {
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

// The cells of one row as curses is given them. A space shows only its background, so it takes
// the colours of the nearest character to its left on the same background, and saves a colour
// change. The blanks on black before the first character and after the last one are the
// screen's background blank, which curses can leave to the terminal's erase and scroll.
void HostDisplay::styleRow(const VideoMemory& cells, int row, RowCells& out) const {
    const auto& styles = blackIsDefault_ ? tables_->onDefaultBlack : tables_->styles;
    const auto cellAt = [&](int column) {
        return cells[static_cast<std::size_t>(row * screenColumns + column)];
    };
    const auto isBlank = [&](int column) { return tables_->glyphs[cellAt(column).ch].ch == L' '; };
    int first = 0;
    while (first < screenColumns && isBlank(first))
        ++first;
    int last = screenColumns - 1;
    while (last >= 0 && isBlank(last))
        --last;
    int left = -1;  // the nearest character to the left
    for (int column = 0; column < screenColumns; ++column) {
        const Cell cell = cellAt(column);
        const Tables::Glyph& glyph = tables_->glyphs[cell.ch];
        const Tables::Style& style = styles[cell.attr];
        const wchar_t text[2] = {glyph.ch, L'\0'};
        attr_t attrs = glyph.attrs | style.attrs;
        short pair = style.pair;
        if (glyph.ch != L' ') {
            left = column;
        } else if ((column < first || column > last) &&
                   tables_->background[cell.attr] == tables_->background[0x07]) {
            attrs = A_NORMAL;
            pair = blackIsDefault_ ? short{0} : tables_->styles[0x07].pair;
        } else if (left >= 0 &&
                   tables_->background[cellAt(left).attr] == tables_->background[cell.attr]) {
            const Tables::Style& neighbour = styles[cellAt(left).attr];
            attrs = neighbour.attrs;
            pair = neighbour.pair;
        } else {
            attrs = style.blankAttrs;
            pair = style.blankPair;
        }
        setcchar(&out[static_cast<std::size_t>(column)], text, attrs, pair, nullptr);
    }
}

void HostDisplay::drawRow(const VideoMemory& cells, int row) {
    RowCells styled{};
    styleRow(cells, row, styled);
    mvwadd_wchnstr(stdscr, row, 0, styled.data(), screenColumns);
}

// Black as the terminal's default from now on. What is shown in explicit black looks the same:
// curses is told that the screen already shows it the new way, so that nothing is sent again.
// Pair 0 and the default-background pairs are the terminal's own colours from now on.
void HostDisplay::takeDefaultBlack() {
    blackIsDefault_ = true;
    if (!tables_->ownColoursFirst) assume_default_colors(-1, -1);
    wbkgdset(stdscr, static_cast<chtype>(COLOR_PAIR(0)));
    if (!shownValid_) return;
    for (int row = 0; row < screenRows; ++row) {
        RowCells styled{};
        styleRow(shown_, row, styled);
        mvwadd_wchnstr(curscr, row, 0, styled.data(), screenColumns);
        mvwadd_wchnstr(stdscr, row, 0, styled.data(), screenColumns);
    }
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
