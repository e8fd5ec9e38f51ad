#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/terminal/HostTerminal.h"
#include "platform/terminal/KeyDecoder.h"
#include "platform/terminal/ScreenWriter.h"

namespace zephyra {

// What a terminal of rows x columns, too small for the screen, shows instead: the size needed, the
// size it has and how to leave, the longest way that fits, in lines of at most width characters
// that are cut only between words. Where not even the shortest way fits whole, what fits of it.
std::vector<std::string> sizeNotice(int rows, int columns, int width);

// The 80 x 25 screen in the top-left corner of the terminal. A presented frame goes to the
// terminal when the keyboard is about to wait or is polled between two pieces of work (flush), or
// at once when asked (showNow), so that a frame nobody can see, such as the cleared screen just
// before the program leaves the terminal's alternate screen, is never sent. Each flush sends only
// what changed since the last one. Black is explicit until the terminal has said that its own
// background is black; from then on black is the terminal's own background, which lets the
// terminal erase and scroll in black and shortens every colour change.
class HostDisplay final : public Display {
  public:
    // forceMonochrome shows attributes only, as on a monochrome adapter; so does a terminal
    // without colours, or NO_COLOR set in the environment.
    HostDisplay(HostTerminal& terminal, bool forceMonochrome);
    ~HostDisplay() override;
    HostDisplay(const HostDisplay&) = delete;
    HostDisplay& operator=(const HostDisplay&) = delete;

    ColourDepth depth() const { return depth_; }
    void present(const VideoMemory& cells, const CursorState& cursor) override;
    void showNow() override { flush(); }
    void redraw() override;
    void suspend() override;
    // The program went on after a stop it did not see (SIGSTOP): the terminal is taken again and
    // shows the screen afresh.
    void continued();
    // Sends what was presented last, if anything is new.
    void flush();
    // The answer the terminal gave so far to the start-up queries, which says how black is drawn
    // from the next flush on.
    void noteAnswer(TerminalAnswer answer) { answer_ = answer; }
    // The terminal is too small and shows the notice instead of the screen.
    bool noticeShown() const { return noticeShown_; }
    // Nothing for a flush to do unless the terminal was resized: it shows what was presented last,
    // or the notice.
    bool current() const { return noticeShown_ || (!pending_ && shownValid_); }

  private:
    std::string giveBack();
    void showAgain();
    void followSize();
    void takeDefaultBlack();
    TermFrame termFrame(const VideoMemory& cells) const;

    HostTerminal& terminal_;
    ColourDepth depth_ = ColourDepth::Monochrome;
    GlyphTable glyphs_{};
    std::array<TermStyle, 256> styles_{};
    // The same with black as the terminal's own background.
    std::array<TermStyle, 256> onDefaultBlack_{};
    bool defaultBlackPossible_ = false;
    ScreenWriter writer_;
    TerminalSize size_;
    VideoMemory presented_{};
    CursorState presentedCursor_{};
    bool pending_ = false;     // presented_ has not been flushed yet
    bool shownValid_ = false;  // the terminal shows a frame, not the size notice
    bool blackIsDefault_ = false;
    TerminalAnswer answer_ = TerminalAnswer::None;
    // Without an alternate screen, what the program shows last stays on the terminal after it.
    bool alternateScreen_ = false;
    bool noticeShown_ = false;
};

}  // namespace zephyra
