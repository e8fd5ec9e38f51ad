/*
 * Runs the program's outer control flow: start-up, the title screen, the main menu and the way
 * out. Control travels as Resume values: showTitle calls showMainMenu, which calls mainMenuLoop,
 * and what a menu action returns passes back up through them to runProgram. There, MainMenu
 * redraws from row 4 down, Title starts again from a cleared screen and Quit ends the loop, while
 * MenuLoop just keeps the key loop going. Colours, file names and edit state are shared through
 * the Context, so startUp has to run before anything is drawn.
 */
#include "shell/MainMenu.h"

#include <algorithm>
#include <span>

#include "context/Context.h"
#include "extract/ExtractTarget.h"
#include "find/Find.h"
#include "platform/Cp437.h"
#include "platform/HostSignal.h"
#include "print/PrintRange.h"
#include "screen/KeyTable.h"
#include "screen/MessageWindow.h"
#include "shell/ChangeColours.h"
#include "shell/ColourSettings.h"
#include "viewer/CreateFile.h"
#include "viewer/GridFrame.h"
#include "viewer/LoadFile.h"

namespace zephyra {

namespace {

// Converted to code page 437 once, on first use, because putScreenRect is given one character code
// for each of the row's 80 cells.
const std::string& helpLine(int row) {
    static const std::string first = cp437FromUtf8(
        " ↑↓=Scroll   PgUp & PgDn=Page   F1=Edit On/Off   F2=Print   F3=Reposition       ");
    static const std::string second = cp437FromUtf8(
        " F4=Find   F5=Find Again   F6=Null   F7=Undo   F8=Mode   F9=Extract    End=Quit ");
    return row == 24 ? first : second;
}

// Each horizontal edge is one corner, 78 bars and one corner, 80 columns in all. Row 2 is left
// blank around the title for refreshClock, which writes at columns 3 and 66.
void drawTitleBox(Context& ctx) {
    Screen& screen = ctx.screen;
    const std::uint8_t frame = ctx.colours.frameAttr();
    screen.setAttr(frame);
    screen.printAt(1, 1, "╔");
    screen.printCodes(std::string(78, '\xCD'));
    screen.print("╗");
    screen.printAt(2, 1, "║");
    screen.printAt(2, 80, "║");
    screen.setAttr(ctx.colours.dataAttr());
    screen.printAt(2, 22, "T O R V A N E  -  Z E P H Y R A");
    screen.setAttr(frame);
    screen.printAt(3, 1, "╚");
    screen.printCodes(std::string(78, '\xCD'));
    screen.print("╝");
}

// Without colour the F3 line is left out, so the window is two rows shorter and Esc moves up from
// row 16 to row 14.
void drawMenuWindow(Context& ctx) {
    Screen& screen = ctx.screen;
    const bool colour = ctx.colours.colourDisplay;
    screen.openWindow(7, 30, colour ? 12 : 10, 30);
    screen.printAt(9, 32, "  F1 = View/Edit/Extract  ");
    screen.printAt(10, 32, "       Existing File      ");
    screen.printAt(12, 32, "  F2 = Create New File    ");
    if (colour) screen.printAt(14, 32, "  F3 = Change Colors      ");
    screen.printAt(colour ? 16 : 14, 32, " Esc = Quit               ");
}

void resetPerFileState(Context& ctx) {
    ctx.edit = EditState{};
    // A new file's viewing given up before its first page leaves no edit mode for the next one.
    ctx.viewing.editAfterCreate = false;
    ctx.find.searchBytes.clear();
    ctx.find.findState = FoundMessage::None;
    // Runs after the menu window was opened, so its saved image is dropped too and the window
    // depth counts from zero with the menu on screen.
    ctx.screen.forgetWindows();
}

// The name given on the command line is taken up once, at the first display of the menu, and
// loaded as if typed at the first load prompt.
Resume handleCommandLine(Context& ctx) {
    const std::string name = commandLineName(ctx.platform.commandTail);
    Resume next = Resume::MenuLoop;
    if (!name.empty()) {
        ctx.names.fileName = name;
        ctx.names.pickedFromList = false;
        next = loadExistingFile(ctx);
    }
    // Cleared whatever the load returned, and also when the tail held no name, so that the next
    // display of the menu does not load the file again.
    ctx.shell.commandLinePending = false;
    return next;
}

// F9, not shown in the menu: monochrome for the rest of the run.
Resume switchToMonochrome(Context& ctx) {
    // Title is needed because the frames and help lines on screen still carry the old attributes.
    // With colourDisplay now false, the redrawn menu has no F3 line.
    applyMonochromeScheme(ctx.colours);
    return Resume::Title;
}

struct MenuKey {
    Key key;
    Resume (*action)(Context&);
};

// The screen the program leaves: cleared, light grey on black.
void clearForQuit(Screen& screen) {
    screen.setColours(colour::LightGrey, colour::Black);
    screen.clearScreen();
}

// The F3 row stays in the table on a monochrome display, where changeColours returns MenuLoop at
// once.
constexpr MenuKey menuKeys[] = {
    {Key::extended(scan::F1), loadExistingFile},   {Key::extended(scan::F2), createNewFile},
    {Key::extended(scan::F3), changeColours},      {Key::character(keycode::Esc), confirmQuit},
    {Key::extended(scan::F9), switchToMonochrome},
};

}  // namespace

// Leading blanks are skipped before the form is checked, and blanks inside the name are kept: "
// c:\my file.txt " gives "C:\MY FILE.TXT".
std::string commandLineName(std::string_view tail) {
    const auto first = tail.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    tail.remove_prefix(first);
    if (tail.size() < 4 || tail.substr(1, 2) != ":\\") return {};
    std::string name(tail);
    // Only a-z change, whatever the locale: other bytes are part of the name as given.
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return static_cast<char>(Key::character(static_cast<std::uint8_t>(c)).upper());
    });
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

void startUp(Context& ctx) {
    Equipment& equipment = ctx.platform.equipment;
    ctx.screen.detectVideo(equipment.videoMode());
    ctx.names = NameState{};
    ctx.grid.setMode(DisplayMode::Ascii);
    // Bits 6-7 of the equipment word hold the number of diskette drives less one.
    ctx.shell.diskDrives = ((equipment.equipmentWord() & 0xC0) >> 6) + 1;
    loadColourSettings(ctx);
    ctx.features = {.printRange = printRange,
                    .find = findPrompt,
                    .findAgain = findAgain,
                    .extract = extractByteRange,
                    .showFoundMessage = showFoundMessage};
}

Resume showTitle(Context& ctx) {
    Screen& screen = ctx.screen;
    screen.setColours(colour::LightGrey, colour::Black);
    screen.clearScreen();
    screen.hideCursor();
    drawTitleBox(ctx);
    // This leaves other colours set and the cursor hidden, so whatever prints next must choose its
    // own colours.
    screen.refreshClock();
    for (const int row : {24, 25})
        screen.putScreenRect(row, 1, 1, 80, helpLine(row), ctx.colours.helpLineAttrs);
    return showMainMenu(ctx);
}

Resume showMainMenu(Context& ctx) {
    Screen& screen = ctx.screen;
    // Two rows of 80 cells, rows 4 and 5; the later fill of 18 rows covers 6 to 23. The title box
    // above and the help lines on rows 24 and 25 stay untouched.
    screen.fill(4, 1, 2 * 80, ' ', 0x07);
    screen.setAttr(ctx.colours.frameAttr());
    screen.printAt(4, 1, "FILE =");
    screen.fill(6, 1, 18 * 80, ' ', 0x07);
    drawGridFrame(ctx);
    drawMenuWindow(ctx);
    resetPerFileState(ctx);
    if (ctx.shell.commandLinePending) {
        // MenuLoop means that the menu is still on screen, so control falls through to the key
        // loop; any other result goes to the caller first.
        if (const Resume next = handleCommandLine(ctx); next != Resume::MenuLoop) return next;
    }
    return mainMenuLoop(ctx);
}

Resume mainMenuLoop(Context& ctx) {
    for (;;) {
        // Repeated on every turn, since an action that came back with MenuLoop may have left the
        // cursor showing.
        ctx.screen.hideCursor();
        const Key key = ctx.screen.waitCommandKey();
        const MenuKey* entry = findKeyRow(menuKeys, key);
        if (entry == nullptr) continue;
        if (const Resume next = entry->action(ctx); next != Resume::MenuLoop) return next;
    }
}

Resume confirmQuit(Context& ctx) {
    Screen& screen = ctx.screen;
    if (!showMessage(screen, {11, 25, 3, 34}, {{12, 26, " SURE YOU WISH TO QUIT (Y/N)?   "}},
                     MessageTone::None, MessageWait::YesNo)) {
        screen.closeWindow();
        return Resume::MenuLoop;
    }
    // The question window is not closed first, as clearing the screen removes it along with the
    // menu.
    clearForQuit(screen);
    return Resume::Quit;
}

int runProgram(Context& ctx) {
    startUp(ctx);
    try {
        for (;;) {
            Resume next = showTitle(ctx);
            while (next == Resume::MainMenu)
                next = showMainMenu(ctx);
            if (next == Resume::Quit) break;
        }
    } catch (const ProgramEnd& end) {
        // Shows the screen just as the code that threw left it, without clearing, unlike the two
        // other endings.
        ctx.screen.present();
        return end.exitCode;
    } catch (const HostSignal& signal) {
        // Whatever was open has been closed and given back on the way here.
        if (signal.signalNumber != HostSignal::userQuit) throw;
        // A user quit ends like a confirmed quit, with a cleared screen and exit code 0; other
        // signals have been rethrown to the caller.
        clearForQuit(ctx.screen);
    }
    ctx.screen.present();
    return 0;
}

}  // namespace zephyra
