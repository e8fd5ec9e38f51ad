#include "find/Find.h"

#include <algorithm>
#include <functional>
#include <string>

#include "context/Context.h"
#include "screen/MessageWindow.h"
#include "viewer/ByteGrid.h"
#include "viewer/NumberFormats.h"
#include "viewer/ViewedFile.h"

namespace zephyra {

namespace {

constexpr long long chunkSize = 5000;
constexpr int fieldRow = 11, firstFieldCol = 32, lastFieldCol = 47;

// The typed string while the prompt is open; the cursor may stand one place past its end.
struct FindField {
    std::string text;
    int cursorCol = firstFieldCol;

    int count() const { return static_cast<int>(text.size()); }
    void moveRight() {
        if (cursorCol + 1 <= firstFieldCol + count() && cursorCol + 1 <= lastFieldCol) ++cursorCol;
    }
};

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

void runSearch(Context& ctx, long long start, int skip) {
    Screen& screen = ctx.screen;
    showMessage(screen, {10, 21, 3, 27}, {{11, 22, " SEARCHING - PLEASE WAIT "}}, MessageTone::None,
                MessageWait::None);
    // The keyboard is not read while the search runs, so the window must be on the terminal now.
    screen.presentNow();
    const std::optional<long long> match = searchViewedFile(ctx, ctx.find.searchBytes, start, skip);
    if (match)
        showMatch(ctx, *match);
    else
        showNotFound(ctx);
}

// The search starts at the page, or after the edit cell while editing.
long long startOfPageOrAfterEditCell(const Context& ctx) {
    return ctx.edit.editOn ? ctx.viewing.pageStart + ctx.edit.editCell : ctx.viewing.pageStart;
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
    runSearch(ctx, startOfPageOrAfterEditCell(ctx), 1);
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
        runSearch(ctx, find.searchPos, 2);
        return;
    }
    runSearch(ctx, startOfPageOrAfterEditCell(ctx), 1);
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
                                          int skip) {
    FindState& find = ctx.find;
    const long long fileLength = ctx.viewing.fileLength;
    const auto overlap = static_cast<long long>(needle.size()) - 1;
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    find.searchPos = start;
    long long chunkStart = start - start % 10;
    long long from = start + skip - 1;
    while (chunkStart < fileLength) {
        const int length = static_cast<int>(std::min(chunkSize, fileLength - chunkStart));
        const std::string chunk = readBytes(ctx, chunkStart, length, ViewedFileOp::FindRead);
        const auto first = static_cast<std::size_t>(from - chunkStart);
        if (first < chunk.size()) {
            const auto begin = chunk.begin() + static_cast<std::ptrdiff_t>(first);
            const auto found = std::search(begin, chunk.end(), searcher);
            if (found != chunk.end()) return chunkStart + (found - chunk.begin());
        }
        if (static_cast<long long>(chunk.size()) < chunkSize) break;
        // The next chunk takes up the bytes an occurrence could still begin with.
        chunkStart += chunkSize - overlap;
        from = std::max(from, chunkStart);
        find.searchPos = chunkStart;
    }
    return std::nullopt;
}

}  // namespace zephyra
