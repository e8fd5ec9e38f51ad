#include "platform/host/ScreenWriter.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace zephyra {

namespace {

// A cell whose contents the terminal may show in any way: it never looks like a frame's cell.
constexpr std::int8_t unknownColour = -2;
constexpr TermCell unknownCell{' ', {unknownColour, unknownColour, false, false, false}};

bool isUnknown(const TermCell& cell) {
    return cell.style.fore == unknownColour;
}

// What a blank shows: its background, or with reverse video its foreground.
auto spaceLook(const TermStyle& s) {
    return std::make_tuple(s.back, s.blink, s.reverse, s.reverse ? s.fore : std::int8_t{0},
                           s.reverse && s.bold);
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

void keepShorter(std::string& best, std::string candidate, bool& found) {
    if (!found || candidate.size() < best.size()) {
        best = std::move(candidate);
        found = true;
    }
}

}  // namespace

ScreenWriter::ScreenWriter(TerminalDescription description, const GlyphTable& glyphs)
    : d_(std::move(description)), glyphs_(glyphs) {
    // The terminal's own colours one at a time, where its reset of both is the usual pair.
    if (d_.ownColours == "\x1b[39;49m") {
        ownForeground_ = "\x1b[39m";
        ownBackground_ = "\x1b[49m";
    }
    region_ = {0, rows_ - 1};
}

void ScreenWriter::setSize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    // A region in force is set back to the whole terminal before anything is drawn again.
    region_ = {0, rows - 1};
    shownValid_ = false;
}

bool ScreenWriter::looksAlike(const TermCell& a, const TermCell& b) const {
    if (isUnknown(a) || isUnknown(b)) return false;
    const Glyph& ga = glyphs_[a.glyph];
    const Glyph& gb = glyphs_[b.glyph];
    if (ga.blank() != gb.blank()) return false;
    if (ga.blank()) return spaceLook(a.style) == spaceLook(b.style);
    return ga.length == gb.length && ga.bytes == gb.bytes && ga.lineDrawing == gb.lineDrawing &&
           a.style == b.style;
}

bool ScreenWriter::rowLooksAlike(const TermFrame& a, int rowA, const TermFrame& b, int rowB) const {
    for (int column = 0; column < screenColumns; ++column) {
        if (!looksAlike(a[static_cast<std::size_t>(rowA * screenColumns + column)],
                        b[static_cast<std::size_t>(rowB * screenColumns + column)]))
            return false;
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
        paintRow(frame, row, shown_, state_, out);
    const int visible = cursor.visible ? 1 : 0;
    if (cursor.visible) {
        const bool unchanged[screenColumns] = {};
        moveTo(cursor.row - 1, cursor.column - 1, frame, unchanged, shown_, state_, out);
    }
    if (visible != cursorShown_) {
        out += visible != 0 ? d_.showCursor : d_.hideCursor;
        cursorShown_ = visible;
    }
    return out;
}

void ScreenWriter::restyleShown(const TermFrame& frame) {
    if (shownValid_) shown_ = frame;
}

std::string ScreenWriter::showText(std::string_view text) {
    std::string out;
    eraseStyle_ = {};
    clearScreen(out);
    setStyle({}, false, state_, out);
    out += TerminalDescription::format(d_.cursorAddress, 0, 0);
    out += text;
    if (cursorShown_ != 0) out += d_.hideCursor;
    cursorShown_ = 0;
    state_.row = state_.column = -1;
    shownValid_ = false;
    return out;
}

std::string ScreenWriter::reset() {
    std::string out;
    if (regionSet_) setRegion({0, rows_ - 1}, out);
    if (!state_.styleKnown || state_.style != TermStyle{} || state_.lineDrawing) out += d_.plain;
    state_.styleKnown = false;
    if (cursorShown_ != 1) out += d_.showCursor;
    cursorShown_ = -1;
    return out;
}

// Erasing fills with the terminal's own colours, or on a terminal with back-colour erase with
// the background in force: then with the background most blanks of the frame have, when plain.
TermStyle ScreenWriter::chooseEraseStyle(const TermFrame& frame) const {
    if (!d_.backColourErase) return {};
    std::array<int, 18> counts{};  // by background, -1 and the 16 colours
    for (const TermCell& cell : frame) {
        if (glyphs_[cell.glyph].blank() && !cell.style.reverse && !cell.style.blink &&
            cell.style.back >= -1 && cell.style.back < 16)
            ++counts[static_cast<std::size_t>(cell.style.back + 1)];
    }
    const auto most = std::max_element(counts.begin(), counts.end()) - counts.begin();
    TermStyle style;
    style.back = static_cast<std::int8_t>(most - 1);
    return style;
}

void ScreenWriter::clearScreen(std::string& out) {
    // Some terminals reach their line-drawing set only once told where it is.
    if (!lineDrawingEnabled_ &&
        std::any_of(glyphs_.begin(), glyphs_.end(), [](const Glyph& g) { return g.lineDrawing; }))
        out += d_.enableLineDrawing;
    lineDrawingEnabled_ = true;
    if (regionSet_) setRegion({0, rows_ - 1}, out);
    prepareErase(out);
    if (d_.clear.empty()) {
        shown_.fill(unknownCell);
    } else {
        out += d_.clear;
        shown_.fill(TermCell{' ', {-1, state_.style.back}});
    }
    state_.row = state_.column = -1;
    shownValid_ = true;
}

void ScreenWriter::setRegion(Region region, std::string& out) {
    out += TerminalDescription::format(d_.scrollRegion, region.top, region.bottom);
    region_ = region;
    regionSet_ = region.top != 0 || region.bottom != rows_ - 1;
    // Setting a region moves the cursor, on most terminals to the top-left corner.
    state_.row = state_.column = -1;
}

// Rows of the frame that the terminal shows elsewhere already are scrolled there when that, with
// what remains to send, costs less than sending them.
void ScreenWriter::scrollIfCheaper(const TermFrame& frame, std::string& out) {
    if (d_.scrollRegion.empty()) return;
    struct Candidate {
        int shift = 0;  // rows the contents move up; negative: down
        int first = 0;  // the frame rows that come from shown rows first + shift ... last + shift
        int last = 0;
        int gain = 0;  // rows among them that changed
    };
    std::vector<Candidate> candidates;
    for (int shift = -(screenRows - 1); shift < screenRows; ++shift) {
        if (shift == 0) continue;
        if (shift > 0 && d_.scrollUp.empty() && d_.scrollUpOne.empty()) continue;
        if (shift < 0 && d_.scrollDown.empty() && d_.scrollDownOne.empty()) continue;
        Candidate best, run;
        bool inRun = false;
        for (int row = 0; row <= screenRows; ++row) {
            const int from = row + shift;
            const bool moved = row < screenRows && from >= 0 && from < screenRows &&
                               rowLooksAlike(frame, row, shown_, from);
            if (moved) {
                if (!inRun) run = {shift, row, row, 0};
                inRun = true;
                run.last = row;
                if (!rowLooksAlike(frame, row, shown_, row)) ++run.gain;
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

    std::size_t bestCost = paintCost(frame, shown_, state_);
    const Candidate* chosen = nullptr;
    std::string chosenBytes;
    for (const Candidate& candidate : candidates) {
        ScreenWriter trial = *this;
        std::string bytes;
        const Region region = candidate.shift > 0
                                  ? Region{candidate.first, candidate.last + candidate.shift}
                                  : Region{candidate.first + candidate.shift, candidate.last};
        trial.scroll(region, candidate.shift, bytes);
        const std::size_t cost = bytes.size() + trial.paintCost(frame, trial.shown_, trial.state_);
        if (cost < bestCost) {
            bestCost = cost;
            chosen = &candidate;
            chosenBytes = std::move(bytes);
        }
    }
    if (chosen == nullptr) return;
    const Region region = chosen->shift > 0 ? Region{chosen->first, chosen->last + chosen->shift}
                                            : Region{chosen->first + chosen->shift, chosen->last};
    scroll(region, chosen->shift, out);
}

std::size_t ScreenWriter::paintCost(const TermFrame& frame, TermFrame shown, State state) const {
    std::string bytes;
    for (int row = 0; row < screenRows; ++row)
        paintRow(frame, row, shown, state, bytes);
    return bytes.size();
}

// Scrolls the rows of region up by shift rows (down when negative); the rows that come in are
// erased.
void ScreenWriter::scroll(Region region, int shift, std::string& out) {
    if (region != region_) setRegion(region, out);
    prepareErase(out);
    const int rows = shift > 0 ? shift : -shift;
    if (shift > 0) {
        if (!d_.scrollUp.empty()) {
            out += TerminalDescription::format(d_.scrollUp, rows);
        } else {
            out += TerminalDescription::format(d_.cursorAddress, region.bottom, 0);
            out += repeated(d_.scrollUpOne, rows);
        }
    } else if (!d_.scrollDown.empty()) {
        out += TerminalDescription::format(d_.scrollDown, rows);
    } else {
        out += TerminalDescription::format(d_.cursorAddress, region.top, 0);
        out += repeated(d_.scrollDownOne, rows);
    }
    state_.row = state_.column = -1;
    const auto rowAt = [&](int row) {
        return shown_.begin() + static_cast<std::ptrdiff_t>(row * screenColumns);
    };
    const TermCell erased{' ', {-1, state_.style.back}};
    if (shift > 0) {
        std::copy(rowAt(region.top + rows), rowAt(region.bottom + 1), rowAt(region.top));
        std::fill(rowAt(region.bottom + 1 - rows), rowAt(region.bottom + 1), erased);
    } else {
        std::copy_backward(rowAt(region.top), rowAt(region.bottom + 1 - rows),
                           rowAt(region.bottom + 1));
        std::fill(rowAt(region.top), rowAt(region.top + rows), erased);
    }
}

void ScreenWriter::paintRow(const TermFrame& frame, int row, TermFrame& shown, State& state,
                            std::string& out) const {
    bool changed[screenColumns] = {};
    bool any = false;
    bool styles = false;  // more than one style among the changed characters
    const TermStyle* first = nullptr;
    for (int column = 0; column < screenColumns; ++column) {
        const auto at = static_cast<std::size_t>(row * screenColumns + column);
        changed[column] = !looksAlike(frame[at], shown[at]);
        // With automatic margins and no delayed wrap, the bottom-right corner of the terminal
        // cannot be written without scrolling the screen: it is left as it is.
        if (changed[column] && d_.autoMargins && !d_.wrapsLate && row == rows_ - 1 &&
            column == columns_ - 1)
            changed[column] = false;
        if (!changed[column]) continue;
        any = true;
        if (glyphs_[frame[at].glyph].blank()) continue;
        if (first == nullptr) {
            first = &frame[at].style;
        } else if (*first != frame[at].style) {
            styles = true;
        }
    }
    if (!any) return;
    if (!styles) {
        paintInOrder(frame, row, changed, shown, state, out);
        return;
    }
    TermFrame byStyleShown = shown;
    State byStyleState = state;
    std::string byStyle;
    paintByStyle(frame, row, changed, byStyleShown, byStyleState, byStyle);
    TermFrame inOrderShown = shown;
    State inOrderState = state;
    std::string inOrder;
    paintInOrder(frame, row, changed, inOrderShown, inOrderState, inOrder);
    const bool styleByStyle = byStyle.size() < inOrder.size();
    const auto rowStart = shown.begin() + static_cast<std::ptrdiff_t>(row * screenColumns);
    const auto& painted = styleByStyle ? byStyleShown : inOrderShown;
    std::copy_n(painted.begin() + static_cast<std::ptrdiff_t>(row * screenColumns), screenColumns,
                rowStart);
    state = styleByStyle ? byStyleState : inOrderState;
    out += styleByStyle ? byStyle : inOrder;
}

// The changed cells left to right, each in its own style.
void ScreenWriter::paintInOrder(const TermFrame& frame, int row, const bool* changed,
                                TermFrame& shown, State& state, std::string& out) const {
    for (int column = 0; column < screenColumns; ++column) {
        if (!changed[column]) continue;
        const TermCell& cell = frame[static_cast<std::size_t>(row * screenColumns + column)];
        const Glyph& glyph = glyphs_[cell.glyph];
        moveTo(row, column, frame, changed, shown, state, out);
        if (glyph.blank()) {
            if (eraseReaches(frame, row, column, state)) {
                out += d_.clearToEnd;
                std::fill_n(shown.begin() + row * screenColumns + column, screenColumns - column,
                            TermCell{' ', {-1, state.style.back}});
                return;
            }
            setStyle(styleForBlank(frame, row, column, changed, state), false, state, out);
        } else {
            setStyle(cell.style, glyph.lineDrawing, state, out);
        }
        put(cell, row, column, shown, state, out);
    }
}

// Whether erasing to the end of the line from column, in the background in force, gives the rest
// of the row as the frame has it, for fewer bytes than sending it.
bool ScreenWriter::eraseReaches(const TermFrame& frame, int row, int column,
                                const State& state) const {
    if (d_.clearToEnd.empty() || !erasesPlainly(state)) return false;
    const TermStyle fill{-1, state.style.back};
    // An erase in colour would colour the terminal beyond the screen's columns too.
    if (fill.back != -1 && columns_ != screenColumns) return false;
    for (int c = column; c < screenColumns; ++c) {
        const TermCell& cell = frame[static_cast<std::size_t>(row * screenColumns + c)];
        if (!glyphs_[cell.glyph].blank() || spaceLook(cell.style) != spaceLook(fill)) return false;
    }
    return static_cast<int>(d_.clearToEnd.size()) < screenColumns - column;
}

// Whether what the terminal erases now shows the background in force: without back-colour erase
// only the terminal's own background is sure to.
bool ScreenWriter::erasesPlainly(const State& state) const {
    return state.styleKnown && !state.style.reverse && !state.style.blink &&
           (d_.backColourErase || state.style.back == -1);
}

// Attributes for erasing: the background chosen for it, or the terminal's own.
void ScreenWriter::prepareErase(std::string& out) {
    const std::int8_t back = d_.backColourErase ? eraseStyle_.back : std::int8_t{-1};
    if (!erasesPlainly(state_) || state_.style.back != back)
        setStyle({-1, back}, false, state_, out);
}

// The changed cells a style at a time, each style's cells left to right; the style in force
// first.
void ScreenWriter::paintByStyle(const TermFrame& frame, int row, const bool* changed,
                                TermFrame& shown, State& state, std::string& out) const {
    struct Layer {
        TermStyle style;
        bool lineDrawing = false;
        std::vector<int> columns;
    };
    std::vector<Layer> layers;
    const auto cellAt = [&](int column) -> const TermCell& {
        return frame[static_cast<std::size_t>(row * screenColumns + column)];
    };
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
            if (changed[c] && !glyphs_[cellAt(c).glyph].blank()) return &cellAt(c);
        }
        return nullptr;
    };
    for (int column = 0; column < screenColumns; ++column) {
        if (!changed[column]) continue;
        const TermCell& cell = cellAt(column);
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
        if (layer.columns.empty()) continue;
        std::sort(layer.columns.begin(), layer.columns.end());
        for (const int column : layer.columns) {
            moveTo(row, column, frame, changed, shown, state, out);
            setStyle(layer.style, layer.lineDrawing, state, out);
            put(cellAt(column), row, column, shown, state, out);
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
void ScreenWriter::moveTo(int row, int column, const TermFrame& frame, const bool* changed,
                          TermFrame& shown, State& state, std::string& out) const {
    if (state.row == row && state.column == column) return;
    std::string best = TerminalDescription::format(d_.cursorAddress, row, column);
    bool found = true;
    bool rewrite = false;
    if (row == 0 && column == 0 && !d_.home.empty()) keepShorter(best, d_.home, found);
    if (state.row == row && state.column >= 0) {
        const int distance = column - state.column;
        if (!d_.columnAddress.empty())
            keepShorter(best, TerminalDescription::format(d_.columnAddress, column), found);
        if (distance > 0) {
            if (distance == 1 && !d_.rightOne.empty()) keepShorter(best, d_.rightOne, found);
            if (!d_.right.empty())
                keepShorter(best, TerminalDescription::format(d_.right, distance), found);
            std::string again;
            bool possible = true;
            for (int c = state.column; possible && c < column; ++c) {
                const TermCell& cell = frame[static_cast<std::size_t>(row * screenColumns + c)];
                possible = !changed[c] && canRewrite(cell, state);
                const Glyph& glyph = glyphs_[cell.glyph];
                again.append(glyph.bytes.data(), glyph.length);
            }
            if (possible && again.size() < best.size()) {
                best = std::move(again);
                rewrite = true;
            }
        } else {
            if (!d_.leftOne.empty()) keepShorter(best, repeated(d_.leftOne, -distance), found);
            if (!d_.left.empty())
                keepShorter(best, TerminalDescription::format(d_.left, -distance), found);
            if (column == 0 && !d_.carriageReturn.empty())
                keepShorter(best, d_.carriageReturn, found);
        }
    } else if (state.column == column && state.row >= 0 && !d_.rowAddress.empty()) {
        keepShorter(best, TerminalDescription::format(d_.rowAddress, row), found);
    }
    if (rewrite) {
        for (int c = state.column; c < column; ++c) {
            const TermCell& cell = frame[static_cast<std::size_t>(row * screenColumns + c)];
            shown[static_cast<std::size_t>(row * screenColumns + c)] = {cell.glyph, state.style};
        }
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
        if ((foreToOwn || backToOwn) && d_.ownColours.empty()) return false;
        bool foreSet = style.fore == from.fore;
        bool backSet = style.back == from.back;
        if ((foreToOwn || backToOwn) && (ownForeground_.empty() || (foreToOwn && backToOwn))) {
            pieces.push_back(d_.ownColours);
            foreSet = foreToOwn || style.fore < 0;
            backSet = backToOwn || style.back < 0;
        }
        if (!foreSet) {
            pieces.push_back(style.fore < 0
                                 ? ownForeground_
                                 : TerminalDescription::format(d_.foreground, style.fore));
        }
        if (!backSet) {
            pieces.push_back(style.back < 0
                                 ? ownBackground_
                                 : TerminalDescription::format(d_.background, style.back));
        }
        return true;
    };
    const auto attributes = [&](const TermStyle& from, std::vector<std::string>& pieces) {
        if (style.bold && !from.bold) pieces.push_back(d_.bold);
        if (style.blink && !from.blink) pieces.push_back(d_.blink);
        if (style.reverse && !from.reverse) pieces.push_back(d_.reverse);
    };
    // From the terminal's plain attributes.
    std::vector<std::string> pieces{d_.plain};
    attributes(TermStyle{}, pieces);
    colours(TermStyle{}, pieces);
    if (lineDrawing) pieces.push_back(d_.lineDrawingOn);
    std::string best = joined(pieces);
    // From the attributes in force, when none of them has to go.
    const TermStyle& now = state.style;
    if (state.styleKnown && (now.bold <= style.bold) && (now.blink <= style.blink) &&
        (now.reverse <= style.reverse)) {
        pieces.clear();
        attributes(now, pieces);
        const bool reachable = colours(now, pieces);
        if (lineDrawing != state.lineDrawing)
            pieces.push_back(lineDrawing ? d_.lineDrawingOn : d_.lineDrawingOff);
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
TermStyle ScreenWriter::styleForBlank(const TermFrame& frame, int row, int column,
                                      const bool* changed, const State& state) const {
    const TermCell& cell = frame[static_cast<std::size_t>(row * screenColumns + column)];
    if (state.styleKnown && !state.lineDrawing && spaceLook(state.style) == spaceLook(cell.style))
        return state.style;
    for (int c = column + 1; c < screenColumns; ++c) {
        const TermCell& next = frame[static_cast<std::size_t>(row * screenColumns + c)];
        if (!changed[c] || glyphs_[next.glyph].blank()) continue;
        if (!glyphs_[next.glyph].lineDrawing && spaceLook(next.style) == spaceLook(cell.style))
            return next.style;
        break;
    }
    return cell.style;
}

void ScreenWriter::put(const TermCell& cell, int row, int column, TermFrame& shown, State& state,
                       std::string& out) const {
    const Glyph& glyph = glyphs_[cell.glyph];
    out.append(glyph.bytes.data(), glyph.length);
    shown[static_cast<std::size_t>(row * screenColumns + column)] = {cell.glyph, state.style};
    // After the last column the cursor waits to wrap, or has wrapped: its place is unknown.
    if (++state.column >= columns_) state.row = state.column = -1;
}

}  // namespace zephyra
