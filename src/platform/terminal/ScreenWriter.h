#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/VideoMemory.h"
#include "platform/terminal/GlyphFallback.h"
#include "platform/terminal/TermStyle.h"
#include "platform/terminal/TerminalDescription.h"

namespace zephyra {

// One cell as the terminal is to show it: a glyph of the table and its style.
struct TermCell {
    std::uint8_t glyph = ' ';
    TermStyle style;
};
using TermFrame = std::array<TermCell, screenCells>;

// Sends frames of the 80 x 25 screen in the top-left corner of a terminal, knowing what the
// terminal shows: each cell that changed goes out once, a block of rows that moved is scrolled by
// the terminal, and every move and attribute change is the shortest the description allows. A
// blank shows only its background, so it goes out in whatever attributes give that background.
// Cells of one row in two or more styles go out either left to right or a style at a time,
// whichever is shorter.
class ScreenWriter {
  public:
    // Both are kept by reference; the glyph table is complete and stays as it is.
    ScreenWriter(const TerminalDescription& description, const GlyphTable& glyphs);

    // The terminal's size; a new one leaves the contents unknown.
    void setSize(int rows, int columns);
    // The terminal shows something unknown, in attributes, a scrolling region, a character set and
    // a cursor that are unknown too: the next frame clears it first and sets them all.
    void forget();
    // The bytes that make the terminal show frame, with the cursor as given.
    std::string update(const TermFrame& frame, const CursorState& cursor);
    // Black is the terminal's own background from now on: what is shown in explicit black looks
    // the same, and nothing needs sending for it.
    void takeBlackAsOwn();
    // The bytes that show nothing but lines of text from the top-left corner, without the
    // cursor; the next frame is drawn afresh.
    std::string showText(const std::vector<std::string>& lines);
    // The bytes that give the terminal back its own attributes, scrolling region and cursor.
    std::string reset();

  private:
    struct State {
        int row = -1;  // -1 when unknown, so is column
        int column = -1;
        TermStyle style;
        bool lineDrawing = false;
        bool styleKnown = false;
    };
    struct Region {
        int top = 0;
        int bottom = 0;
        friend constexpr bool operator==(const Region&, const Region&) = default;
    };
    // What the terminal shows and the state it is in.
    struct Shown {
        TermFrame cells{};
        State state;
        Region region;
        bool regionSet = false;  // a region other than the whole terminal is in force
    };

    bool looksAlike(const TermCell& a, const TermCell& b) const;
    std::uint64_t rowDigest(const TermCell* row) const;
    bool rowLooksAlike(const TermCell* a, const TermCell* b) const;
    TermStyle chooseEraseStyle(const TermFrame& frame) const;
    bool erasesPlainly(const State& state) const;
    void prepareErase(State& state, std::string& out) const;
    void clearScreen(std::string& out);
    void setRegion(Region region, Shown& shown, std::string& out) const;
    void scrollIfCheaper(const TermFrame& frame, std::string& out);
    void scroll(Region region, int shift, Shown& shown, std::string& out) const;
    std::size_t paintCost(const TermFrame& frame, const Shown& shown) const;

    void paintRow(const TermCell* wanted, int row, TermCell* shown, State& state,
                  std::string& out) const;
    void paintInOrder(const TermCell* wanted, int row, const bool* changed, TermCell* shown,
                      State& state, std::string& out) const;
    void paintByStyle(const TermCell* wanted, int row, const bool* changed, TermCell* shown,
                      State& state, std::string& out) const;
    bool eraseReaches(const TermCell* wanted, int column, const State& state) const;
    void moveTo(int row, int column, const TermCell* wanted, const bool* changed, TermCell* shown,
                State& state, std::string& out) const;
    void setStyle(const TermStyle& style, bool lineDrawing, State& state, std::string& out) const;
    void put(const TermCell& cell, int column, TermCell* shown, State& state,
             std::string& out) const;
    bool canRewrite(const TermCell& cell, const State& state) const;
    TermStyle styleForBlank(const TermCell* wanted, int column, const bool* changed,
                            const State& state) const;

    const TerminalDescription& description_;
    const GlyphTable& glyphs_;
    std::array<bool, 256> blanks_{};           // which glyphs are blanks
    bool usesLineDrawing_ = false;             // some glyph is in the terminal's line-drawing set
    std::array<std::string, 16> foregrounds_;  // the colour strings of the sixteen colours
    std::array<std::string, 16> backgrounds_;
    TermStyle eraseStyle_;  // what the frame's erasing fills with
    int rows_ = screenRows;
    int columns_ = screenColumns;
    Shown shown_;
    bool shownValid_ = false;
    int cursorShown_ = -1;  // 1 shown, 0 hidden, -1 unknown
    bool lineDrawingEnabled_ = false;
};

}  // namespace zephyra
