#pragma once

#include <memory>

#include "platform/Platform.h"
#include "platform/host/CellStyle.h"
#include "platform/host/HostTerminal.h"

namespace zephyra {

// The 80 x 25 screen in the top-left corner of the terminal, through curses. Each presentation
// sends only the cells that changed since the last one.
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

  private:
    struct Tables;

    void followResize();
    void showSizeNotice();
    void drawRun(const VideoMemory& cells, int index, int count);
    void placeCursor(const CursorState& cursor);

    HostTerminal& terminal_;
    ColourDepth depth_ = ColourDepth::Monochrome;
    std::unique_ptr<Tables> tables_;
    VideoMemory shown_{};  // what the terminal shows, when shownValid_
    bool shownValid_ = false;
    bool noticeShown_ = false;
    int cursorShape_ = -1;  // as last given to curs_set, -1 before the first presentation
};

}  // namespace zephyra
