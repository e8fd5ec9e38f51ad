#include "find/Find.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "context/Context.h"
#include "screen/MessageWindow.h"
#include "viewer/ByteGrid.h"
#include "viewer/NumberFormats.h"
#include "viewer/ViewedFile.h"

namespace zephyra {

namespace {

constexpr long long chunkSize = 5000;
constexpr long long blockSize = searchBlockSize;
// The field holds 16 characters in columns 32 to 47, so character n, counted from 1, stands in
// column 31 + n; the 31 used further down comes from this.
constexpr int fieldRow = 11, firstFieldCol = 32, lastFieldCol = 47;

// The typed string while the prompt is open; the cursor may stand one place past its end.
struct FindField {
    std::string text;
    int cursorCol = firstFieldCol;

    int count() const { return static_cast<int>(text.size()); }
    // Two limits apply: one place past the text, and the last column. With 16 characters typed the
    // cursor stays on column 47, so the next key overwrites the last character.
    void moveRight() {
        if (cursorCol + 1 <= firstFieldCol + count() && cursorCol + 1 <= lastFieldCol) ++cursorCol;
    }
};

// Any display mode other than Ascii is treated as hexadecimal entry throughout the prompt.
bool asciiMode(const Context& ctx) {
    return ctx.grid.displayMode == DisplayMode::Ascii;
}

void drawPrompt(Context& ctx) {
    Screen& screen = ctx.screen;
    const bool ascii = asciiMode(ctx);
    screen.openWindow(9, 20, ascii ? 10 : 6, 41);
    screen.printAt(10, 22, "  ENTER STRING TO FIND & PRESS F1");
    screen.printAt(11, 24, "       [                ]");
    if (ascii) {
        screen.printAt(16, 22, "F2 = Null  F3 = Delete End Character");
        screen.printAt(17, 22, "     (PRESS 'Esc' TO CANCEL FIND)");
    } else {
        screen.printAt(12, 22, "      F3 = Delete End Character");
        screen.printAt(13, 22, "     (PRESS 'Esc' TO CANCEL FIND)");
    }
}

void putCode(Screen& screen, int row, int column, std::uint8_t code) {
    screen.locate(row, column);
    screen.printCodes(std::string(1, static_cast<char>(code)));
}

// The character at the cursor, and in ASCII mode its three decimal digits downward below it.
void showTyped(Context& ctx, int column, std::uint8_t c) {
    Screen& screen = ctx.screen;
    putCode(screen, fieldRow, column, displayChar(c));
    if (!asciiMode(ctx)) return;
    const std::string_view digits = decimalValueText(c);
    for (int k = 0; k < 3; ++k)
        putCode(screen, fieldRow + 1 + k, column,
                static_cast<std::uint8_t>(digits[static_cast<std::size_t>(k)]));
}

void deleteEndCharacter(Context& ctx, FindField& field) {
    if (field.count() == 0) return;
    Screen& screen = ctx.screen;
    const int column = 31 + field.count();
    const int lastRow = asciiMode(ctx) ? fieldRow + 3 : fieldRow;
    for (int row = fieldRow; row <= lastRow; ++row)
        putCode(screen, row, column, ' ');
    if (field.cursorCol - 31 > field.count()) field.cursorCol = column;
    field.text.pop_back();
}

// The character a key enters in the field, if it enters one.
std::optional<std::uint8_t> typedCharacter(const Context& ctx, const Key& key) {
    // In ASCII mode every one-character key that reaches this point is text, Enter and Backspace
    // included; Esc never gets here because enterString takes it first. F2 stands in for the
    // character 0.
    if (asciiMode(ctx)) {
        if (key.isScan(scan::F2)) return std::uint8_t{0};
        if (key.isChar()) return key.code();
        return std::nullopt;
    }
    if (!key.isChar()) return std::nullopt;
    const std::uint8_t c = key.upper();
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) return c;
    return std::nullopt;
}

// Two digits make one byte: "4A6F" gives 4 * 16 + 10 = 74 and 6 * 16 + 15 = 111. The loop needs a
// full pair, so empty text gives no bytes.
std::string bytesOfHexPairs(const std::string& text) {
    std::string bytes;
    for (std::size_t k = 0; k + 1 < text.size(); k += 2)
        bytes.push_back(
            static_cast<char>(hexDigitValue(text[k]) * 16 + hexDigitValue(text[k + 1])));
    return bytes;
}

// The refusal of an odd count of hexadecimal digits; the key that closes it is handled as typed.
Key refuseOddHex(Context& ctx) {
    Screen& screen = ctx.screen;
    showMessage(screen, {13, 15, 3, 49},
                {{14, 16, " EVEN NUMBER OF VALUES MUST BE ENTERED FOR HEX "}}, MessageTone::Long,
                MessageWait::None);
    const Key key = screen.waitKey();
    screen.closeWindow();
    return key;
}

enum class Entry { Search, Cancelled };

// The entry loop of the prompt: Search with ctx.find.searchBytes set, or Cancelled.
Entry enterString(Context& ctx) {
    Screen& screen = ctx.screen;
    FindField field;
    std::optional<Key> pending;
    for (;;) {
        screen.showCursorAt(fieldRow, field.cursorCol);
        const Key key = pending ? *pending : screen.waitKey();
        pending.reset();
        if (key.isScan(scan::F1)) {
            if (field.count() == 0) continue;
            if (!asciiMode(ctx) && field.count() % 2 != 0) {
                pending = refuseOddHex(ctx);
                continue;
            }
            ctx.find.searchBytes = asciiMode(ctx) ? field.text : bytesOfHexPairs(field.text);
            return Entry::Search;
        }
        if (key.is(keycode::Esc)) return Entry::Cancelled;
        if (key.isScan(scan::Left)) {
            field.cursorCol = std::max(firstFieldCol, field.cursorCol - 1);
        } else if (key.isScan(scan::Right)) {
            field.moveRight();
        } else if (key.isScan(scan::F3)) {
            deleteEndCharacter(ctx, field);
        } else if (const std::optional<std::uint8_t> c = typedCharacter(ctx, key)) {
            showTyped(ctx, field.cursorCol, *c);
            const auto p = static_cast<std::size_t>(field.cursorCol - 31);
            if (field.text.size() < p) field.text.push_back(' ');
            field.text[p - 1] = static_cast<char>(*c);
            field.moveRight();
        }
    }
}

void showNotFound(Context& ctx) {
    Screen& screen = ctx.screen;
    screen.closeWindow();
    showMessage(screen, {10, 16, 3, 48},
                {{11, 17, " STRING NOT FOUND - PRESS ANY KEY TO CONTINUE "}}, MessageTone::Long,
                MessageWait::AnyKey);
}

// The match's row becomes the first row of the page, with the edit cell on the match; the redraw
// paints over the searching window.
void showMatch(Context& ctx, long long match) {
    FindState& find = ctx.find;
    find.searchPos = match;
    find.matchRowStart = match - match % ctx.grid.bytesPerRow;
    ctx.viewing.pageStart = find.matchRowStart;
    ctx.edit.editCell = static_cast<int>(match - ctx.viewing.pageStart) + 1;
    prepareFullPage(ctx, FrameRedraw::Redraw);
    find.findState = FoundMessage::ToShow;
    showPage(ctx);
}

// After the prompt the searching window is shown at once, however short the search: it tells that
// the string was taken. Find again, a key often pressed again and again, shows only the next match
// when it is in the first chunk, and the window only when the search goes on past it.
void runSearch(Context& ctx, long long start, int skip, SearchWindow window) {
    Screen& screen = ctx.screen;
    showMessage(screen, {10, 21, 3, 27}, {{11, 22, " SEARCHING - PLEASE WAIT "}}, MessageTone::None,
                MessageWait::None);
    // The keyboard is not read while the search runs, so the window must be on the terminal now.
    if (window == SearchWindow::Shown) screen.presentNow();
    const std::optional<long long> match =
        searchViewedFile(ctx, ctx.find.searchBytes, start, skip, window);
    if (match)
        showMatch(ctx, *match);
    else
        showNotFound(ctx);
}

// The search starts at the page, or after the edit cell while editing.
long long startOfPageOrAfterEditCell(const Context& ctx) {
    // Because editCell counts from 1, adding it to pageStart gives the byte after the cell: page
    // 96 with cell 5, which is byte 100, starts at 101.
    return ctx.edit.editOn ? ctx.viewing.pageStart + ctx.edit.editCell : ctx.viewing.pageStart;
}

// Where a search that found nothing up to end leaves searchPos: at the start of the last chunk
// it read or would have read, chunks of 5,000 bytes that overlap by the needle's length less one.
long long lastChunkStart(long long start, long long firstChunk, long long overlap, long long end) {
    if (end - firstChunk < chunkSize) return start;
    const long long step = chunkSize - overlap;
    return firstChunk + ((end - firstChunk - chunkSize) / step + 1) * step;
}

}  // namespace

void findPrompt(Context& ctx) {
    drawPrompt(ctx);
    ctx.find.searchBytes.clear();
    if (enterString(ctx) == Entry::Cancelled) {
        ctx.find.searchBytes.clear();
        ctx.screen.closeWindow();
        return;
    }
    ctx.screen.closeWindow();
    runSearch(ctx, startOfPageOrAfterEditCell(ctx), 1, SearchWindow::Shown);
}

void findAgain(Context& ctx) {
    const FindState& find = ctx.find;
    if (find.searchBytes.empty()) {
        findPrompt(ctx);
        return;
    }
    const long long pageStart = ctx.viewing.pageStart;
    // While the view still starts at the row of the last match, the search goes on after it.
    if (!ctx.edit.editOn && find.matchRowStart == pageStart && find.searchPos >= pageStart &&
        find.searchPos <= pageStart + ctx.grid.bytesPerRow - 1) {
        runSearch(ctx, find.searchPos, 2, SearchWindow::WhenLong);
        return;
    }
    runSearch(ctx, startOfPageOrAfterEditCell(ctx), 1, SearchWindow::WhenLong);
}

void showFoundMessage(Context& ctx) {
    ctx.screen.closeAllWindows();
    const long long match = ctx.find.searchPos;
    showMessage(ctx.screen, {12, 24, 4, 32},
                {{13, 25, " STRING FOUND AT - "},
                 {13, 44, asciiMode(ctx) ? formatDecimalOffset(match) : formatHexOffset(match)},
                 {14, 26, "  PRESS ANY KEY TO CONTINUE"}},
                MessageTone::Long, MessageWait::None);
    ctx.find.findState = FoundMessage::Open;
}

std::optional<long long> searchViewedFile(Context& ctx, std::string_view needle, long long start,
                                          int skip, SearchWindow window) {
    const long long fileLength = ctx.viewing.fileLength;
    const auto overlap = static_cast<long long>(needle.size()) - 1;
    const long long firstChunk = start - start % 10;
    const long long from = start + skip - 1;
    ctx.find.searchPos = start;
    // Only what the reads write is ever looked at, so the buffer is not cleared first.
    const std::unique_ptr<std::uint8_t[]> block = std::make_unique_for_overwrite<std::uint8_t[]>(
        static_cast<std::size_t>(std::clamp(fileLength - firstChunk, 0LL, blockSize)));
    long long blockStart = firstChunk;
    // The first block is the first chunk, so that a match near the start is shown at once.
    long long length = chunkSize;
    while (blockStart < fileLength) {
        const auto asked =
            static_cast<std::size_t>(std::min({length, fileLength - blockStart, blockSize}));
        const std::size_t got =
            readInto(ctx, blockStart, std::span(block.get(), asked), ViewedFileOp::FindRead);
        // An occurrence lies wholly inside the block; one that crosses its end is found in the
        // next, which begins where it could.
        const std::string_view bytes(reinterpret_cast<const char*>(block.get()), got);
        const std::size_t found =
            bytes.find(needle, static_cast<std::size_t>(std::max(from - blockStart, 0LL)));
        if (found != std::string_view::npos) return blockStart + static_cast<long long>(found);
        const long long end = blockStart + static_cast<long long>(got);
        if (got < asked || end >= fileLength) {
            ctx.find.searchPos = lastChunkStart(start, firstChunk, overlap, end);
            break;
        }
        if (blockStart == firstChunk) {
            if (window == SearchWindow::WhenLong) ctx.screen.presentNow();
            length = blockSize;
        }
        blockStart = end - overlap;
    }
    return std::nullopt;
}

}  // namespace zephyra
