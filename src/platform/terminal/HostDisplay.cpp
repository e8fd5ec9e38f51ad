#include "platform/terminal/HostDisplay.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "platform/terminal/GlyphFallback.h"

namespace zephyra {

namespace {

ColourDepth chooseDepth(const TerminalDescription& terminal, bool forceMonochrome) {
    if (forceMonochrome || terminal.quirks.noColour || terminal.foreground.empty() ||
        terminal.background.empty())
        return ColourDepth::Monochrome;
    if (terminal.colours >= 16) return ColourDepth::Sixteen;
    if (terminal.colours >= 8) return ColourDepth::Eight;
    return ColourDepth::Monochrome;
}

// Stands between the parts of a size that is kept on one line.
constexpr char sizeJoint = '\x01';

std::string sizeText(int columns, int rows, char joint) {
    return std::to_string(columns) + joint + 'x' + joint + std::to_string(rows);
}

// The words of text in lines of at most width characters; words wider than that are left out,
// which the result says.
std::vector<std::string> wrapped(std::string_view text, int width, bool& leftOut) {
    std::vector<std::string> lines;
    leftOut = false;
    std::string line;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        std::string word(text.substr(at, end - at));
        at = end + 1;
        std::replace(word.begin(), word.end(), sizeJoint, ' ');
        if (word.empty()) continue;
        if (static_cast<int>(word.size()) > width) {
            leftOut = true;
        } else if (line.empty()) {
            line = std::move(word);
        } else if (static_cast<int>(line.size() + 1 + word.size()) <= width) {
            line += ' ' + word;
        } else {
            lines.push_back(std::exchange(line, std::move(word)));
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace

std::vector<std::string> sizeNotice(int rows, int columns, int width) {
    const std::string needed = sizeText(screenColumns, screenRows, sizeJoint);
    const std::string has = sizeText(columns, rows, sizeJoint);
    const std::string texts[] = {
        "This program needs a terminal of at least " + needed + " characters; this one has " + has +
            ". Make it larger to go on, or press Ctrl-C to leave.",
        "Needs " + needed + ", has " + has + ". Make it larger, or press Ctrl-C to leave.",
        // The sizes may break here, between their parts.
        "Need " + sizeText(screenColumns, screenRows, ' ') + ", have " +
            sizeText(columns, rows, ' ') + "; ^C to quit",
    };
    std::vector<std::string> lines;
    for (const std::string& text : texts) {
        bool leftOut = false;
        lines = wrapped(text, width, leftOut);
        if (!leftOut && lines.size() <= static_cast<std::size_t>(rows)) return lines;
    }
    lines.resize(std::min(lines.size(), static_cast<std::size_t>(std::max(rows, 0))));
    return lines;
}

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
        TermStyle& style = styles_[static_cast<std::size_t>(attr)];
        style = cellStyle(static_cast<std::uint8_t>(attr), depth_);
        style.blink = style.blink && blink;
        TermStyle& onBlack = onDefaultBlack_[static_cast<std::size_t>(attr)];
        onBlack = style;
        if (defaultBlackPossible_ && onBlack.back == 0) onBlack.back = -1;
    }
    size_ = terminal.size();
    writer_.setSize(size_.rows, size_.columns);
}

HostDisplay::~HostDisplay() {
    if (pending_ && !alternateScreen_) flush();
    terminal_.writeRaw(giveBack());
}

// What leaves the terminal to the shell: its own attributes, region and cursor; on the normal
// screen, the shell goes on below what the program showed.
std::string HostDisplay::giveBack() {
    std::string bytes = writer_.reset();
    if (!alternateScreen_)
        bytes += terminal_.description().format(terminal_.description().cursorAddress,
                                                size_.rows - 1, 0);
    return bytes;
}

void HostDisplay::redraw() {
    writer_.forget();
    shownValid_ = false;
    noticeShown_ = false;
}

void HostDisplay::suspend() {
    if (!terminal_.signals().canStop()) return;
    terminal_.suspend(giveBack());
    showAgain();
}

void HostDisplay::continued() {
    terminal_.takeBack();
    showAgain();
}

// At once, for work that goes on without looking at the keyboard. The terminal may have changed
// its size meanwhile, unseen.
void HostDisplay::showAgain() {
    followSize();
    redraw();
    flush();
}

void HostDisplay::present(const VideoMemory& cells, const CursorState& cursor) {
    presented_ = cells;
    presentedCursor_ = cursor;
    pending_ = true;
}

void HostDisplay::flush() {
    const bool resized = terminal_.signals().takeResize();
    if (resized) followSize();
    if (size_.rows < screenRows || size_.columns < screenColumns) {
        // Drawn anew at each size, which it tells.
        if (!noticeShown_ || resized) {
            const TerminalDescription& description = terminal_.description();
            // Without the delayed wrap, the last column of the last row would scroll the terminal.
            const int width = description.autoMargins && !description.wrapsLate ? size_.columns - 1
                                                                                : size_.columns;
            terminal_.writeRaw(writer_.showText(sizeNotice(size_.rows, size_.columns, width)));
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
