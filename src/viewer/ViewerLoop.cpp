#include "viewer/ViewerLoop.h"

#include <algorithm>

#include "files/CutToDirectory.h"
#include "print/PrintRange.h"
#include "screen/KeyTable.h"
#include "shell/Context.h"
#include "viewer/ByteGrid.h"
#include "viewer/StartPosition.h"
#include "viewer/ViewedFile.h"

namespace zephyra {

namespace {

enum class Step { Stay, Leave };

// The refusal of a move beyond either end of the file.
void refuseMove(Context& ctx) {
    ctx.screen.playTone(1);
}

bool pageIsFull(const Context& ctx) {
    return ctx.page.eofCell == ctx.grid.bytesPerPage + 1;
}

Step scrollBack(Context& ctx) {
    if (ctx.viewing.pageStart == 0) {
        refuseMove(ctx);
        return Step::Stay;
    }
    ctx.viewing.pageStart -= ctx.grid.bytesPerRow;
    prepareScrollBack(ctx);
    showPage(ctx);
    return Step::Stay;
}

Step scrollForward(Context& ctx) {
    if (!pageIsFull(ctx)) {
        refuseMove(ctx);
        return Step::Stay;
    }
    ctx.viewing.pageStart += ctx.grid.bytesPerRow;
    prepareScrollForward(ctx);
    showPage(ctx);
    return Step::Stay;
}

Step previousPage(Context& ctx) {
    if (ctx.viewing.pageStart == 0) {
        refuseMove(ctx);
        return Step::Stay;
    }
    ctx.viewing.pageStart = std::max(0LL, ctx.viewing.pageStart - ctx.grid.bytesPerPage);
    prepareFullPage(ctx, FrameRedraw::Redraw);
    showPage(ctx);
    return Step::Stay;
}

Step nextPage(Context& ctx) {
    if (!pageIsFull(ctx)) {
        refuseMove(ctx);
        return Step::Stay;
    }
    ctx.viewing.pageStart += ctx.grid.bytesPerPage;
    prepareFullPage(ctx, FrameRedraw::Redraw);
    showPage(ctx);
    return Step::Stay;
}

Step reposition(Context& ctx) {
    ctx.viewing.repositionFromViewer = true;
    const StartOutcome outcome = startPositionPrompt(ctx);
    ctx.viewing.repositionFromViewer = false;
    if (outcome == StartOutcome::Cancelled) return Step::Stay;
    drawViewScreen(ctx, FileLine::Keep);
    alignPageStart(ctx);
    prepareFullPage(ctx, FrameRedraw::Keep);
    showPage(ctx);
    return Step::Stay;
}

// The page keeps its first byte's row in the new row size; the cursor goes back to cell 1.
Step switchDisplayMode(Context& ctx) {
    GridState& grid = ctx.grid;
    grid.setMode(grid.displayMode == DisplayMode::Ascii ? DisplayMode::Hex : DisplayMode::Ascii);
    ctx.screen.fill(6, 1, 18 * screenColumns, ' ', 0x07);
    alignPageStart(ctx);
    ctx.edit.editCell = 1;
    prepareFullPage(ctx, FrameRedraw::Redraw);
    showPage(ctx);
    return Step::Stay;
}

Step print(Context& ctx) {
    printRange(ctx);
    return Step::Stay;
}

Step quitQuestion(Context& ctx) {
    if (confirmLeave(ctx) == LeaveAnswer::Stay) return Step::Stay;
    leaveViewer(ctx);
    return Step::Leave;
}

struct ViewerKey {
    Key key;
    Step (*action)(Context&);
};

// The keys of the viewer; every other key is ignored.
constexpr ViewerKey viewerKeys[] = {
    {Key::extended(scan::End), quitQuestion},     {Key::extended(scan::Up), scrollBack},
    {Key::extended(scan::Down), scrollForward},   {Key::extended(scan::PgDn), nextPage},
    {Key::extended(scan::PgUp), previousPage},    {Key::extended(scan::F3), reposition},
    {Key::extended(scan::F8), switchDisplayMode}, {Key::extended(scan::F2), print},
};

}  // namespace

Resume viewerLoop(Context& ctx) {
    for (;;) {
        ctx.screen.hideCursor();
        const Key key = ctx.screen.waitKey();
        const ViewerKey* entry = findKeyRow(viewerKeys, key);
        if (entry != nullptr && entry->action(ctx) == Step::Leave) return Resume::MainMenu;
    }
}

LeaveAnswer confirmLeave(Context& ctx) {
    Screen& screen = ctx.screen;
    screen.openWindow(12, 23, 3, 34);
    screen.useWindowColours();
    screen.printAt(13, 24, " SURE YOU WISH TO QUIT (Y/N)?   ");
    screen.hideCursor();
    if (screen.askYesNo()) return LeaveAnswer::Leave;
    screen.closeWindow();
    return LeaveAnswer::Stay;
}

void leaveViewer(Context& ctx) {
    closeViewedFile(ctx);
    restoreViewedAttribute(ctx);
    if (ctx.names.namePurpose != NamePurpose::Load) cutToDirectory(ctx.names);
}

}  // namespace zephyra
