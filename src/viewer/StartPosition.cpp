/*
 * Prompts for a byte position and stores it in viewing.pageStart. startPositionPrompt draws the
 * window once, then passes keys to a PositionField until Esc cancels or Enter gives a value that
 * enteredValue can read and that is no greater than viewing.lastByte. drawPrompt has to run before
 * the loop, because it sets the lastByte that the range test uses. After a refusal the loop goes
 * on with the typed text unchanged.
 */
#include "viewer/StartPosition.h"

#include <optional>
#include <string>

#include "context/Context.h"
#include "screen/MessageWindow.h"
#include "viewer/NumberFormats.h"
#include "viewer/PositionField.h"

namespace zephyra {

namespace {

constexpr int fieldRow = 11;
// The prompt text starts at column 11 and has 43 characters before its first digit, which puts
// that digit at column 54; rewording the prompt moves this column too.
constexpr int fieldFirstColumn = 54;

void refuse(Context& ctx, const char* message) {
    showMessage(ctx.screen, {13, 15, 4, 42},
                {{14, 16, message}, {15, 16, "       PRESS ANY KEY TO TRY AGAIN       "}},
                MessageTone::Beep, MessageWait::AnyKey);
}

// The typed position, or nothing when an odd number of hexadecimal digits was typed.
std::optional<long long> enteredValue(const PositionField& entry) {
    if (!entry.hex) return parseDecimalText(entry.places);
    // A lone 0 counts as zero, although a single digit would fail the even test below.
    if (entry.places == "0      " || entry.places == "00     ") return 0;
    const std::string places = entry.places.substr(0, 6);
    const auto last = places.find_last_not_of(' ') + 1;  // 1-based place, 0 when all blank
    // "1A3" ends at place 3 and is refused; "01A3" ends at place 4 and gives 419.
    if (last % 2 != 0 || last == 0) return std::nullopt;
    return parseHexText(places);
}

void drawPrompt(Context& ctx, bool hex) {
    Screen& screen = ctx.screen;
    Viewing& viewing = ctx.viewing;
    screen.openWindow(10, 10, 5, 54);
    screen.printAt(11, 11,
                   hex ? " ENTER STARTING BYTE POSITION WITHIN FILE: 00       "
                       : " ENTER STARTING BYTE POSITION WITHIN FILE: 0        ");
    // An empty file gives 0 rather than -1, so position 0 is still accepted for it.
    viewing.lastByte = std::max(0LL, viewing.fileLength - 1);
    screen.printAt(
        12, 11,
        hex ? "   FIRST BYTE IS 00 - LAST BYTE IS  " : "    FIRST BYTE IS 0 - LAST BYTE IS  ");
    screen.printAt(12, 46,
                   hex ? formatHexOffset(viewing.lastByte) : formatDecimalOffset(viewing.lastByte));
    screen.printAt(13, 11, "              (PRESS 'Esc' TO CANCEL)               ");
}

}  // namespace

StartOutcome startPositionPrompt(Context& ctx) {
    Screen& screen = ctx.screen;
    const bool hex = ctx.grid.displayMode == DisplayMode::Hex;
    drawPrompt(ctx, hex);
    PositionField entry{
        hex, fieldRow, fieldFirstColumn, hex ? 59 : 60, hex ? "00     " : "0      ", hex ? 56 : 55};
    for (;;) {
        screen.showCursorAt(fieldRow, entry.cursorColumn);
        const Key key = screen.waitKey();
        if (key.is(keycode::Esc)) {
            screen.closeWindow();
            return StartOutcome::Cancelled;
        }
        if (key.is(keycode::Enter)) {
            const std::optional<long long> value = enteredValue(entry);
            if (!value) {
                refuse(ctx, " EVEN NUMBER OF VALUES MUST BE ENTERED  ");
            } else if (*value > ctx.viewing.lastByte) {
                refuse(ctx, " VALUE ENTERED GREATER THAN FILE LENGTH ");
            } else {
                // Stored as typed, not moved to the start of a row; reposition in the viewer loop
                // calls alignPageStart afterwards.
                ctx.viewing.pageStart = *value;
                screen.hideCursor();
                return StartOutcome::Accepted;
            }
        } else {
            entry.edit(screen, key);
        }
    }
}

}  // namespace zephyra
