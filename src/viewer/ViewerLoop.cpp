#include "viewer/ViewerLoop.h"

#include <algorithm>

#include "context/Context.h"
#include "files/CutToDirectory.h"
#include "screen/KeyTable.h"
#include "screen/MessageWindow.h"
#include "viewer/ByteGrid.h"
#include "viewer/EditMode.h"
#include "viewer/StartPosition.h"
#include "viewer/ViewedFile.h"

namespace zephyra {

namespace {

// What an action tells the loop. Only quitQuestion returns Leave, once the user has confirmed and
// the file has been closed.
enum class Step { Stay, Leave };

// The refusal of a move beyond either end of the file.
void refuseMove(Context& ctx) {
    ctx.screen.playTone(1);
}

bool pageIsFull(const Context& ctx) {
    // The end cell is the one after the last byte, so on a full page it falls just outside the
    // grid. A smaller value means the file ends on this page and there is nothing further to move
    // to.
    return ctx.page.eofCell == ctx.grid.bytesPerPage + 1;
}

Step scrollBack(Context& ctx) {
    if (ctx.viewing.pageStart == 0) {
        refuseMove(ctx);
        return Step::Stay;
    }
    // There is no clamp as in previousPage: pageStart must be a multiple of the row size, so that
    // a nonzero start is at least one row from 0. alignPageStart has to run after anything that
    // sets an arbitrary start or changes the row size.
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
    // A start less than one page into the file goes to 0 instead of below it, so the new page can
    // overlap the old one.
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
    // On Esc the prompt has closed its window and left pageStart alone, so nothing needs drawing.
    // An accepted entry leaves the window open, and the view screen is drawn over it.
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
    // The mode goes first because the alignment and the page preparation below depend on its row
    // size. The 18 rows are blanked since the two frames differ in width and left column: going
    // from hexadecimal to ASCII would otherwise leave the edges of the wider frame standing.
    grid.setMode(grid.displayMode == DisplayMode::Ascii ? DisplayMode::Hex : DisplayMode::Ascii);
    ctx.screen.fill(6, 1, 18 * screenColumns, ' ', 0x07);
    alignPageStart(ctx);
    ctx.edit.editCell = 1;
    prepareFullPage(ctx, FrameRedraw::Redraw);
    showPage(ctx);
    return Step::Stay;
}

// A feature of the viewer's that stands above it, as the shell handed it over.
template <void (*ViewerFeatures::*feature)(Context&)>
Step runFeature(Context& ctx) {
    // A feature that was not supplied is a null pointer, and its key then does nothing.
    if (const auto run = ctx.features.*feature) run(ctx);
    return Step::Stay;
}

constexpr auto find = runFeature<&ViewerFeatures::find>;
constexpr auto findNext = runFeature<&ViewerFeatures::findAgain>;
constexpr auto extract = runFeature<&ViewerFeatures::extract>;
constexpr auto print = runFeature<&ViewerFeatures::printRange>;

Step quitQuestion(Context& ctx) {
    if (confirmLeave(ctx) == LeaveAnswer::Stay) return Step::Stay;
    leaveViewer(ctx);
    return Step::Leave;
}

// The cursor moves of edit mode. The cursor rests on any byte or on the end cell, never beyond;
// at the first or last row of the page the grid scrolls by one row under it.
Step cursorUp(Context& ctx) {
    EditState& edit = ctx.edit;
    const int row = ctx.grid.bytesPerRow;
    if (edit.editCell <= row && ctx.viewing.pageStart == 0) {
        refuseMove(ctx);
        return Step::Stay;
    }
    unhighlightCell(ctx, edit.editCell);
    // The cell number stays as it is while the page start drops by one row, so the same cell now
    // stands for the byte one row earlier.
    if (edit.editCell <= row) return scrollBack(ctx);
    edit.editCell -= row;
    highlightCell(ctx, edit.editCell);
    return Step::Stay;
}

Step cursorDown(Context& ctx) {
    EditState& edit = ctx.edit;
    const int row = ctx.grid.bytesPerRow;
    const int old = edit.editCell;
    if (!pageIsFull(ctx)) {
        if (old == ctx.page.eofCell) {
            refuseMove(ctx);
            return Step::Stay;
        }
        // A step down into the short last row stops at the end cell: with rows of 16, cell 30 and
        // end cell 40, 46 is cut to 40.
        edit.editCell = std::min(old + row, ctx.page.eofCell);
        unhighlightCell(ctx, old);
        highlightCell(ctx, edit.editCell);
        return Step::Stay;
    }
    unhighlightCell(ctx, old);
    if (old + row > ctx.grid.bytesPerPage) return scrollForward(ctx);
    edit.editCell = old + row;
    highlightCell(ctx, edit.editCell);
    return Step::Stay;
}

Step cursorLeft(Context& ctx) {
    EditState& edit = ctx.edit;
    if (edit.editCell == 1 && ctx.viewing.pageStart == 0) {
        refuseMove(ctx);
        return Step::Stay;
    }
    unhighlightCell(ctx, edit.editCell);
    if (edit.editCell == 1) {
        // The cell is set before the scroll so that the page is shown with the new cursor. With
        // rows of 16 and a page start of 32, cell 1 is byte 32; after the scroll the start is 16
        // and cell 16 is byte 31, the one before it.
        edit.editCell = ctx.grid.bytesPerRow;
        return scrollBack(ctx);
    }
    highlightCell(ctx, --edit.editCell);
    return Step::Stay;
}

Step cursorRight(Context& ctx) {
    EditState& edit = ctx.edit;
    if (edit.editCell == ctx.page.eofCell) {
        refuseMove(ctx);
        return Step::Stay;
    }
    unhighlightCell(ctx, edit.editCell);
    // The end-cell test above has ruled out a file ending on this cell, so the page is full here
    // and scrollForward will not refuse. The cursor takes the first cell of the last row: with
    // four rows of 16 from position 0, cell 64 is byte 63, and after the scroll cell 49 is byte
    // 64.
    if (edit.editCell == ctx.grid.bytesPerPage) {
        edit.editCell = ctx.grid.bytesPerPage - ctx.grid.bytesPerRow + 1;
        return scrollForward(ctx);
    }
    highlightCell(ctx, ++edit.editCell);
    return Step::Stay;
}

// Gives an action without a result the signature the key table needs.
template <void (*action)(Context&)>
Step stay(Context& ctx) {
    action(ctx);
    return Step::Stay;
}

struct ViewerKey {
    Key key;
    Step (*editOff)(Context&);  // nullptr: ignored
    Step (*editOn)(Context&);
};

// The keys of the viewer, with edit mode off and on; every other two-character key is ignored,
// and a one-character key is a byte typed in edit mode.
constexpr ViewerKey viewerKeys[] = {
    {Key::extended(scan::End), quitQuestion, quitQuestion},
    {Key::extended(scan::Up), scrollBack, cursorUp},
    {Key::extended(scan::Down), scrollForward, cursorDown},
    {Key::extended(scan::PgDn), nextPage, nextPage},
    {Key::extended(scan::PgUp), previousPage, previousPage},
    {Key::extended(scan::F1), stay<toggleEdit>, stay<toggleEdit>},
    {Key::extended(scan::F2), print, print},
    {Key::extended(scan::F3), reposition, reposition},
    {Key::extended(scan::F4), find, find},
    {Key::extended(scan::F5), findNext, findNext},
    {Key::extended(scan::F8), switchDisplayMode, switchDisplayMode},
    {Key::extended(scan::F9), extract, extract},
    {Key::extended(scan::Left), nullptr, cursorLeft},
    {Key::extended(scan::Right), nullptr, cursorRight},
    {Key::extended(scan::F7), nullptr, stay<undoCell>},
    {Key::extended(scan::F6), nullptr, stay<enterZero>},
};

Step dispatch(Context& ctx, Key key) {
    const bool editOn = ctx.edit.editOn;
    // A key found in the table ends here even when its action is null, so it is never passed on as
    // a typed byte.
    if (const ViewerKey* entry = findKeyRow(viewerKeys, key)) {
        Step (*action)(Context&) = editOn ? entry->editOn : entry->editOff;
        return action != nullptr ? action(ctx) : Step::Stay;
    }
    if (editOn && key.isChar()) typeKey(ctx, key);
    return Step::Stay;
}

}  // namespace

Resume viewerLoop(Context& ctx) {
    for (;;) {
        if (ctx.find.findState == FoundMessage::ToShow)
            runFeature<&ViewerFeatures::showFoundMessage>(ctx);
        ctx.screen.hideCursor();
        // In edit mode Ctrl-L and Ctrl-Z are bytes to write; any key closes the found message.
        const bool keysAsTyped = ctx.edit.editOn || ctx.find.findState == FoundMessage::Open;
        const Key key = keysAsTyped ? ctx.screen.waitKey() : ctx.screen.waitCommandKey();
        // The key that closes the found message does nothing else.
        if (ctx.find.findState == FoundMessage::Open) {
            ctx.find.findState = FoundMessage::None;
            ctx.screen.closeAllWindows();
            continue;
        }
        if (dispatch(ctx, key) == Step::Leave) return Resume::MainMenu;
    }
}

LeaveAnswer confirmLeave(Context& ctx) {
    if (showMessage(ctx.screen, {12, 23, 3, 34}, {{13, 24, " SURE YOU WISH TO QUIT (Y/N)?   "}},
                    MessageTone::None, MessageWait::YesNo))
        return LeaveAnswer::Leave;
    ctx.screen.closeWindow();
    return LeaveAnswer::Stay;
}

void leaveViewer(Context& ctx) {
    // Given back through the open file, which no other file can have taken the place of.
    restoreViewedAttribute(ctx);
    // When written bytes cannot be flushed, this throws ViewingAbandoned whichever key is pressed
    // in the error window. The line below is then skipped, and viewFile catches the exception and
    // returns to the main menu.
    closeViewedFile(ctx);
    if (ctx.names.namePurpose != NamePurpose::Load) cutToDirectory(ctx.names);
}

}  // namespace zephyra
