/*
 * Asks for a disk drive in a small box, where the user either types a letter or moves a highlight
 * over four visible rows that scroll from A: to Z:. openDriveBox paints the prepared picture,
 * resets the state and hands over to driveBoxLoop, which returns the drive, or nothing after Esc.
 * The highlight and the letter in the brackets are kept separately in ctx.browser.driveBox: arrows
 * set both, a typed letter only the brackets, and Enter takes the bracket letter. The window is
 * left open on return.
 */
#include "files/DriveBox.h"

#include <array>
#include <string>

#include "context/Context.h"
#include "platform/Cp437.h"
#include "screen/MessageWindow.h"

namespace zephyra {

namespace {

constexpr int boxTopRow = 7, boxLeft = 31, boxHeight = 12, boxWidth = 28;
// The drive rows are screen rows 12 to 15, and their 26 columns are the inside of the 28-column
// box.
constexpr int firstDriveRow = 12, driveRows = 4, driveCol = 32, driveWidth = 26;
// The cell of the "A" in "[ A: ]", the 22nd character of a row that starts in column 31. It has to
// follow any change to that text.
constexpr int bracketRow = 10, bracketCol = 52;
constexpr int lastBoxTop = 23;  // W: on the first row puts Z: on the last

// Chooses which of the two prepared attribute strings in ctx.colours a row is painted with.
enum class RowColours { Full, Frame };

struct BoxRow {
    std::string text;  // code page 437
    RowColours colours;
};

// The box as it opens, one prepared row per screen row from row 7.
const std::array<BoxRow, boxHeight>& boxRows() {
    // Built on the first call and kept. The conversion gives one byte per screen cell, whereas the
    // frame characters take several bytes each in UTF-8.
    static const std::array<BoxRow, boxHeight> rows = [] {
        const auto row = [](std::string_view utf8, RowColours colours) {
            return BoxRow{cp437FromUtf8(utf8), colours};
        };
        const auto drive = [&](char letter) {
            return row("║            " + std::string{letter, ':'} + "            ║",
                       letter == 'A' ? RowColours::Full : RowColours::Frame);
        };
        return std::array<BoxRow, boxHeight>{
            row("╔══════════════════════════╗", RowColours::Full),
            row("║    Enter Disk Drive Or   ║", RowColours::Full),
            row("║    Highlight Using ↑↓    ║", RowColours::Full),
            row("║    And Press ◄─┘ [ A: ]  ║", RowColours::Full),
            row("╟──────────────────────────╢", RowColours::Frame),
            drive('A'),
            drive('B'),
            drive('C'),
            drive('D'),
            row("╟──────────────────────────╢", RowColours::Frame),
            row("║  Press 'Esc' To Cancel   ║", RowColours::Full),
            row("╚══════════════════════════╝", RowColours::Full),
        };
    }();
    return rows;
}

// Drives are numbered from 1, so 1 gives 'A' and 26 gives 'Z'.
char driveLetter(int driveNumber) {
    return static_cast<char>('A' + driveNumber - 1);
}

enum class Highlight { Off, On };

void drawDriveRow(Context& ctx, int boxRow, Highlight highlight) {
    const DriveBoxState& box = ctx.browser.driveBox;
    const std::string text =
        std::string(12, ' ') + driveLetter(box.boxTop + boxRow - 1) + ':' + std::string(12, ' ');
    // 12 blanks, the two characters of the drive and 12 blanks make up driveWidth, so the
    // highlight spans the full inside of the box.
    ctx.screen.setAttr(highlight == Highlight::On ? ctx.colours.windowAttr()
                                                  : ctx.colours.dataAttr());
    ctx.screen.locate(firstDriveRow + boxRow - 1, driveCol);
    ctx.screen.printCodes(text);
}

// Moves the drive rows from `from` one row to `to` (the one next to it), three rows of them.
void moveDriveRows(Context& ctx, int from, int to) {
    std::string chars, attrs;
    ctx.screen.saveScreenRect(from, driveCol, driveRows - 1, driveWidth, chars, attrs);
    ctx.screen.putScreenRect(to, driveCol, driveRows - 1, driveWidth, chars, attrs);
}

// Moves the highlight up a row, or on the top row scrolls the list down beneath it. The old row is
// drawn plain first, since a scroll copies its colours too.
void moveUp(Context& ctx) {
    DriveBoxState& box = ctx.browser.driveBox;
    if (box.boxRow == 1 && box.boxTop == 1) {
        ctx.screen.playTone(0.5);
        return;
    }
    drawDriveRow(ctx, box.boxRow, Highlight::Off);
    if (box.boxRow > 1) {
        --box.boxRow;
    } else {
        moveDriveRows(ctx, firstDriveRow, firstDriveRow + 1);
        --box.boxTop;
    }
    drawDriveRow(ctx, box.boxRow, Highlight::On);
}

void moveDown(Context& ctx) {
    DriveBoxState& box = ctx.browser.driveBox;
    if (box.boxRow == driveRows && box.boxTop == lastBoxTop) {
        ctx.screen.playTone(1);
        return;
    }
    drawDriveRow(ctx, box.boxRow, Highlight::Off);
    if (box.boxRow < driveRows) {
        ++box.boxRow;
    } else {
        // With D: highlighted at the bottom and boxTop 1, B: to D: move up a row and boxTop
        // becomes 2. The last row is then drawn as drive 2 + 4 - 1 = 5, which is E:.
        moveDriveRows(ctx, firstDriveRow + 1, firstDriveRow);
        ++box.boxTop;
    }
    drawDriveRow(ctx, box.boxRow, Highlight::On);
}

// Stores the letter as well as printing it, so what stands in the brackets is what Enter will
// choose.
void showBracketDrive(Context& ctx, char letter) {
    ctx.browser.driveBox.bracketDrive = letter;
    ctx.screen.useWindowColours();
    ctx.screen.locate(bracketRow, bracketCol);
    ctx.screen.printCodes(std::string(1, letter));
}

// B: with a single diskette drive is refused; the box then takes keys again.
bool driveInstalled(Context& ctx, char letter) {
    // Only B: is tested; every other letter passes here whether or not such a drive exists.
    if (letter != 'B' || ctx.shell.diskDrives > 1) return true;
    showMessage(ctx.screen, {11, 25, 4, 35},
                {{12, 30, "DISK DRIVE NOT INSTALLED"}, {13, 27, "PRESS ANY KEY TO SELECT ANOTHER"}},
                MessageTone::Short, MessageWait::AnyKey);
    return false;
}

}  // namespace

std::optional<char> openDriveBox(Context& ctx) {
    Screen& screen = ctx.screen;
    screen.openWindow(boxTopRow, boxLeft, boxHeight, boxWidth);
    int row = boxTopRow;
    for (const BoxRow& prepared : boxRows()) {
        const std::string& attrs = prepared.colours == RowColours::Full
                                       ? ctx.colours.driveBoxEdgeAttrs
                                       : ctx.colours.driveBoxListAttrs;
        screen.putScreenRect(row++, boxLeft, 1, boxWidth, prepared.text, attrs);
    }
    // The state must agree with the picture just painted, which starts at A:, so whatever an
    // earlier use of the box left is discarded.
    ctx.browser.driveBox = DriveBoxState{};
    return driveBoxLoop(ctx);
}

std::optional<char> driveBoxLoop(Context& ctx) {
    DriveBoxState& box = ctx.browser.driveBox;
    for (;;) {
        ctx.screen.useWindowColours();
        ctx.screen.showCursorAt(bracketRow, bracketCol);
        const Key key = ctx.screen.waitKey();
        if (key.is(keycode::Esc)) return std::nullopt;
        // Stays empty for arrows and unused keys, and the loop then simply waits for the next key.
        std::optional<char> chosenDrive;
        if (key.is(keycode::Enter)) {
            chosenDrive = box.bracketDrive;
        } else if (key.isChar() && key.upper() >= 'A' && key.upper() <= 'Z') {
            // A typed letter is chosen at once, without Enter, and the highlight does not follow
            // it. If B: is refused, the brackets keep showing B, and Enter would try it again.
            showBracketDrive(ctx, static_cast<char>(key.upper()));
            chosenDrive = box.bracketDrive;
        } else if (key.isScan(scan::Up) || key.isScan(scan::Down)) {
            if (key.isScan(scan::Up))
                moveUp(ctx);
            else
                moveDown(ctx);
            // Taken from the highlighted row even when the move was refused at either end, so an
            // arrow key brings the brackets back in line after a typed letter.
            showBracketDrive(ctx, driveLetter(box.boxTop + box.boxRow - 1));
        }
        if (chosenDrive && driveInstalled(ctx, *chosenDrive)) return chosenDrive;
    }
}

}  // namespace zephyra
