/*
 * Drives the path prompt through its three layers, from the typed field by F1 to the drive box and
 * on to the directory browser, and back again by Esc. Keys and checkpoints are queued first;
 * open(), prompt() or then() runs the part over them, and a checkpoint looks at the screen once
 * the keys before it are used up. The window depth tells the layer: 1 for the field, 2 for the
 * box, 3 for the browser or a message over the box. State stays in the context between runs, which
 * the tests of reenterPathPrompt rely on.
 */
#include <gtest/gtest.h>

#include "BrowsingRun.h"
#include "files/DriveBox.h"
#include "platform/scripted/FaultInjector.h"
#include "shell/MainMenu.h"
#include "support/Golden.h"

namespace zephyra {
namespace {

using namespace testing_support;

// The drive rows of the box, rows 12 to 15, as their letters.
std::string driveRows(ProgramRun& run) {
    std::string letters;
    // Column 44 holds the letter. Column 40, to the left of it, has the window colour on the
    // highlighted row, which adds the star.
    for (int row = 12; row <= 15; ++row)
        letters += run.text(row, 44, 2) + (run.attr(row, 40) == colourWindow ? "*" : "") + " ";
    return letters;
}

// The lambda keeps what openDriveBox returns. chosen is assigned only when the box returns, so
// finished is what tells a cancelled box from one still waiting for keys.
struct DriveBoxRun : BrowsingRun {
    std::optional<char> chosen;
    bool finished = false;
    void open() {
        prepared();
        finished = run.runPart([&](Context& c) { chosen = openDriveBox(c); });
    }
};

class DriveBox : public ::testing::Test, public DriveBoxRun {};

TEST_F(DriveBox, OpensOnDriveAFromItsPreparedRows) {
    open();
    const std::vector<std::string> rows = {
        "╔══════════════════════════╗", "║    Enter Disk Drive Or   ║",
        "║    Highlight Using ↑↓    ║", "║    And Press ◄─┘ [ A: ]  ║",
        "╟──────────────────────────╢", "║            A:            ║",
        "║            B:            ║", "║            C:            ║",
        "║            D:            ║", "╟──────────────────────────╢",
        "║  Press 'Esc' To Cancel   ║", "╚══════════════════════════╝"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(run.text(7 + i, 31, 28), rows[static_cast<std::size_t>(i)]) << "row " << 7 + i;
    // Frame rows have the help colour at both ends and the data colour inside.
    EXPECT_EQ(run.attr(13, 31), 0x1E);
    EXPECT_EQ(run.attr(13, 40), colourList);
    EXPECT_EQ(run.attr(11, 40), colourList);
    EXPECT_EQ(run.attr(12, 40), 0x1E);
    EXPECT_EQ(run.attr(8, 40), 0x1E);
    // Column 52 is the letter inside [ A: ], which starts at column 50.
    EXPECT_EQ(ctx().screen.cursor(), (CursorState{10, 52, true}));
    EXPECT_FALSE(finished);
}

TEST_F(DriveBox, ALetterChoosesAtOnceWithoutMovingTheHighlight) {
    // The bracket takes the typed letter while the highlight stays on A:, so the two can differ,
    // as in the refusal of B: below.
    keys().type("c");
    open();
    EXPECT_EQ(chosen, 'C');
    EXPECT_EQ(run.text(10, 50, 6), "[ C: ]");
    EXPECT_EQ(driveRows(run), "A:* B: C: D: ");
}

TEST_F(DriveBox, ScrollsToZWithATickToneThereAndAHalfTickAtA) {
    press(up);
    // Four Downs from A: reach E:, one more than the four rows hold, so they scroll to B: to E:.
    // Another 21 reach Z: (4 + 21 = 25), where a further Down sounds and does not wrap. Of the
    // four Ups after that, three move within the rows and the fourth scrolls V: in.
    press(down, 4);
    keys().checkpoint([&] {
        EXPECT_EQ(driveRows(run), "B: C: D: E:* ");
        EXPECT_EQ(run.text(10, 52, 1), "E");
        EXPECT_EQ(tones(), std::vector<scripted::Tone>{shortTone}) << "Up at A:";
    });
    press(down, 21);
    keys().checkpoint([&] {
        EXPECT_EQ(driveRows(run), "W: X: Y: Z:* ");
        EXPECT_EQ(tones().size(), 1u);
    });
    press(down);
    keys().checkpoint([&] {
        EXPECT_EQ(tones().back(), tickTone);
        EXPECT_EQ(driveRows(run), "W: X: Y: Z:* ");
    });
    press(up, 4);
    keys().checkpoint([&] { EXPECT_EQ(driveRows(run), "V:* W: X: Y: "); });
    press(enter);
    open();
    EXPECT_EQ(chosen, 'V');
}

TEST_F(DriveBox, DriveBIsRefusedWithOneDisketteDrive) {
    keys().type("b");
    keys().checkpoint([&] {
        EXPECT_EQ(run.text(12, 30, 24), "DISK DRIVE NOT INSTALLED");
        EXPECT_EQ(run.text(13, 27, 31), "PRESS ANY KEY TO SELECT ANOTHER");
        EXPECT_EQ(tones().back(), shortTone);
    });
    keys().type("x");  // any key closes the message; the box goes on
    press(enter);      // the bracket still says B:, refused again
    keys().type("x");
    // The highlight never left A:, so two Downs give C:; had the typed b moved it, they would give
    // D:.
    press(down, 2);
    press(enter);
    open();
    EXPECT_EQ(chosen, 'C');
    EXPECT_EQ(tones().size(), 2u);
    EXPECT_EQ(depth(), 1);
}

// A suite name of its own, since GoogleTest does not let TEST and TEST_F share one.
TEST(DriveBoxTwoDrives, DriveBIsTakenWhenItIsInstalled) {
    DriveBoxRun box;
    box.run.host.mount('B');
    box.ctx().shell.diskDrives = 2;
    box.keys().type("b");
    box.open();
    EXPECT_EQ(box.chosen, 'B');
}

TEST_F(DriveBox, AlwaysOpensOnAWhateverWasChosenBefore) {
    press(down, 6);
    press(enter);
    open();
    ASSERT_EQ(chosen, 'G');
    // The box stays on the screen after a choice, so it is closed before the next one opens.
    ctx().screen.closeWindow();
    open();
    EXPECT_EQ(run.text(10, 50, 6), "[ A: ]");
    EXPECT_EQ(driveRows(run), "A:* B: C: D: ");
}

class PathPrompt : public ::testing::Test, public BrowsingRun {};

TEST_F(PathPrompt, WindowShowsThePurposeAndStartsOnCWhenBlank) {
    struct Case {
        NamePurpose purpose;
        const char* text;
    };
    for (const Case& c :
         {Case{NamePurpose::Load,
               "ENTER PATH & NAME OF FILE TO LOAD AND PRESS ◄─┘ OR PRESS F1 FOR SELECTION"},
          {NamePurpose::Create,
           "   ENTER PATH OF FILE TO CREATE AND PRESS ◄─┘ OR PRESS F1 FOR SELECTION"},
          {NamePurpose::Extract,
           "    ENTER PATH OF EXTRACT FILE AND PRESS ◄─┘ OR PRESS F1 FOR SELECTION"}}) {
        BrowsingRun p;
        EXPECT_FALSE(p.prompt(c.purpose));
        // The text is compared as UTF-8, where ◄─┘ takes nine bytes; cutting at the expected size
        // in bytes ignores the blanks that fill the 73 cells behind the shorter texts.
        EXPECT_EQ(p.run.text(12, 4, 73).substr(0, std::string_view(c.text).size()), c.text);
        EXPECT_EQ(
            p.run.text(13, 7, 65), " ┌" + [] {
                // std::string's repeat constructor repeats a single byte and ─ has three, hence
                // the loop. The 62 are the field's 60 positions and a blank on each side.
                std::string line;
                for (int i = 0; i < 62; ++i)
                    line += "─";
                return line;
            }() + "┐");
        EXPECT_EQ(p.run.text(14, 7, 6), " │ C:\\");
        EXPECT_EQ(p.run.text(14, 71, 1), "│");
        EXPECT_EQ(p.run.text(16, 28, 23), "(PRESS 'Esc' TO CANCEL)");
        EXPECT_EQ(p.ctx().screen.cursor(), (CursorState{14, 13, true}));
    }
}

TEST_F(PathPrompt, TypedNameIsAcceptedAndEscCancels) {
    ctx().names.fileName = "C:\\OLD.BIN";
    ctx().viewing.repositionFromViewer = true;
    // Seven Backspaces remove OLD.BIN and stop at the root. repositionFromViewer was set
    // beforehand so that the check below can see the prompt clear it.
    keys().type("\b\b\b\b\b\b\bNEW.BIN\r");
    EXPECT_EQ(prompt(), PromptResult::Accepted);
    EXPECT_EQ(ctx().names.fileName, "C:\\NEW.BIN");
    EXPECT_FALSE(ctx().names.pickedFromList);
    EXPECT_FALSE(ctx().viewing.repositionFromViewer);
    EXPECT_EQ(depth(), 1) << "the prompt's window stays open";

    BrowsingRun cancelled;
    cancelled.press(esc);
    EXPECT_EQ(cancelled.prompt(), PromptResult::Cancelled);
    EXPECT_EQ(cancelled.ctx().names.promptResult, PromptResult::Cancelled);
}

TEST_F(PathPrompt, TooLongANameGivesTheDefault) {
    ctx().names.fileName = "C:\\" + std::string(60, 'A');
    EXPECT_FALSE(prompt());
    EXPECT_EQ(ctx().names.fileName, "C:\\" + std::string(57, ' '));
}

TEST_F(PathPrompt, TypedDriveBIsRefusedAndTheFieldKeepsTheText) {
    keys().type("\b\bB\\X\r");
    keys().checkpoint([&] {
        EXPECT_EQ(run.text(17, 30, 24), "DISK DRIVE NOT INSTALLED");
        EXPECT_EQ(run.text(18, 27, 31), "PRESS ANY KEY TO SELECT ANOTHER");
        EXPECT_EQ(tones().back(), shortTone);
    });
    // This key only closes the message. Unlike the key after an invalid character, it does not go
    // into the field, so text and cursor are as they were.
    keys().type(" ");
    keys().checkpoint([&] {
        EXPECT_EQ(run.text(14, 10, 5), "B:\\X ");
        EXPECT_EQ(ctx().screen.cursor(), (CursorState{14, 14, true}));
        EXPECT_EQ(depth(), 1);
    });
    // The first Backspace erases X and the second the drive letter, over which C is typed.
    keys().type("\b\b\b\bC\r");
    EXPECT_EQ(prompt(), PromptResult::Accepted);
    EXPECT_EQ(ctx().names.fileName, "C:\\");
}

TEST_F(PathPrompt, CommandLineNameIsTakenOnceWithoutTyping) {
    prepared();
    // A pending name is accepted before any key is read. reenterPathPrompt then reads keys on the
    // same name, so the user gets a chance to correct it.
    ctx().shell.commandLinePending = true;
    ctx().names.fileName = "C:\\DATA\\FILE.BIN";
    EXPECT_EQ(then(pathPrompt), PromptResult::Accepted);
    EXPECT_EQ(ctx().names.fileName, "C:\\DATA\\FILE.BIN");
    EXPECT_EQ(run.text(14, 10, 17), "C:\\DATA\\FILE.BIN ");
    EXPECT_EQ(keys().keysTaken(), 0);
    // A load that fails on it comes back to a field to correct the name in.
    keys().type("\b\b\bTXT\r");
    EXPECT_EQ(then(reenterPathPrompt), PromptResult::Accepted);
    EXPECT_EQ(ctx().names.fileName, "C:\\DATA\\FILE.TXT");
}

TEST_F(PathPrompt, EscStepsBackFromBrowserToBoxToFieldKeepingTheirState) {
    // Without a file the drive would count as empty and the browser would not open.
    run.host.writeFile('C', "A.TXT", "a");
    keys().type("XYZ");
    press(f1);
    press(down, 2);
    press(enter);
    keys().checkpoint([&] {
        EXPECT_EQ(depth(), 3);
        EXPECT_EQ(run.text(4, 1, 12), "FILE = C:\\  ");
    });
    press(esc);
    keys().checkpoint([&] {
        EXPECT_EQ(depth(), 2) << "the browser's window is closed";
        EXPECT_EQ(driveRows(run), "A: B: C:* D: ");
        EXPECT_EQ(run.text(10, 52, 1), "C");
        EXPECT_EQ(ctx().screen.cursor(), (CursorState{10, 52, true}));
        EXPECT_EQ(run.text(4, 1, 12), "FILE =      ");
    });
    press(esc);
    keys().checkpoint([&] {
        EXPECT_EQ(depth(), 1);
        EXPECT_EQ(run.text(14, 10, 7), "C:\\XYZ ");
        EXPECT_EQ(ctx().screen.cursor(), (CursorState{14, 16, true}));
        EXPECT_EQ(run.text(10, 31, 10), std::string(10, ' ')) << "the box is gone";
    });
    keys().type("\r");
    EXPECT_EQ(prompt(), PromptResult::Accepted);
    EXPECT_EQ(ctx().names.fileName, "C:\\XYZ");
}

TEST_F(PathPrompt, PickedFileOrDirectoryBecomesTheName) {
    run.host.writeFile('C', "SUB/A.TXT", "a");
    press(f1);
    keys().type("c");
    // In the browser a letter stands for a place in the list, not for the first letter of a name.
    keys().type("a");  // the directory SUB
    keys().type("a");  // A.TXT in it
    EXPECT_EQ(prompt(), PromptResult::Accepted);
    EXPECT_EQ(ctx().names.fileName, "C:\\SUB\\A.TXT");
    EXPECT_TRUE(ctx().names.pickedFromList);
    EXPECT_EQ(depth(), 3) << "prompt, box and browser stay open";

    struct Case {
        int downs;
        const char* name;
    };
    // While creating, a directory is itself an answer: Enter on the first row gives the root, and
    // one Down gives SUB without opening it.
    for (const Case& c : {Case{0, "C:\\"}, {1, "C:\\SUB\\"}}) {
        BrowsingRun create;
        create.run.host.writeFile('C', "SUB/A.TXT", "a");
        create.press(f1);
        create.keys().type("c");
        create.press(down, c.downs);
        create.press(enter);
        EXPECT_EQ(create.prompt(NamePurpose::Create), PromptResult::Accepted);
        EXPECT_EQ(create.ctx().names.fileName, c.name);
    }
}

TEST_F(PathPrompt, NotReadyAtTheFirstReadCancelledGoesBackToTheBox) {
    // The fault hits one read. Drive Q: further down is not mounted and gives the same window with
    // no fault set.
    run.host.files().faults().fail(FileOp::DirRead, FileError::NotReady);
    press(f1);
    keys().type("c");
    keys().checkpoint([&] {
        EXPECT_EQ(run.text(18, 25, 41), "   DISK NOT READY - PLEASE CORRECT AND   ");
        EXPECT_EQ(run.text(19, 25, 41), "PRESS ◄─┘ TO TRY AGAIN OR 'Esc' TO CANCEL");
        EXPECT_EQ(tones().back(), shortTone);
        EXPECT_EQ(depth(), 3) << "over the box; the browser's window is not drawn yet";
    });
    press(esc);
    keys().checkpoint([&] {
        EXPECT_EQ(depth(), 2);
        EXPECT_EQ(run.text(10, 50, 6), "[ C: ]");
        EXPECT_EQ(run.text(7, 31, 1), "╔") << "the box was not closed";
    });
    keys().type("q");  // a drive that is not there answers the same way
    keys().checkpoint(
        [&] { EXPECT_EQ(run.text(18, 25, 41), "   DISK NOT READY - PLEASE CORRECT AND   "); });
    // The three Escs close the message, the box and the field in turn.
    press(esc);
    press(esc);
    press(esc);
    EXPECT_EQ(prompt(), PromptResult::Cancelled);
    EXPECT_EQ(depth(), 1);
}

TEST_F(PathPrompt, EmptyDiskSendsTheUserBackToTheBox) {
    run.host.mount('D');
    press(f1);
    keys().type("d");
    keys().checkpoint([&] {
        EXPECT_EQ(run.text(17, 25, 44), "DISK IS EMPTY - PRESS ANY KEY TO TRY ANOTHER");
        EXPECT_EQ(tones().back(), shortTone);
    });
    keys().type("x");
    keys().checkpoint([&] {
        EXPECT_EQ(depth(), 2);
        EXPECT_EQ(run.text(10, 50, 6), "[ D: ]");
    });
    EXPECT_FALSE(prompt());
}

TEST_F(PathPrompt, PickedNameRefusedReentersTheBrowserAsItWasLeft) {
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT", "F.TXT", "G.TXT"})
        run.host.writeFile('C', name, "x");
    press(f1);
    keys().type("c");
    // Six Downs put G.TXT on the sixth visible row and scroll A.TXT out at the top, the position
    // the browser must come back to.
    press(down, 6);
    press(enter);
    ASSERT_EQ(prompt(), PromptResult::Accepted);
    ASSERT_EQ(ctx().names.fileName, "C:\\G.TXT");
    EXPECT_EQ(run.text(4, 1, 12), "FILE =      ");

    keys().checkpoint([&] {
        EXPECT_EQ(listRow(1), listed("B.TXT"));
        EXPECT_EQ(highlightedRow(), 6);
        EXPECT_EQ(run.text(4, 1, 12), "FILE = C:\\  ") << "the browser runs again";
    });
    press(up);
    press(enter);
    EXPECT_EQ(then(reenterPathPrompt), PromptResult::Accepted);
    EXPECT_EQ(ctx().names.fileName, "C:\\F.TXT");

    // From there on as the prompt goes: browser, box, field.
    press(esc);
    press(esc);
    // Five Backspaces remove F.TXT, the name picked last.
    keys().type("\b\b\b\b\bA.TXT\r");
    EXPECT_EQ(then(reenterPathPrompt), PromptResult::Accepted);
    EXPECT_EQ(ctx().names.fileName, "C:\\A.TXT");
    EXPECT_FALSE(ctx().names.pickedFromList);
    EXPECT_EQ(depth(), 1);
}

TEST_F(PathPrompt, TypedNameRefusedReentersTheFieldWithTheName) {
    keys().type("X.BIN\r");
    ASSERT_EQ(prompt(), PromptResult::Accepted);
    keys().checkpoint([&] {
        EXPECT_EQ(run.text(14, 10, 10), "C:\\X.BIN  ");
        // C:\X.BIN has eight characters, so the cursor stands at 10 + 8.
        EXPECT_EQ(ctx().screen.cursor(), (CursorState{14, 18, true}));
    });
    press(esc);
    EXPECT_EQ(then(reenterPathPrompt), PromptResult::Cancelled);
}

TEST_F(PathPrompt, BrowserOverTheMenuAsDrawn) {
    for (const char* name : {"AUTOEXEC.BAT", "COMMAND.COM", "CONFIG.SYS"})
        run.host.writeFile('C', name, "x");
    run.host.writeFile('C', "DOS/FORMAT.COM", "x");
    prepared();
    startUp(ctx());
    // A pending name would be taken without keys, and the browser would never open.
    ctx().shell.commandLinePending = false;
    run.runPart(showTitle);
    press(f1);
    keys().type("c");
    press(down, 2);
    keys().checkpoint([&] { expectGoldenScreen(run.cells(), "browser_files"); });
    then(pathPrompt);
}

}  // namespace
}  // namespace zephyra
