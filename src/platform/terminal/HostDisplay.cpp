#include "platform/terminal/HostDisplay.h"

#include <string>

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
    std::string bytes = writer_.reset();
    // On the normal screen the shell goes on below what the program showed.
    if (!alternateScreen_)
        bytes += terminal_.description().format(terminal_.description().cursorAddress,
                                                size_.rows - 1, 0);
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
