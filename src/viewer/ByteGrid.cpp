/*
 * Draws the viewer's page of bytes as five grid rows; on a one-row scroll it moves what is already
 * on screen and draws just the new row. A prepare function stores the scroll kind and draw range
 * in ctx.page; showPage then reads the bytes, brings the undo copy in step, shifts the screen
 * block and lets drawRows fill the range. The prepare call has to precede its showPage, which
 * resets the kind to Full but leaves the range as it was. Cells count from 1, so cell i is byte i
 * - 1 of pageBytes.
 */
#include "viewer/ByteGrid.h"

#include <algorithm>
#include <string_view>

#include "context/Context.h"
#include "viewer/CellGeometry.h"
#include "viewer/EditMode.h"
#include "viewer/GridFrame.h"
#include "viewer/NumberFormats.h"
#include "viewer/ViewedFile.h"

namespace zephyra {

namespace {

// Rows 9-19, columns 13-68 hold four grid rows of either mode; moving them by three screen rows
// scrolls the grid by one row without drawing its cells again.
constexpr int scrollBlockTop = 9, scrollBlockLeft = 13, scrollBlockHeight = 11,
              scrollBlockWidth = 56;

void moveScrollBlock(Screen& screen, int fromTop, int toTop) {
    std::string chars, attrs;
    // The whole block is saved before any of it is written, because source and target overlap:
    // rows 9-19 and 12-22 share rows 12-19.
    screen.saveScreenRect(fromTop, scrollBlockLeft, scrollBlockHeight, scrollBlockWidth, chars,
                          attrs);
    screen.putScreenRect(toTop, scrollBlockLeft, scrollBlockHeight, scrollBlockWidth, chars, attrs);
}

// The undo copy follows the rows that stay on screen; a new row starts from the file.
void keepUndoInStep(Context& ctx, ScrollKind kind) {
    // Both strings must hold a full page here, or the joined pieces would no longer line up with
    // their cells. With 10 bytes a row, a scroll back puts the new bytes 0-9 in front of the old
    // undo bytes 0-39.
    PageState& page = ctx.page;
    const auto row = static_cast<std::size_t>(ctx.grid.bytesPerRow);
    const auto size = static_cast<std::size_t>(ctx.grid.bytesPerPage);
    switch (kind) {
        case ScrollKind::Full:
            page.undoBytes = page.pageBytes;
            break;
        case ScrollKind::BackOneRow:
            page.undoBytes = page.pageBytes.substr(0, row) + page.undoBytes.substr(0, size - row);
            break;
        case ScrollKind::ForwardOneRow:
            page.undoBytes =
                page.undoBytes.substr(row, size - row) + page.pageBytes.substr(size - row);
            break;
    }
}

// A one-row scroll keeps four rows on screen; they must still hold the file's bytes (and its end)
// as read now, or the file changed behind the viewer and the page is drawn whole.
bool keptRowsStillTrue(std::string_view before, std::string_view after, ScrollKind kind,
                       std::size_t row, std::size_t size) {
    const std::size_t kept = size - row;
    const auto part = [](std::string_view bytes, std::size_t from, std::size_t n) {
        return from >= bytes.size() ? std::string_view() : bytes.substr(from, n);
    };
    // With no bytes left in the kept rows they may still differ in holding the end mark.
    const auto holdsEnd = [kept](std::string_view bytes, std::size_t from) {
        // The end mark sits at index bytes.size(). Take an ASCII forward scroll with 5 bytes
        // before and none now: both kept parts are empty, but 5 lies outside the old range 10-49
        // while 0 lies inside the new range 0-39, so the page counts as changed.
        return bytes.size() >= from && bytes.size() < from + kept;
    };
    if (kind == ScrollKind::ForwardOneRow)
        return part(after, 0, kept) == part(before, row, kept) &&
               holdsEnd(after, 0) == holdsEnd(before, row);
    return part(after, row, kept) == part(before, 0, kept) &&
           holdsEnd(after, row) == holdsEnd(before, 0);
}

void drawCell(Context& ctx, int i, int charRow) {
    Screen& screen = ctx.screen;
    const PageState& page = ctx.page;
    const DisplayMode mode = ctx.grid.displayMode;
    const bool ascii = mode == DisplayMode::Ascii;
    const int charColumn = grid::cellCharColumn(mode, i);
    const int valueColumn = grid::cellColumn(mode, i);
    // On a full page eofCell is one past the last cell, so every cell shows data and no end mark
    // is drawn.
    if (i < page.eofCell) {
        const auto byte =
            static_cast<std::uint8_t>(page.pageBytes[static_cast<std::size_t>(i - 1)]);
        screen.locate(charRow, charColumn);
        screen.printCodes(std::string(1, static_cast<char>(displayChar(byte))));
        screen.locate(charRow + 1, valueColumn);
        screen.printCodes(ascii ? decimalValueText(byte) : hexValueText(byte));
        return;
    }
    // Blanks are printed too, since the cell may still show an earlier byte; each text is as wide
    // as the mode's value field.
    screen.locate(charRow, charColumn);
    screen.printCodes(" ");
    screen.locate(charRow + 1, valueColumn);
    if (i == page.eofCell)
        screen.printCodes(ascii ? "EOF" : "--");
    else
        screen.printCodes(ascii ? "   " : "  ");
}

void drawRows(Context& ctx) {
    Screen& screen = ctx.screen;
    const PageState& page = ctx.page;
    const GridState& grid = ctx.grid;
    screen.hideCursor();
    screen.setAttr(ctx.colours.dataAttr());
    // The cell number runs on from row to row, so firstDrawCell must be the first cell of
    // firstDrawRow.
    int i = page.firstDrawCell;
    for (int r = page.firstDrawRow; r <= page.lastDrawRow; r += grid::rowStep) {
        const int gridRow = (r - grid::firstCharRow) / grid::rowStep + 1;
        const long long offset = ctx.viewing.pageStart + (gridRow - 1) * grid.bytesPerRow;
        screen.locate(r + 1, grid::labelColumn(grid.displayMode));
        screen.printCodes(grid.displayMode == DisplayMode::Ascii ? formatDecimalOffset(offset)
                                                                 : formatHexOffset(offset));
        for (const int last = gridRow * grid.bytesPerRow; i <= last; ++i)
            drawCell(ctx, i, r);
    }
}

void setDrawRange(PageState& page, ScrollKind kind, int firstRow, int lastRow, int firstCell) {
    page.scrollKind = kind;
    page.firstDrawRow = firstRow;
    page.lastDrawRow = lastRow;
    page.firstDrawCell = firstCell;
}

}  // namespace

void drawViewScreen(Context& ctx, FileLine fileLine) {
    Screen& screen = ctx.screen;
    if (fileLine == FileLine::Draw) {
        // Two screen lines are cleared, so row 5 with the edit warning goes as well; with Keep
        // both lines stay.
        screen.fill(4, 1, 2 * screenColumns, ' ', 0x07);
        screen.setAttr(ctx.colours.frameAttr());
        screen.printAt(4, 1, "FILE = ");
        screen.setAttr(ctx.colours.dataAttr());
        const std::string& name = ctx.names.fileName;
        screen.locate(4, 8);
        // A name over 60 characters loses its beginning, which keeps the file's own name at the
        // end in view.
        screen.printCodes(name.size() > 60 ? name.substr(name.size() - 60) : name);
    }
    // Blanks rows 6 to 23, and therefore has to come before the frame is drawn there.
    screen.fill(6, 1, 18 * screenColumns, ' ', 0x07);
    drawGridFrame(ctx);
    screen.forgetWindows();
}

void prepareFullPage(Context& ctx, FrameRedraw frame) {
    setDrawRange(ctx.page, ScrollKind::Full, grid::firstCharRow, grid::lastCharRow, 1);
    ctx.page.redrawFrame = frame == FrameRedraw::Redraw;
}

void prepareScrollBack(Context& ctx) {
    setDrawRange(ctx.page, ScrollKind::BackOneRow, grid::firstCharRow, grid::firstCharRow, 1);
}

void prepareScrollForward(Context& ctx) {
    // The first cell of the last grid row: 50 - 10 + 1 = 41 in ASCII mode, 80 - 16 + 1 = 65 in HEX
    // mode.
    setDrawRange(ctx.page, ScrollKind::ForwardOneRow, grid::lastCharRow, grid::lastCharRow,
                 ctx.grid.bytesPerPage - ctx.grid.bytesPerRow + 1);
}

void showPage(Context& ctx) {
    Screen& screen = ctx.screen;
    const Viewing& viewing = ctx.viewing;
    PageState& page = ctx.page;
    const int perPage = ctx.grid.bytesPerPage;
    screen.forgetWindows();

    // A page start at or beyond the file's end gives a count of 0, and the end mark then lands in
    // cell 1.
    const long long remaining = std::max(0LL, viewing.fileLength - viewing.pageStart);
    const int count = remaining > perPage ? perPage : static_cast<int>(remaining);
    // Taken before the read replaces pageBytes, and cut at the old end so that padding blanks are
    // not compared as file data.
    const std::string shown = page.pageBytes.substr(0, static_cast<std::size_t>(page.eofCell - 1));
    page.pageBytes = readBytes(ctx, viewing.pageStart, count);
    // The end mark goes where the data read ends, also when the file has shrunk meanwhile.
    page.eofCell = static_cast<int>(page.pageBytes.size()) + 1;
    ScrollKind kind = page.scrollKind;
    const bool stale = kind != ScrollKind::Full &&
                       !keptRowsStillTrue(shown, page.pageBytes, kind,
                                          static_cast<std::size_t>(ctx.grid.bytesPerRow),
                                          static_cast<std::size_t>(perPage));
    // Padding waits until eofCell and the comparison have used the true length; the undo copy and
    // later edits at the end cell need the full page.
    page.pageBytes.resize(static_cast<std::size_t>(perPage), ' ');
    // Uses the requested kind even when the page is stale, so the undo bytes of the kept rows
    // survive a whole redraw.
    keepUndoInStep(ctx, kind);
    if (stale) {
        kind = ScrollKind::Full;
        setDrawRange(page, ScrollKind::Full, grid::firstCharRow, grid::lastCharRow, 1);
    }

    switch (kind) {
        case ScrollKind::BackOneRow:
            moveScrollBlock(screen, scrollBlockTop, scrollBlockTop + grid::rowStep);
            break;
        case ScrollKind::ForwardOneRow:
            moveScrollBlock(screen, scrollBlockTop + grid::rowStep, scrollBlockTop);
            break;
        case ScrollKind::Full:
            // The frame text has blank cells and would wipe the bytes shown, so all five rows are
            // drawn again after it.
            if (page.redrawFrame) {
                page.redrawFrame = false;
                setDrawRange(page, ScrollKind::Full, grid::firstCharRow, grid::lastCharRow, 1);
                drawGridFrame(ctx);
            }
            break;
    }
    // The move is used up here, so a later call does not shift the block again; drawRows still
    // needs the range.
    page.scrollKind = ScrollKind::Full;
    drawRows(ctx);

    // A file just created is edited at once, without the backup question.
    if (ctx.viewing.editAfterCreate) {
        // Cleared first so that this happens once; switchEditOn sets and highlights cell 1 itself.
        ctx.viewing.editAfterCreate = false;
        switchEditOn(ctx);
        return;
    }
    // With 3 bytes on the page, cell 10 becomes cell 4, the end cell. The highlight follows
    // drawRows, which would otherwise paint over it.
    if (page.eofCell < ctx.edit.editCell) ctx.edit.editCell = page.eofCell;
    if (ctx.edit.editOn) highlightCell(ctx, ctx.edit.editCell);
}

void alignPageStart(Context& ctx) {
    // With pageStart 35 this gives 30 at 10 bytes a row and 32 at 16.
    ctx.viewing.pageStart -= ctx.viewing.pageStart % ctx.grid.bytesPerRow;
}

}  // namespace zephyra
