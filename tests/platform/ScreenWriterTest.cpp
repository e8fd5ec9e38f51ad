/*
 * Feeds the bytes that ScreenWriter returns for a run of generated 25 by 80 frames to a small
 * terminal model, and compares the model with each frame cell by cell. The model keeps its cells,
 * cursor, style and scrolling region from one step to the next, so each update has to be fed once
 * and in order, and an error in one step can surface in a later one. Frames come from a seeded
 * generator, which makes a failing step repeatable. A second test draws three frames for the
 * installed terminal types and searches the output for delay text.
 */
#include "platform/terminal/ScreenWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/Cp437.h"
#include "platform/terminal/GlyphFallback.h"
#include "platform/terminal/TermStyle.h"

namespace zephyra {
namespace {

// A terminal as the writer's output leaves it: the control sequences of the terminal types
// checked here, automatic margins with the delayed wrap, scrolling regions, the line-drawing set
// by ESC ( 0 or by shifting to G1, and erasing with or without back-colour erase.
class Emulator {
  public:
    // One screen position. The text holds the whole byte sequence of a character, and lineDrawing
    // tells a 'q' that shows as a line from the letter q.
    struct Cell {
        std::string text = " ";
        bool lineDrawing = false;
        TermStyle style;
    };

    // The scrolling region starts as the whole screen, rows 0 to rows - 1.
    Emulator(int rows, int columns, bool backColourErase)
        : rows_(rows),
          columns_(columns),
          bce_(backColourErase),
          cells_(static_cast<std::size_t>(rows * columns)),
          bottom_(rows - 1) {}

    // Each branch moves i past what it consumed. A control sequence must lie whole within one
    // call, because no half-read sequence is kept for the next; one cut short makes bytes.at
    // throw.
    void feed(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c == 0x1b) {
                i = escape(bytes, i + 1);
            } else if (c == '\r') {
                column_ = 0, pendingWrap_ = false, ++i;
            } else if (c == '\n') {
                lineFeed(), ++i;
            } else if (c == '\b') {
                // Like the carriage return, a backspace drops a delayed wrap; in column 0 the
                // cursor stays put.
                column_ = std::max(column_ - 1, 0), pendingWrap_ = false, ++i;
            } else if (c == 0x0e || c == 0x0f) {
                // 0x0e selects G1 and 0x0f goes back to G0. Which of the two draws lines is set
                // separately in escape.
                shifted_ = c == 0x0e, ++i;
            } else if (c == 0x07) {
                ++i;
            } else {
                // A failure here leaves only feed: the rest of the bytes are dropped and the
                // caller goes on.
                ASSERT_GE(c, 0x20) << "control byte " << int{c};
                // The lead byte gives the length of a UTF-8 character: 0xE2, for example, starts
                // three bytes, which together fill one cell.
                std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                print(bytes.substr(i, length));
                i += length;
            }
        }
    }

    const Cell& at(int row, int column) const {
        return cells_[static_cast<std::size_t>(row * columns_ + column)];
    }
    int row() const { return row_; }
    int column() const { return column_; }

  private:
    Cell& cell(int row, int column) {
        return cells_[static_cast<std::size_t>(row * columns_ + column)];
    }
    // What an erased position holds: a space with no attributes. With back-colour erase it takes
    // the background in force at that moment, otherwise the terminal's own, -1.
    Cell erased() const {
        Cell blank;
        blank.style = {-1, bce_ ? style_.back : std::int8_t{-1}, false, false, false};
        return blank;
    }

    void print(const std::string& text) {
        // A character in the last column leaves the cursor there, and only the next printed one
        // moves to the following line. This is why the bottom right cell can be filled without
        // scrolling the screen, as long as the cursor is moved before anything else is printed.
        if (pendingWrap_) {
            column_ = 0;
            lineFeed();
        }
        const bool drawing = shifted_ ? g1Drawing_ : g0Drawing_;
        // Bytes below 0x5f look the same in the line-drawing set, so 'A' (0x41) stays a letter
        // while 'q' (0x71) becomes a line.
        cell(row_, column_) = {text, drawing && text.size() == 1 && text[0] >= 0x5f, style_};
        if (column_ == columns_ - 1) {
            pendingWrap_ = true;
        } else {
            ++column_;
        }
    }

    // Keeps the column. Only the bottom row of the region scrolls; on the screen's last row below
    // a smaller region the cursor does not move.
    void lineFeed() {
        pendingWrap_ = false;
        if (row_ == bottom_) {
            scroll(1);
        } else if (row_ < rows_ - 1) {
            ++row_;
        }
    }

    // Moves the region's rows up by n (down when negative), erasing those that come in.
    void scroll(int n) {
        for (int step = 0; step < std::abs(n); ++step) {
            if (n > 0) {
                // Copies from the top down, and the other direction from the bottom up, so that no
                // row is overwritten before it has been copied.
                for (int r = top_; r < bottom_; ++r)
                    for (int c = 0; c < columns_; ++c)
                        cell(r, c) = cell(r + 1, c);
                for (int c = 0; c < columns_; ++c)
                    cell(bottom_, c) = erased();
            } else {
                for (int r = bottom_; r > top_; --r)
                    for (int c = 0; c < columns_; ++c)
                        cell(r, c) = cell(r - 1, c);
                for (int c = 0; c < columns_; ++c)
                    cell(top_, c) = erased();
            }
        }
    }

    // Applies the parameters from left to right, so in 0;1;44 the reset comes first and bold on
    // blue remains.
    void sgr(const std::vector<int>& params) {
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int p = params[i];
            if (p == 0) {
                style_ = {};
            } else if (p == 1) {
                style_.bold = true;
            } else if (p == 5) {
                style_.blink = true;
            } else if (p == 7) {
                style_.reverse = true;
            } else if (p >= 30 && p <= 37) {
                style_.fore = static_cast<std::int8_t>(p - 30);
            } else if (p >= 40 && p <= 47) {
                style_.back = static_cast<std::int8_t>(p - 40);
            } else if (p >= 90 && p <= 97) {
                // The bright colours 90 to 97 become 8 to 15, as do the backgrounds 100 to 107
                // below.
                style_.fore = static_cast<std::int8_t>(p - 82);
            } else if (p >= 100 && p <= 107) {
                style_.back = static_cast<std::int8_t>(p - 92);
            } else if (p == 39) {
                style_.fore = -1;
            } else if (p == 49) {
                // The indexed form takes three parameters: 38;5;12 sets the foreground to 12, and
                // i skips the 5 and the 12 so that they are not read as attributes.
                style_.back = -1;
            } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
                (p == 38 ? style_.fore : style_.back) = static_cast<std::int8_t>(params[i + 2]);
                i += 2;
            } else if (p != 10 && p != 22 && p != 25 && p != 27) {
                ADD_FAILURE() << "unexpected attribute " << p;
            }
        }
    }

    // Takes the index just after the ESC and returns the index of the first byte after the
    // sequence, where feed carries on.
    std::size_t escape(const std::string& bytes, std::size_t i) {
        const char kind = bytes.at(i);
        if (kind == '(' || kind == ')') {
            (kind == '(' ? g0Drawing_ : g1Drawing_) = bytes.at(i + 1) == '0';
            return i + 2;
        }
        if (kind == 'D') {  // index: a line feed
            lineFeed();
            return i + 1;
        }
        // Reverse index, the mirror of lineFeed: at the top of the region the rows move down,
        // elsewhere the cursor goes up one.
        if (kind == 'M') {
            if (row_ == top_) {
                scroll(-1);
            } else if (row_ > 0) {
                --row_;
            }
            return i + 1;
        }
        if (kind == ']') {  // a query: up to the string terminator
            return bytes.find("\x1b\\", i) + 2;
        }
        EXPECT_EQ(kind, '[') << "escape " << kind;
        std::size_t j = i + 1;
        bool privateMode = false;
        // The mark is kept only for the failure message; private modes are otherwise handled like
        // the rest.
        if (bytes.at(j) == '?') privateMode = true, ++j;
        std::vector<int> params;
        std::string number;
        // An omitted number counts as 0, so ";5" gives 0 and 5.
        for (; j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';'); ++j) {
            if (bytes[j] == ';') {
                params.push_back(number.empty() ? 0 : std::stoi(number));
                number.clear();
            } else {
                number += bytes[j];
            }
        }
        // The last number has no semicolon after it and is added here. A sequence without any
        // parameters leaves the list empty, while "5;" gives 5 and 0.
        if (!number.empty() || !params.empty())
            params.push_back(number.empty() ? 0 : std::stoi(number));
        const char final = bytes.at(j);
        // A missing parameter and a 0 both give the fallback, so a bare H goes to row 1, column 1.
        const auto param = [&](std::size_t k, int fallback) {
            return k < params.size() && params[k] != 0 ? params[k] : fallback;
        };
        // Cursor movement and erasing cancel a delayed wrap, but a change of style or mode does
        // not: a character printed after a mere colour change at the margin still goes to the next
        // line.
        if (final != 'm' && final != 'h' && final != 'l' && final != 'c') pendingWrap_ = false;
        switch (final) {
            case 'H':
                // Parameters count from 1 and the fields from 0. Positions beyond the screen stop
                // at its edge: row 99 of 25 becomes index 24.
                row_ = std::min(param(0, 1), rows_) - 1;
                column_ = std::min(param(1, 1), columns_) - 1;
                break;
            case 'G':
                column_ = std::min(param(0, 1), columns_) - 1;
                break;
            case 'd':
                row_ = std::min(param(0, 1), rows_) - 1;
                break;
            case 'C':
                column_ = std::min(column_ + param(0, 1), columns_ - 1);
                break;
            case 'D':
                column_ = std::max(column_ - param(0, 1), 0);
                break;
            case 'A':
                row_ = std::max(row_ - param(0, 1), 0);
                break;
            case 'B':
                row_ = std::min(row_ + param(0, 1), rows_ - 1);
                break;
            case 'J':  // 0 from the cursor on, 2 all
                for (int r = 0; r < rows_; ++r)
                    for (int c = 0; c < columns_; ++c)
                        if (param(0, 0) == 2 || r > row_ || (r == row_ && c >= column_))
                            cell(r, c) = erased();
                break;
            case 'K':
                for (int c = column_; c < columns_; ++c)
                    cell(row_, c) = erased();
                break;
            case 'X':
                // Erases in place: the cursor stays, and the count stops at the right margin.
                for (int c = column_; c < std::min(columns_, column_ + param(0, 1)); ++c)
                    cell(row_, c) = erased();
                break;
            case 'r':
                // Without parameters the region is the whole screen again. Setting it also sends
                // the cursor to the top left corner, so a position held from before no longer
                // applies.
                top_ = param(0, 1) - 1;
                bottom_ = std::min(param(1, rows_), rows_) - 1;
                row_ = column_ = 0;
                break;
            case 'S':
                scroll(param(0, 1));
                break;
            case 'T':
                scroll(-param(0, 1));
                break;
            case 'm':
                // A bare m means reset, the same as 0.
                sgr(params.empty() ? std::vector<int>{0} : params);
                break;
            // Modes and queries change neither the cells nor the cursor here.
            case 'h':
            case 'l':
            case 'c':
                break;
            default:
                ADD_FAILURE() << "unexpected sequence ending in " << final
                              << (privateMode ? " (private)" : "");
        }
        return j + 1;
    }

    int rows_, columns_;
    bool bce_;
    std::vector<Cell> cells_;
    int row_ = 0, column_ = 0;
    // The first and last row of the scrolling region, counted from 0, both included.
    int top_ = 0, bottom_ = 0;
    bool pendingWrap_ = false;
    // Given to each printed character; its background also colours erased cells when bce_ is set.
    TermStyle style_;
    // What G0 and G1 hold, and whether G1 is the one in use.
    bool g0Drawing_ = false, g1Drawing_ = false, shifted_ = false;
};

// Takes the text of each code as it is, with its length in bytes, for a terminal that can show all
// the glyphs.
GlyphTable unicodeGlyphs() {
    GlyphTable glyphs{};
    for (int code = 0; code < 256; ++code) {
        const std::string_view text = cp437Glyph(static_cast<std::uint8_t>(code));
        Glyph& glyph = glyphs[static_cast<std::size_t>(code)];
        glyph.length = static_cast<std::uint8_t>(text.size());
        std::copy(text.begin(), text.end(), glyph.bytes.begin());
    }
    return glyphs;
}

// As a locale without the glyphs shows them: box drawing from the terminal's line-drawing set,
// the rest as ASCII.
GlyphTable lineDrawingGlyphs() {
    GlyphTable glyphs{};
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        Glyph& glyph = glyphs[c];
        const LineDrawing symbol = lineDrawingOf(c);
        // Only these four symbols come from the terminal's set. The other codes, further
        // line-drawing symbols included, get an ASCII look-alike.
        glyph.lineDrawing = symbol == LineDrawing::HLine || symbol == LineDrawing::VLine ||
                            symbol == LineDrawing::ULCorner || symbol == LineDrawing::Plus;
        // In the terminal's line-drawing set q is the horizontal line, x the vertical one, l the
        // upper left corner and n the crossing.
        glyph.bytes[0] = symbol == LineDrawing::HLine      ? 'q'
                         : symbol == LineDrawing::VLine    ? 'x'
                         : symbol == LineDrawing::ULCorner ? 'l'
                         : symbol == LineDrawing::Plus     ? 'n'
                                                           : asciiLookAlike(c);
    }
    return glyphs;
}

// With black as the terminal's own background, the terminal's own background is black.
bool looksAsFramed(Emulator::Cell shown, TermCell wanted, const Glyph& glyph, bool blackIsOwn) {
    // Both cells are copies, so -1 and 0 can be made equal here without touching the frame or the
    // terminal.
    if (blackIsOwn) {
        for (TermStyle* style : {&shown.style, &wanted.style}) {
            if (style->back == -1) style->back = 0;
        }
    }
    const bool blank = glyph.blank();
    if (blank != (shown.text == " " && !shown.lineDrawing)) return false;
    // The colour that fills a cell with no ink: reversed, it is the foreground together with bold,
    // otherwise the background alone. Blink counts in both cases.
    const auto background = [](const TermStyle& s) {
        return s.reverse ? std::make_tuple(s.fore, s.bold, true, s.blink)
                         : std::make_tuple(s.back, false, false, s.blink);
    };
    // The foreground of a blank cannot be seen, so the writer may erase instead of printing
    // spaces: an erased cell with colours -1 on 1 passes for a wanted space with 14 on 1.
    if (blank) return background(shown.style) == background(wanted.style);
    return shown.text == std::string(glyph.bytes.data(), glyph.length) &&
           shown.lineDrawing == glyph.lineDrawing && shown.style == wanted.style;
}

// Frames like the program's: a framed grid of values that scrolls by whole rows and pages, windows
// that open over it and close, characters typed here and there, the colours changed.
class FrameMaker {
  public:
    FrameMaker(unsigned seed, ColourDepth depth) : random_(seed), depth_(depth) {}

    void takeBlackAsOwn() { defaultBlack_ = true; }

    // Makes at most one change per step. With 7 nothing changes and the same frame comes again, so
    // an update with no new cells is covered too.
    TermFrame next(int step) {
        const int what = static_cast<int>(random_() % 8);
        if (step == 0 || what == 0) {
            // A jump to an unrelated offset replaces nearly all values, like paging.
            offset_ = random_() % 1000;
        } else if (what <= 2) {
            // One step of the offset moves the grid by one grid row, which is three screen rows.
            offset_ += 1;
        } else if (what == 3) {
            offset_ = offset_ > 0 ? offset_ - 1 : 0;
        } else if (what == 4) {
            window_ = !window_;
        } else if (what == 5) {
            // Edits pile up and stay at their screen position while the grid scrolls beneath them.
            edits_.push_back(static_cast<int>(random_() % screenCells));
        } else if (what == 6) {
            frameColour_ = static_cast<std::uint8_t>(random_() % 256);
        }
        return frame();
    }

    // The grid with its first row at offset, as a scroll or a page leaves it.
    TermFrame at(unsigned long offset) {
        offset_ = offset;
        return frame();
    }

  private:
    // Paints in layers, later ones covering earlier: background, top line, grid, window, edits,
    // last cell. The result depends only on the fields, so equal fields give equal frames.
    TermFrame frame() const {
        VideoMemory cells{};
        cells.fill(Cell{' ', 0x07});
        for (int column = 1; column <= 80; ++column)
            cells[static_cast<std::size_t>(cellIndex(1, column))] = Cell{205, 0x1E};
        // Six grid rows of three lines each start at screen rows 3, 6 and so on to 18, and end at
        // row 20. Their contents follow from value alone, so with the offset one higher each grid
        // row looks exactly like the one that was below it.
        for (int gridRow = 0; gridRow < 6; ++gridRow) {
            const int top = 3 + gridRow * 3;
            const unsigned long value = offset_ + static_cast<unsigned long>(gridRow);
            for (int column = 14; column <= 64; ++column) {
                // Bars stand in columns 14, 18 and so on to 62.
                const bool bar = (column - 14) % 4 == 0;
                cells[static_cast<std::size_t>(cellIndex(top, column))] =
                    Cell{static_cast<std::uint8_t>(bar ? 197 : 196), frameColour_};
                const auto at = [&](int row) {
                    return static_cast<std::size_t>(cellIndex(row, column));
                };
                if (bar) {
                    cells[at(top + 1)] = cells[at(top + 2)] = Cell{179, frameColour_};
                } else {
                    // Runs through all 256 codes as the offset changes, control codes and blanks
                    // included. With value 10 in column 16 it is 70 + 16 = 86, a 'V', and the
                    // digit beneath is (10 + 16) % 10 = 6.
                    const auto ch = static_cast<std::uint8_t>(
                        (value * 7 + static_cast<unsigned long>(column)) % 256);
                    cells[at(top + 1)] =
                        Cell{(column - 14) % 4 == 2 ? ch : std::uint8_t{' '}, 0x0E};
                    cells[at(top + 2)] =
                        Cell{static_cast<std::uint8_t>(
                                 '0' + (value + static_cast<unsigned long>(column)) % 10),
                             0x0E};
                }
            }
        }
        // The window lies over the rows that scroll, yet stays in place when the offset changes.
        // Between its borders each third column holds a letter for the row: 'J' in row 9.
        if (window_) {
            for (int row = 8; row <= 14; ++row)
                for (int column = 20; column <= 50; ++column)
                    cells[static_cast<std::size_t>(cellIndex(row, column))] =
                        Cell{static_cast<std::uint8_t>(row == 8 || row == 14 ? 205
                                                       : column % 3          ? ' '
                                                                             : 'A' + row),
                             0x4F};
        }
        for (const int edit : edits_)
            cells[static_cast<std::size_t>(edit)] =
                Cell{static_cast<std::uint8_t>('a' + edit % 26), 0xF1};
        // The bottom right cell is filled in every frame. On a terminal of just 25 by 80 this is
        // where a wrap at the wrong time would scroll everything up.
        cells[static_cast<std::size_t>(cellIndex(25, 80))] = Cell{'Z', 0x70};
        TermFrame frame;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const TermStyle style = cellStyle(cells[i].attr, depth_);
            TermStyle term{static_cast<std::int8_t>(style.fore),
                           static_cast<std::int8_t>(style.back), style.bold, style.blink,
                           style.reverse};
            // Has to match what the writer was told through its own takeBlackAsOwn, so the test
            // calls both in the same step.
            if (defaultBlack_ && term.back == 0) term.back = -1;
            frame[i] = {cells[i].ch, term};
        }
        return frame;
    }

    std::mt19937 random_;
    ColourDepth depth_;
    bool defaultBlack_ = false;
    unsigned long offset_ = 0;
    bool window_ = false;
    std::vector<int> edits_;
    std::uint8_t frameColour_ = 0x09;
};

// Whatever the frames, the terminal ends up showing each one cell for cell, with the cursor where
// the frame has it, on each terminal type, colour depth and character set, on a terminal just the
// screen's size and on a larger one.
TEST(ScreenWriter, TheTerminalShowsEveryFrame) {
    struct Case {
        const char* term;
        ColourDepth depth;
        int ownBlackFrom;  // the step from which black is the terminal's own; -1: never
        bool lineDrawing;
        int rows, columns;
    };
    // One type runs with black as its own from the start, never, and from step 150; in that last
    // case cells already drawn in black 0 are suddenly wanted as -1.
    const Case cases[] = {
        {"tmux-256color", ColourDepth::Sixteen, 0, false, 25, 80},
        {"tmux-256color", ColourDepth::Sixteen, -1, false, 25, 80},
        {"tmux-256color", ColourDepth::Sixteen, 150, false, 25, 80},
        {"screen-256color", ColourDepth::Sixteen, 0, true, 30, 100},
        {"xterm-256color", ColourDepth::Sixteen, -1, false, 25, 80},
        {"xterm-256color", ColourDepth::Sixteen, 150, true, 40, 120},
        {"linux", ColourDepth::Eight, -1, true, 25, 80},
        {"linux", ColourDepth::Monochrome, -1, false, 25, 80},
        {"tmux-256color", ColourDepth::Monochrome, -1, true, 25, 80},
        {"vt100", ColourDepth::Monochrome, -1, true, 25, 80},
        {"vt220", ColourDepth::Monochrome, -1, true, 25, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " depth " + std::to_string(static_cast<int>(c.depth)) +
                     " own black from step " + std::to_string(c.ownBlackFrom) +
                     (c.lineDrawing ? " line drawing" : " unicode") + " " +
                     std::to_string(c.columns) + "x" + std::to_string(c.rows));
        const std::optional<TerminalDescription> description = TerminalDescription::ofType(c.term);
        ASSERT_TRUE(description.has_value());
        const GlyphTable glyphs = c.lineDrawing ? lineDrawingGlyphs() : unicodeGlyphs();
        ScreenWriter writer(*description, glyphs);
        writer.setSize(c.rows, c.columns);
        // The model erases the way the description says the terminal does, so the writer is held
        // to the same assumption.
        Emulator terminal(c.rows, c.columns, description->backColourErase);
        // The same seed for every case gives the same run of changes, so cases differ only in
        // terminal, size, colours and glyphs.
        FrameMaker maker(7, c.depth);
        for (int step = 0; step < 300; ++step) {
            if (step == c.ownBlackFrom) {
                maker.takeBlackAsOwn();
                writer.takeBlackAsOwn();
            }
            const bool blackIsOwn = c.ownBlackFrom >= 0 && step >= c.ownBlackFrom;
            const TermFrame frame = maker.next(step);
            // Counted from 1. Step 3 gives row 4, column 22, visible; step 4 gives row 5, column
            // 29, hidden.
            const CursorState cursor{1 + step % 25, 1 + (step * 7) % 80, step % 3 == 0};
            terminal.feed(writer.update(frame, cursor));
            for (int row = 0; row < screenRows; ++row) {
                for (int column = 0; column < screenColumns; ++column) {
                    const TermCell& wanted = frame[static_cast<std::size_t>(row * 80 + column)];
                    // The first wrong cell ends the whole test, since later frames build on what
                    // the terminal shows now.
                    ASSERT_TRUE(looksAsFramed(terminal.at(row, column), wanted,
                                              glyphs[wanted.glyph], blackIsOwn))
                        << "step " << step << " row " << row + 1 << " column " << column + 1
                        << ": shows '" << terminal.at(row, column).text << "'";
                }
            }
            // A hidden cursor may be left anywhere, so its place is checked only when it can be
            // seen.
            if (cursor.visible) {
                ASSERT_EQ(terminal.row(), cursor.row - 1) << "step " << step;
                ASSERT_EQ(terminal.column(), cursor.column - 1) << "step " << step;
            }
        }
        // Fed as well, so that an unexpected sequence in the closing output also fails.
        terminal.feed(writer.reset());
    }
}

// The names of every terminal type whose description is installed where the terminfo library
// looks by default.
std::vector<std::string> installedTerminalTypes() {
    std::vector<std::string> types;
    for (const char* directory : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        std::error_code error;
        // With the error argument a directory that does not exist gives an empty walk instead of
        // an exception.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, error)) {
            if (!entry.is_directory()) types.push_back(entry.path().filename().string());
        }
    }
    // A type can be installed in more than one directory, and unique removes only neighbours, so
    // the names are sorted first.
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());
    return types;
}

// Whether bytes hold the text of a delay: $<, milliseconds, the * and / marks, >.
bool holdsDelayText(std::string_view bytes) {
    for (std::size_t at = bytes.find("$<"); at != std::string_view::npos;
         at = bytes.find("$<", at + 1)) {
        std::size_t end = at + 2;
        while (end < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[end])) != 0 || bytes[end] == '.'))
            ++end;
        // No number follows, so this is ordinary text, and the search goes on behind it.
        if (end == at + 2) continue;
        while (end < bytes.size() && (bytes[end] == '*' || bytes[end] == '/'))
            ++end;
        if (end < bytes.size() && bytes[end] == '>') return true;
    }
    return false;
}

// The delays that descriptions ask for never reach the terminal as their text ($< and the delay),
// whichever terminal type is installed: the first screen, a scroll and a page, in colour where the
// type has colours, with line drawing from its own set.
TEST(ScreenWriter, NoTerminalIsSentThePaddingText) {
    const std::vector<std::string> types = installedTerminalTypes();
    ASSERT_FALSE(types.empty());
    const GlyphTable glyphs = lineDrawingGlyphs();
    int checked = 0;
    for (const std::string& type : types) {
        const std::optional<TerminalDescription> description =
            TerminalDescription::ofType(type.c_str());
        // The program refuses a terminal that cannot place the cursor.
        if (!description || description->cursorAddress.empty()) continue;
        ScreenWriter writer(*description, glyphs);
        // The richest depth the type can show: 256 colours give Sixteen, 8 give Eight, and fewer
        // give Monochrome.
        FrameMaker maker(7, description->colours >= 16  ? ColourDepth::Sixteen
                            : description->colours >= 8 ? ColourDepth::Eight
                                                        : ColourDepth::Monochrome);
        std::string sent;
        // Offset 0 draws the first screen, 1 scrolls by one grid row, and 7 lies six further on,
        // which replaces all six rows of the grid.
        for (const unsigned long offset : {0ul, 1ul, 7ul})
            sent += writer.update(maker.at(offset), CursorState{9, 25, true});
        sent += writer.reset();
        EXPECT_FALSE(holdsDelayText(sent)) << type;
        ++checked;
    }
    // Without this the test would pass having checked nothing if every type had been skipped.
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace zephyra
