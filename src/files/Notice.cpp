/*
 * Draws message windows: one function leaves the window open for callers that read a particular
 * key, and the other builds on it, waits for a key and closes the window.
 */
#include "files/Notice.h"

#include "context/Context.h"

namespace zephyra {

void openNotice(Context& ctx, int top, int left, int height, int width,
                std::initializer_list<NoticeLine> lines) {
    Screen& screen = ctx.screen;
    screen.openWindow(top, left, height, width);
    screen.useWindowColours();
    for (const NoticeLine& line : lines)
        screen.printAt(line.row, line.column, line.text);
    // Nothing here shows the cursor again; a key loop that needs it must do so.
    screen.hideCursor();
    screen.playTone(0.5);
}

void showNoticeUntilKey(Context& ctx, int top, int left, int height, int width,
                        std::initializer_list<NoticeLine> lines) {
    openNotice(ctx, top, left, height, width, lines);
    ctx.screen.waitAnyKey();
    ctx.screen.closeWindow();
}

}  // namespace zephyra
