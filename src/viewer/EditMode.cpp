#include "viewer/EditMode.h"

#include <optional>
#include <string>

#include "context/Context.h"
#include "viewer/Backup.h"
#include "viewer/CellGeometry.h"
#include "viewer/NumberFormats.h"
#include "viewer/ViewedFile.h"

namespace zephyra {

namespace {

constexpr int warningRow = 5;

void drawCharLine(Context& ctx, int i, std::uint8_t attr) {
    const PageState& page = ctx.page;
    const DisplayMode mode = ctx.grid.displayMode;
    const char c = i < page.eofCell ? static_cast<char>(displayChar(static_cast<std::uint8_t>(
                                          page.pageBytes[static_cast<std::size_t>(i - 1)])))
                                    : ' ';
    Screen& screen = ctx.screen;
    screen.setAttr(attr);
    screen.locate(grid::cellRow(mode, i), grid::cellColumn(mode, i));
    screen.printCodes(mode == DisplayMode::Ascii ? std::string{' ', c, ' '} : std::string{c, ' '});
}

// The value field of cell i: its row is the one below the cell's character line.
void printValueField(Context& ctx, int i, std::string_view text) {
    const DisplayMode mode = ctx.grid.displayMode;
    ctx.screen.setAttr(ctx.colours.dataAttr());
    ctx.screen.locate(grid::cellRow(mode, i) + 1, grid::cellColumn(mode, i));
    ctx.screen.printCodes(text);
}

// A file at the size limit cannot grow: its end cell takes no byte. On a longer file, shown as if
// it ended at the limit, that cell would even overwrite a byte beyond what the screen shows.
bool endCellRefuses(Context& ctx) {
    if (ctx.edit.editCell != ctx.page.eofCell || ctx.viewing.fileLength < Viewing::maxLength)
        return false;
    ctx.screen.playTone(1);
    return true;
}

// The value of the hexadecimal digit a key types, or -1 for any other key.
int typedHexDigit(Key key) {
    return key.isChar() ? hexDigitValue(static_cast<char>(key.code())) : -1;
}

// Two hexadecimal digits: the first shown in the value field with the cursor after it; only a
// second digit finishes the entry.
void typeHexByte(Context& ctx, int first) {
    Screen& screen = ctx.screen;
    const DisplayMode mode = ctx.grid.displayMode;
    const int i = ctx.edit.editCell;
    const int row = grid::cellRow(mode, i);
    const int column = grid::cellColumn(mode, i);
    const char digits[] = "0123456789ABCDEF";
    screen.setAttr(ctx.colours.dataAttr());
    screen.locate(row, column);
    screen.printCodes("  ");
    screen.locate(row + 1, column);
    screen.printCodes(std::string{digits[first], ' '});
    screen.showCursorAt(row + 1, column + 1);
    int second = -1;
    while (second < 0)
        second = typedHexDigit(screen.waitKey());
    screen.printCodes(std::string(1, digits[second]));
    screen.hideCursor();
    enterByte(ctx, static_cast<std::uint8_t>(16 * first + second));
}

}  // namespace

void highlightCell(Context& ctx, int i) {
    drawCharLine(ctx, i, ctx.colours.windowAttr());
}

void unhighlightCell(Context& ctx, int i) {
    drawCharLine(ctx, i, ctx.colours.dataAttr());
}

void switchEditOn(Context& ctx) {
    Screen& screen = ctx.screen;
    ctx.edit.editOn = true;
    screen.useWindowColours();
    screen.printAt(warningRow, 1,
                   std::string(13, ' ') + " WARNING - EDIT IS ON, UPDATES MADE DIRECTLY TO FILE " +
                       std::string(14, ' '));
    screen.playTone(1);
    ctx.edit.editCell = 1;
    highlightCell(ctx, 1);
}

void toggleEdit(Context& ctx) {
    EditState& edit = ctx.edit;
    if (edit.editOn) {
        unhighlightCell(ctx, edit.editCell);
        ctx.screen.fill(warningRow, 1, screenColumns, ' ', ctx.colours.dataAttr());
        edit.editOn = false;
        return;
    }
    if (backupBeforeEditing(ctx) == BackupOutcome::GivenUp) return;
    switchEditOn(ctx);
}

void enterByte(Context& ctx, std::uint8_t value) {
    PageState& page = ctx.page;
    Viewing& viewing = ctx.viewing;
    const bool ascii = ctx.grid.displayMode == DisplayMode::Ascii;
    const int i = ctx.edit.editCell;
    const auto at = static_cast<std::size_t>(i - 1);
    const auto held = static_cast<std::uint8_t>(page.pageBytes[at]);
    page.undoBytes[at] = page.pageBytes[at];
    page.pageBytes[at] = static_cast<char>(value);
    // Set before the write: a viewing given up in the middle of one is flushed all the same.
    viewing.wroteBytes = true;
    writeByte(ctx, viewing.pageStart + i - 1, value,
              i == page.eofCell ? std::nullopt : std::optional(held));
    printValueField(ctx, i, ascii ? decimalValueText(value) : hexValueText(value));
    if (i == page.eofCell) {
        ++viewing.fileLength;
        viewing.lastByte = viewing.fileLength - 1;
        ++page.eofCell;
        if (page.eofCell <= ctx.grid.bytesPerPage)
            printValueField(ctx, page.eofCell, ascii ? "EOF" : "--");
    }
    highlightCell(ctx, i);
}

void typeKey(Context& ctx, Key key) {
    if (ctx.grid.displayMode == DisplayMode::Ascii) {
        if (!endCellRefuses(ctx)) enterByte(ctx, key.code());
        return;
    }
    const int first = typedHexDigit(key);
    if (first >= 0 && !endCellRefuses(ctx)) typeHexByte(ctx, first);
}

void enterZero(Context& ctx) {
    if (ctx.grid.displayMode == DisplayMode::Ascii && !endCellRefuses(ctx)) enterByte(ctx, 0);
}

void undoCell(Context& ctx) {
    // The end cell holds no byte to undo, whatever the file's length: it ignores F7 silently.
    if (ctx.edit.editCell == ctx.page.eofCell) return;
    enterByte(ctx, static_cast<std::uint8_t>(
                       ctx.page.undoBytes[static_cast<std::size_t>(ctx.edit.editCell - 1)]));
}

}  // namespace zephyra
