#include "platform/terminal/ScreenWriter.h"

#include <algorithm>
#include <vector>

// The writer's model of the terminal is shown_: every cell of the 80 x 25 screen as the terminal
// shows it (the glyph and the attributes it was drawn in), the cursor's place and the attributes
// and character set in force, each of them known or not, and the scrolling region. A cell that
// cannot be known, as after a resize or on a terminal without a clear, never looks like a frame's
// cell, so it is drawn again. What the terminal is sent turns the model into the frame asked for;
// where there are several ways, the bytes of each are built and the shortest kept:
// - Scrolling: a block of rows that the terminal already shows elsewhere is moved there within a
//   scrolling region, when the scroll with what is left to paint costs less than painting it; the
//   three shifts that would bring the most changed rows into place are tried.
// - Painting: the changed cells of a row go out either left to right or a style at a time, each
//   style's cells left to right. Moves take the shortest form the description offers (an address,
//   a column or row, a relative step, or the unchanged cells between sent again), and attribute
//   changes are made from the attributes in force or from plain ones, whichever is shorter.
// - Erasing: a blank shows only its background, so it goes out in whatever attributes give that
//   background, and a row's blanks up to its end are erased when that is shorter. What the
//   terminal erases or scrolls in shows its own background, or with back-colour erase the
//   background in force: the writer sets the attributes before every erase so that the model holds
//   either way, and with back-colour erase it erases in the background most of the frame's blanks
//   have.

namespace zephyra {

namespace {

// A cell whose contents the terminal may show in any way: it never looks like a frame's cell.
constexpr std::int8_t unknownColour = -2;
constexpr TermCell unknownCell{' ', {unknownColour, unknownColour, false, false, false}};

bool isUnknown(const TermCell& cell) {
    return cell.style.fore == unknownColour;
}

// What a blank shows, as one number: its background, or with reverse video its foreground.
int spaceLook(const TermStyle& s) {
    const int shown = s.reverse ? ((s.fore + 2) << 1 | int{s.bold}) : s.back + 2;
    return shown << 2 | int{s.blink} << 1 | int{s.reverse};
}

// An attribute change of the form ESC [ parameters m, which joins with the next such change.
bool isJoinableChange(const std::string& piece) {
    if (piece.size() < 4 || piece[0] != '\x1b' || piece[1] != '[' || piece.back() != 'm')
        return false;
    return std::all_of(piece.begin() + 2, piece.end() - 1,
                       [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

// The pieces one after the other, neighbouring ESC [ ... m changes joined into one.
std::string joined(const std::vector<std::string>& pieces) {
    std::string out;
    bool lastJoinable = false;
    for (const std::string& piece : pieces) {
        if (piece.empty()) continue;
        const bool joinable = isJoinableChange(piece);
        if (joinable && lastJoinable) {
            out.back() = ';';
            out.append(piece, 2);
        } else {
            out += piece;
        }
        lastJoinable = joinable;
    }
    return out;
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

void keepShorter(std::string& best, std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
}

const TermCell* rowOf(const TermFrame& frame, int row) {
    return frame.data() + row * screenColumns;
}

TermCell* rowOf(TermFrame& frame, int row) {
    return frame.data() + row * screenColumns;
}

}  // namespace

ScreenWriter::ScreenWriter(const TerminalDescription& description, const GlyphTable& glyphs)
    : description_(description), glyphs_(glyphs) {
    for (std::size_t code = 0; code < glyphs_.size(); ++code)
        blanks_[code] = glyphs_[code].blank();
    usesLineDrawing_ =
        std::any_of(glyphs_.begin(), glyphs_.end(), [](const Glyph& g) { return g.lineDrawing; });
    shown_.region = {0, rows_ - 1};
    // Attribute changes are weighed several ways for each one sent: the colours are ready made.
    for (int colour = 0; colour < 16; ++colour) {
        foregrounds_[static_cast<std::size_t>(colour)] =
            description_.format(description_.foreground, colour);
        backgrounds_[static_cast<std::size_t>(colour)] =
            description_.format(description_.background, colour);
    }
}

void ScreenWriter::forget() {
    shownValid_ = false;
    shown_.state = State{};
    shown_.regionSet = true;  // whatever is in force is set back to the whole terminal
    cursorShown_ = -1;
    lineDrawingEnabled_ = false;
}

void ScreenWriter::setSize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    // A region in force is set back to the whole terminal before anything is drawn again.
    shown_.region = {0, rows - 1};
    shownValid_ = false;
}

bool ScreenWriter::looksAlike(const TermCell& a, const TermCell& b) const {
    if (isUnknown(a) || isUnknown(b)) return false;
    if (a.glyph == b.glyph) {
        return blanks_[a.glyph] ? spaceLook(a.style) == spaceLook(b.style) : a.style == b.style;
    }
    const Glyph& ga = glyphs_[a.glyph];
    const Glyph& gb = glyphs_[b.glyph];
    if (ga.blank() != gb.blank()) return false;
    if (ga.blank()) return spaceLook(a.style) == spaceLook(b.style);
    return ga.length == gb.length && ga.bytes == gb.bytes && ga.lineDrawing == gb.lineDrawing &&
           a.style == b.style;
}

// Equal for two rows that look alike cell for cell, unless the same bytes stand under two codes.
std::uint64_t ScreenWriter::rowDigest(const TermCell* row) const {
    std::uint64_t digest = 14695981039346656037u;
    for (int column = 0; column < screenColumns; ++column) {
        const TermCell& cell = row[column];
        const std::uint32_t look =
            blanks_[cell.glyph]
                ? 0x10000u | static_cast<std::uint32_t>(spaceLook(cell.style))
                : static_cast<std::uint32_t>(cell.glyph) << 20 |
                      static_cast<std::uint32_t>(static_cast<std::uint8_t>(cell.style.fore)) << 8 |
                      static_cast<std::uint32_t>(static_cast<std::uint8_t>(cell.style.back)) |
                      std::uint32_t{cell.style.bold} << 17 | std::uint32_t{cell.style.blink} << 18 |
                      std::uint32_t{cell.style.reverse} << 19;
        digest = (digest ^ look) * 1099511628211u;
    }
    return digest;
}

bool ScreenWriter::rowLooksAlike(const TermCell* a, const TermCell* b) const {
    for (int column = 0; column < screenColumns; ++column) {
        if (!looksAlike(a[column], b[column])) return false;
    }
    return true;
}

std::string ScreenWriter::update(const TermFrame& frame, const CursorState& cursor) {
    std::string out;
    eraseStyle_ = chooseEraseStyle(frame);
    if (!shownValid_) {
        clearScreen(out);
    } else {
        scrollIfCheaper(frame, out);
    }
    for (int row = 0; row < screenRows; ++row)
        paintRow(rowOf(frame, row), row, rowOf(shown_.cells, row), shown_.state, out);
    const int visible = cursor.visible ? 1 : 0;
    if (cursor.visible) {
        const int row = cursor.row - 1;
        const bool unchanged[screenColumns] = {};
        moveTo(row, cursor.column - 1, rowOf(frame, row), unchanged, rowOf(shown_.cells, row),
               shown_.state, out);
    }
    if (visible != cursorShown_) {
        out += visible != 0 ? description_.showCursor : description_.hideCursor;
        cursorShown_ = visible;
    }
    return out;
}

void ScreenWriter::takeBlackAsOwn() {
    for (TermCell& cell : shown_.cells) {
        if (cell.style.back == 0) cell.style.back = -1;
    }
}

std::string ScreenWriter::showText(const std::vector<std::string>& lines) {
    std::string out;
    eraseStyle_ = {};
    clearScreen(out);
    setStyle({}, false, shown_.state, out);
    for (std::size_t row = 0; row < lines.size(); ++row)
        out +=
            description_.format(description_.cursorAddress, static_cast<int>(row), 0) + lines[row];
    if (cursorShown_ != 0) out += description_.hideCursor;
    cursorShown_ = 0;
    shown_.state.row = shown_.state.column = -1;
    shownValid_ = false;
    return out;
}

std::string ScreenWriter::reset() {
    std::string out;
    if (shown_.regionSet) setRegion({0, rows_ - 1}, shown_, out);
    State& state = shown_.state;
    if (!state.styleKnown || state.style != TermStyle{} || state.lineDrawing)
        out += description_.plain;
    state.styleKnown = false;
    if (cursorShown_ != 1) out += description_.showCursor;
    cursorShown_ = -1;
    return out;
}

// Erasing fills with the terminal's own colours, or on a terminal with back-colour erase with
// the background in force: then with the background most blanks of the frame have, when plain.
TermStyle ScreenWriter::chooseEraseStyle(const TermFrame& frame) const {
    if (!description_.backColourErase) return {};
    std::array<int, 18> counts{};  // by background, -1 and the 16 colours
    for (const TermCell& cell : frame) {
        if (blanks_[cell.glyph] && !cell.style.reverse && !cell.style.blink &&
            cell.style.back >= -1 && cell.style.back < 16)
            ++counts[static_cast<std::size_t>(cell.style.back + 1)];
    }
    const auto most = std::max_element(counts.begin(), counts.end()) - counts.begin();
    TermStyle style;
    style.back = static_cast<std::int8_t>(most - 1);
    return style;
}

// Whether what the terminal erases now shows the background in force: without back-colour erase
// only the terminal's own background is sure to.
bool ScreenWriter::erasesPlainly(const State& state) const {
    return state.styleKnown && !state.style.reverse && !state.style.blink &&
           (description_.backColourErase || state.style.back == -1);
}

// Attributes for erasing: the background chosen for it, or the terminal's own.
void ScreenWriter::prepareErase(State& state, std::string& out) const {
    const std::int8_t back = description_.backColourErase ? eraseStyle_.back : std::int8_t{-1};
    if (!erasesPlainly(state) || state.style.back != back) setStyle({-1, back}, false, state, out);
}

void ScreenWriter::clearScreen(std::string& out) {
    // Some terminals reach their line-drawing set only once told where it is.
    if (!lineDrawingEnabled_ && usesLineDrawing_) out += description_.enableLineDrawing;
    lineDrawingEnabled_ = true;
    if (shown_.regionSet) setRegion({0, rows_ - 1}, shown_, out);
    prepareErase(shown_.state, out);
    if (description_.clear.empty()) {
        shown_.cells.fill(unknownCell);
    } else {
        out += description_.clear;
        shown_.cells.fill(TermCell{' ', {-1, shown_.state.style.back}});
    }
    shown_.state.row = shown_.state.column = -1;
    shownValid_ = true;
}

void ScreenWriter::setRegion(Region region, Shown& shown, std::string& out) const {
    out += description_.format(description_.scrollRegion, region.top, region.bottom);
    shown.region = region;
    shown.regionSet = region.top != 0 || region.bottom != rows_ - 1;
    // Setting a region moves the cursor, on most terminals to the top-left corner.
    shown.state.row = shown.state.column = -1;
}

// Rows of the frame that the terminal shows elsewhere already are scrolled there when that, with
// what remains to send, costs less than sending them.
void ScreenWriter::scrollIfCheaper(const TermFrame& frame, std::string& out) {
    if (description_.scrollRegion.empty()) return;
    struct Candidate {
        int shift = 0;  // rows the contents move up; negative: down
        int first = 0;  // the frame rows that come from shown rows first + shift ... last + shift
        int last = 0;
        int gain = 0;  // rows among them that changed
        Region region() const {
            return shift > 0 ? Region{first, last + shift} : Region{first + shift, last};
        }
    };
    std::vector<Candidate> candidates;
    // Rows are compared by a digest of their looks first, and cell by cell only when it agrees.
    std::array<std::uint64_t, screenRows> wanted{}, shown{};
    for (int row = 0; row < screenRows; ++row) {
        wanted[static_cast<std::size_t>(row)] = rowDigest(rowOf(frame, row));
        shown[static_cast<std::size_t>(row)] = rowDigest(rowOf(shown_.cells, row));
    }
    const auto alike = [&](int row, int from) {
        return wanted[static_cast<std::size_t>(row)] == shown[static_cast<std::size_t>(from)] &&
               rowLooksAlike(rowOf(frame, row), rowOf(shown_.cells, from));
    };
    for (int shift = -(screenRows - 1); shift < screenRows; ++shift) {
        if (shift == 0) continue;
        if (shift > 0 && description_.scrollUp.empty() && description_.scrollUpOne.empty())
            continue;
        if (shift < 0 && description_.scrollDown.empty() && description_.scrollDownOne.empty())
            continue;
        Candidate best, run;
        bool inRun = false;
        for (int row = 0; row <= screenRows; ++row) {
            const int from = row + shift;
            const bool moved =
                row < screenRows && from >= 0 && from < screenRows && alike(row, from);
            if (moved) {
                if (!inRun) run = {shift, row, row, 0};
                inRun = true;
                run.last = row;
                if (!alike(row, row)) ++run.gain;
            } else if (inRun) {
                inRun = false;
                if (run.gain > best.gain) best = run;
            }
        }
        if (best.gain > 0) candidates.push_back(best);
    }
    if (candidates.empty()) return;
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.gain > b.gain; });
    candidates.resize(std::min<std::size_t>(candidates.size(), 3));

    std::size_t bestCost = paintCost(frame, shown_);
    const Candidate* chosen = nullptr;
    Shown trial;
    for (const Candidate& candidate : candidates) {
        trial = shown_;
        std::string bytes;
        scroll(candidate.region(), candidate.shift, trial, bytes);
        if (const std::size_t cost = bytes.size() + paintCost(frame, trial); cost < bestCost) {
            bestCost = cost;
            chosen = &candidate;
        }
    }
    if (chosen != nullptr) scroll(chosen->region(), chosen->shift, shown_, out);
}

std::size_t ScreenWriter::paintCost(const TermFrame& frame, const Shown& shown) const {
    std::string bytes;
    State state = shown.state;
    std::array<TermCell, screenColumns> row;
    for (int r = 0; r < screenRows; ++r) {
        std::copy_n(rowOf(shown.cells, r), screenColumns, row.begin());
        paintRow(rowOf(frame, r), r, row.data(), state, bytes);
    }
    return bytes.size();
}

// Scrolls the rows of region up by shift rows (down when negative); the rows that come in are
// erased.
void ScreenWriter::scroll(Region region, int shift, Shown& shown, std::string& out) const {
    if (region != shown.region) setRegion(region, shown, out);
    prepareErase(shown.state, out);
    const int rows = shift > 0 ? shift : -shift;
    if (shift > 0) {
        if (!description_.scrollUp.empty()) {
            out += description_.format(description_.scrollUp, rows);
        } else {
            out += description_.format(description_.cursorAddress, region.bottom, 0);
            out += repeated(description_.scrollUpOne, rows);
        }
    } else if (!description_.scrollDown.empty()) {
        out += description_.format(description_.scrollDown, rows);
    } else {
        out += description_.format(description_.cursorAddress, region.top, 0);
        out += repeated(description_.scrollDownOne, rows);
    }
    shown.state.row = shown.state.column = -1;
    const auto rowAt = [&](int row) {
        return shown.cells.begin() + static_cast<std::ptrdiff_t>(row * screenColumns);
    };
    const TermCell erased{' ', {-1, shown.state.style.back}};
    if (shift > 0) {
        std::copy(rowAt(region.top + rows), rowAt(region.bottom + 1), rowAt(region.top));
        std::fill(rowAt(region.bottom + 1 - rows), rowAt(region.bottom + 1), erased);
    } else {
        std::copy_backward(rowAt(region.top), rowAt(region.bottom + 1 - rows),
                           rowAt(region.bottom + 1));
        std::fill(rowAt(region.top), rowAt(region.top + rows), erased);
    }
}

void ScreenWriter::paintRow(const TermCell* wanted, int row, TermCell* shown, State& state,
                            std::string& out) const {
    bool changed[screenColumns] = {};
    bool any = false;
    bool styles = false;  // more than one style among the changed characters
    const TermStyle* first = nullptr;
    for (int column = 0; column < screenColumns; ++column) {
        changed[column] = !looksAlike(wanted[column], shown[column]);
        // With automatic margins and no delayed wrap, the bottom-right corner of the terminal
        // cannot be written without scrolling the screen: it is left as it is.
        if (changed[column] && description_.autoMargins && !description_.wrapsLate &&
            row == rows_ - 1 && column == columns_ - 1)
            changed[column] = false;
        if (!changed[column]) continue;
        any = true;
        if (blanks_[wanted[column].glyph]) continue;
        if (first == nullptr) {
            first = &wanted[column].style;
        } else if (*first != wanted[column].style) {
            styles = true;
        }
    }
    if (!any) return;
    if (!styles) {
        paintInOrder(wanted, row, changed, shown, state, out);
        return;
    }
    std::array<TermCell, screenColumns> byStyleShown;
    std::copy_n(shown, screenColumns, byStyleShown.begin());
    State byStyleState = state;
    std::string byStyle;
    paintByStyle(wanted, row, changed, byStyleShown.data(), byStyleState, byStyle);
    std::array<TermCell, screenColumns> inOrderShown;
    std::copy_n(shown, screenColumns, inOrderShown.begin());
    State inOrderState = state;
    std::string inOrder;
    paintInOrder(wanted, row, changed, inOrderShown.data(), inOrderState, inOrder);
    const bool takeByStyle = byStyle.size() < inOrder.size();
    std::copy_n((takeByStyle ? byStyleShown : inOrderShown).begin(), screenColumns, shown);
    state = takeByStyle ? byStyleState : inOrderState;
    out += takeByStyle ? byStyle : inOrder;
}

// The changed cells left to right, each in its own style.
void ScreenWriter::paintInOrder(const TermCell* wanted, int row, const bool* changed,
                                TermCell* shown, State& state, std::string& out) const {
    for (int column = 0; column < screenColumns; ++column) {
        if (!changed[column]) continue;
        const TermCell& cell = wanted[column];
        const Glyph& glyph = glyphs_[cell.glyph];
        moveTo(row, column, wanted, changed, shown, state, out);
        if (glyph.blank()) {
            if (eraseReaches(wanted, column, state)) {
                out += description_.clearToEnd;
                std::fill(shown + column, shown + screenColumns,
                          TermCell{' ', {-1, state.style.back}});
                return;
            }
            setStyle(styleForBlank(wanted, column, changed, state), false, state, out);
        } else {
            setStyle(cell.style, glyph.lineDrawing, state, out);
        }
        put(cell, column, shown, state, out);
    }
}

// Whether erasing to the end of the line from column, in the background in force, gives the rest
// of the row as the frame has it, for fewer bytes than sending it.
bool ScreenWriter::eraseReaches(const TermCell* wanted, int column, const State& state) const {
    if (description_.clearToEnd.empty() || !erasesPlainly(state)) return false;
    const TermStyle fill{-1, state.style.back};
    // An erase in colour would colour the terminal beyond the screen's columns too.
    if (fill.back != -1 && columns_ != screenColumns) return false;
    for (int c = column; c < screenColumns; ++c) {
        if (!blanks_[wanted[c].glyph] || spaceLook(wanted[c].style) != spaceLook(fill))
            return false;
    }
    return static_cast<int>(description_.clearToEnd.size()) < screenColumns - column;
}

// The changed cells a style at a time, each style's cells left to right; the style in force
// first.
void ScreenWriter::paintByStyle(const TermCell* wanted, int row, const bool* changed,
                                TermCell* shown, State& state, std::string& out) const {
    struct Layer {
        TermStyle style;
        bool lineDrawing = false;
        std::vector<int> columns;
    };
    std::vector<Layer> layers;
    const auto layerOf = [&](const TermStyle& style, bool lineDrawing) -> Layer& {
        for (Layer& layer : layers) {
            if (layer.style == style && layer.lineDrawing == lineDrawing) return layer;
        }
        return layers.emplace_back(Layer{style, lineDrawing, {}});
    };
    if (state.styleKnown) layerOf(state.style, state.lineDrawing);
    // A changed blank goes with the nearest changed character that shows the same background.
    const auto nearestCharacter = [&](int column, int step) -> const TermCell* {
        for (int c = column + step; c >= 0 && c < screenColumns; c += step) {
            if (changed[c] && !blanks_[wanted[c].glyph]) return &wanted[c];
        }
        return nullptr;
    };
    for (int column = 0; column < screenColumns; ++column) {
        if (!changed[column]) continue;
        const TermCell& cell = wanted[column];
        const Glyph& glyph = glyphs_[cell.glyph];
        if (!glyph.blank()) {
            layerOf(cell.style, glyph.lineDrawing).columns.push_back(column);
            continue;
        }
        const TermCell* host = nearestCharacter(column, -1);
        if (host == nullptr || spaceLook(host->style) != spaceLook(cell.style))
            host = nearestCharacter(column, 1);
        if (host != nullptr && spaceLook(host->style) == spaceLook(cell.style)) {
            layerOf(host->style, glyphs_[host->glyph].lineDrawing).columns.push_back(column);
        } else {
            layerOf(cell.style, false).columns.push_back(column);
        }
    }
    for (Layer& layer : layers) {
        std::sort(layer.columns.begin(), layer.columns.end());
        for (const int column : layer.columns) {
            moveTo(row, column, wanted, changed, shown, state, out);
            setStyle(layer.style, layer.lineDrawing, state, out);
            put(wanted[column], column, shown, state, out);
        }
    }
}

bool ScreenWriter::canRewrite(const TermCell& cell, const State& state) const {
    if (!state.styleKnown) return false;
    const Glyph& glyph = glyphs_[cell.glyph];
    if (glyph.blank()) return !state.lineDrawing && spaceLook(state.style) == spaceLook(cell.style);
    return glyph.lineDrawing == state.lineDrawing && cell.style == state.style;
}

// The cheapest way to the cell: an address, a relative move, or over unchanged cells by sending
// them again as they are.
void ScreenWriter::moveTo(int row, int column, const TermCell* wanted, const bool* changed,
                          TermCell* shown, State& state, std::string& out) const {
    if (state.row == row && state.column == column) return;
    std::string best = description_.format(description_.cursorAddress, row, column);
    bool rewrite = false;
    if (row == 0 && column == 0 && !description_.home.empty()) keepShorter(best, description_.home);
    if (state.row == row && state.column >= 0) {
        const int distance = column - state.column;
        if (!description_.columnAddress.empty())
            keepShorter(best, description_.format(description_.columnAddress, column));
        if (distance > 0) {
            if (distance == 1 && !description_.rightOne.empty())
                keepShorter(best, description_.rightOne);
            if (!description_.right.empty())
                keepShorter(best, description_.format(description_.right, distance));
            std::string again;
            bool possible = true;
            for (int c = state.column; possible && c < column; ++c) {
                possible = !changed[c] && canRewrite(wanted[c], state);
                const Glyph& glyph = glyphs_[wanted[c].glyph];
                again.append(glyph.bytes.data(), glyph.length);
            }
            if (possible && again.size() < best.size()) {
                best = std::move(again);
                rewrite = true;
            }
        } else {
            if (!description_.leftOne.empty())
                keepShorter(best, repeated(description_.leftOne, -distance));
            if (!description_.left.empty())
                keepShorter(best, description_.format(description_.left, -distance));
            if (column == 0 && !description_.carriageReturn.empty())
                keepShorter(best, description_.carriageReturn);
        }
    } else if (state.column == column && state.row >= 0 && !description_.rowAddress.empty()) {
        keepShorter(best, description_.format(description_.rowAddress, row));
    }
    if (rewrite) {
        for (int c = state.column; c < column; ++c)
            shown[c] = {wanted[c].glyph, state.style};
    }
    out += best;
    state.row = row;
    state.column = column;
}
void ScreenWriter::setStyle(const TermStyle& style, bool lineDrawing, State& state,
                            std::string& out) const {
    if (state.styleKnown && state.style == style && state.lineDrawing == lineDrawing) return;
    // False when the colours cannot be reached from those given.
    const auto colours = [&](const TermStyle& from, std::vector<std::string>& pieces) {
        const bool foreToOwn = style.fore < 0 && from.fore >= 0;
        const bool backToOwn = style.back < 0 && from.back >= 0;
        if ((foreToOwn || backToOwn) && description_.ownColours.empty()) return false;
        bool foreSet = style.fore == from.fore;
        bool backSet = style.back == from.back;
        if ((foreToOwn || backToOwn) &&
            (description_.quirks.ownForeground.empty() || (foreToOwn && backToOwn))) {
            pieces.push_back(description_.ownColours);
            foreSet = foreToOwn || style.fore < 0;
            backSet = backToOwn || style.back < 0;
        }
        if (!foreSet) {
            pieces.push_back(style.fore < 0
                                 ? description_.quirks.ownForeground
                                 : foregrounds_[static_cast<std::size_t>(style.fore & 15)]);
        }
        if (!backSet) {
            pieces.push_back(style.back < 0
                                 ? description_.quirks.ownBackground
                                 : backgrounds_[static_cast<std::size_t>(style.back & 15)]);
        }
        return true;
    };
    const auto attributes = [&](const TermStyle& from, std::vector<std::string>& pieces) {
        if (style.bold && !from.bold) pieces.push_back(description_.bold);
        if (style.blink && !from.blink) pieces.push_back(description_.blink);
        if (style.reverse && !from.reverse) pieces.push_back(description_.reverse);
    };
    // From the terminal's plain attributes.
    std::vector<std::string> pieces{description_.plain};
    attributes(TermStyle{}, pieces);
    colours(TermStyle{}, pieces);
    if (lineDrawing) pieces.push_back(description_.lineDrawingOn);
    std::string best = joined(pieces);
    // From the attributes in force, when none of them has to go.
    const TermStyle& now = state.style;
    if (state.styleKnown && (now.bold <= style.bold) && (now.blink <= style.blink) &&
        (now.reverse <= style.reverse)) {
        pieces.clear();
        attributes(now, pieces);
        const bool reachable = colours(now, pieces);
        if (lineDrawing != state.lineDrawing)
            pieces.push_back(lineDrawing ? description_.lineDrawingOn
                                         : description_.lineDrawingOff);
        if (std::string incremental = joined(pieces);
            reachable && incremental.size() <= best.size())
            best = std::move(incremental);
    }
    out += best;
    state.style = style;
    state.lineDrawing = lineDrawing;
    state.styleKnown = true;
}

// A blank goes out in the style in force, or the next changed character's, when either shows
// its background; otherwise in its own.
TermStyle ScreenWriter::styleForBlank(const TermCell* wanted, int column, const bool* changed,
                                      const State& state) const {
    const TermCell& cell = wanted[column];
    if (state.styleKnown && !state.lineDrawing && spaceLook(state.style) == spaceLook(cell.style))
        return state.style;
    for (int c = column + 1; c < screenColumns; ++c) {
        const TermCell& next = wanted[c];
        if (!changed[c] || blanks_[next.glyph]) continue;
        if (!glyphs_[next.glyph].lineDrawing && spaceLook(next.style) == spaceLook(cell.style))
            return next.style;
        break;
    }
    return cell.style;
}

void ScreenWriter::put(const TermCell& cell, int column, TermCell* shown, State& state,
                       std::string& out) const {
    const Glyph& glyph = glyphs_[cell.glyph];
    out.append(glyph.bytes.data(), glyph.length);
    shown[column] = {cell.glyph, state.style};
    // After the last column the cursor waits to wrap, or has wrapped: its place is unknown.
    if (++state.column >= columns_) state.row = state.column = -1;
}

}  // namespace zephyra
