/*
 * Runs the directory browser against scripted keys and checks what it leaves on the screen, in its
 * state and among the speaker's tones. Keys and checkpoints are queued in order before browse()
 * starts, so a test reads as a script: a checkpoint's lambda runs when the browser has dealt with
 * the keys queued ahead of it. If the script runs out while the browser still waits for a key,
 * browse() gives nothing, so EXPECT_FALSE(browse(...)) means "still open", and the checks after it
 * see the final screen. The Browser tests use real files on the scripted host's drive; the
 * BrowserListing tests use prepared listings, which also count reads and can carry unusual
 * attributes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "BrowsingRun.h"
#include "platform/scripted/FaultInjector.h"

namespace zephyra {
namespace {

using namespace testing_support;

// Pads to three digits so that name order is number order: 7 gives F007.TXT and 42 gives F042.TXT.
// The min keeps the unsigned subtraction from wrapping when the number has more than three digits.
std::string numbered(int i) {
    std::string name = std::to_string(i);
    return "F" + std::string(3 - std::min<std::size_t>(3, name.size()), '0') + name + ".TXT";
}

// Joins the test fixture with a BrowsingRun, so each test starts with its own host, drive and key
// script.
struct Browser : ::testing::Test, BrowsingRun {
    // Files A.TXT, B.TXT, ... in a directory of C:, in their listing order.
    void files(int count, const std::string& dir = "") {
        // The directory is put straight in front of the letter, so it must end in a slash, as in
        // "DOS/". The letters run out after 26 files.
        for (int i = 0; i < count; ++i)
            run.host.writeFile('C', dir + std::string(1, static_cast<char>('A' + i)) + ".TXT", "x");
    }
    // A reference to the live state, so a checkpoint sees the values of that moment and a check
    // after browse() sees the last ones.
    const BrowserState& state() { return ctx().browser; }
};

TEST_F(Browser, FirstPageShowsTheWindowTheListAndTheDirectory) {
    files(3);
    std::filesystem::create_directory(run.host.driveRoot('C') / "SUB");
    // Without any keys the run ends at the browser's first wait, when the first page is complete.
    EXPECT_FALSE(browse(BrowserMode::Files));
    // "FILE = " takes seven columns, so the directory starts in column 8, where the second colour
    // is checked. The ten characters of "FILE = C:\" and 70 blanks make up the 80 columns.
    EXPECT_EQ(run.text(4, 1, 80), "FILE = C:\\" + std::string(70, ' '));
    EXPECT_EQ(run.attr(4, 1), 0x09);
    EXPECT_EQ(run.attr(4, 8), 0x0E);
    EXPECT_EQ(run.text(5, 48, 32), "╔══════════════════════════════╗");
    EXPECT_EQ(run.text(6, 48, 32), "║  Highlight File To Load Or   ║");
    EXPECT_EQ(run.text(9, 48, 32), "║ Or Press Selection Character ║");
    // These two rules enclose list rows 1 to 6, which are screen rows 11 to 16. The list colour
    // already applies at column 52, where the list text begins, and has given way to the window
    // colour at the border in column 79.
    for (const int row : {10, 17}) {
        EXPECT_EQ(run.text(row, 48, 32), "╟──────────────────────────────╢");
        EXPECT_EQ(run.attr(row, 50), colourWindow);
        EXPECT_EQ(run.attr(row, 52), colourList);
        EXPECT_EQ(run.attr(row, 79), colourWindow);
    }
    EXPECT_EQ(listRow(1), listed("A.TXT"));
    EXPECT_EQ(listRow(3), listed("C.TXT"));
    EXPECT_EQ(listRow(4), listed("SUB", true));
    EXPECT_EQ(listRow(5), std::string(27, ' '));
    EXPECT_EQ(run.text(12, 48, 4), "║ B ");
    EXPECT_EQ(run.attr(12, 50), colourWindow);
    EXPECT_EQ(highlightedRow(), 1);
    EXPECT_EQ(listAttr(2), colourList);
    EXPECT_EQ(run.text(18, 48, 32), "║   Press 'F2' For Previous    ║");
    EXPECT_EQ(run.text(19, 48, 32), "║  Directory, 'Esc' To Cancel  ║");
    EXPECT_FALSE(ctx().screen.cursor().visible);
    // Four entries do not fill the six rows, so the first page has already met the end of the
    // directory.
    EXPECT_TRUE(state().listEnded);
    // The entry arrays count from 1, so index 4 is SUB, the fourth row.
    EXPECT_EQ(state().dirListAttr[4], attr::Directory);
}

TEST_F(Browser, InstructionsFollowTheModeAndPurpose) {
    struct Case {
        BrowserMode mode;
        NamePurpose purpose;
        std::vector<std::string> lines;
    };
    for (const Case& c :
         {Case{BrowserMode::Files,
               NamePurpose::Extract,
               {"║  Highlight Extract File Or   ║", "║   Directory To Open Using    ║",
                "║    ↑↓ Keys And Press ◄─┘     ║"}},
          Case{BrowserMode::Directories,
               NamePurpose::Create,
               {"║ Press Selection Character Or ║", "║  Highlight Directory Using   ║",
                "║ ↑↓ Keys & Press ◄─┘ If Last  ║", "║   In Path Or 'F1' To Open    ║"}}}) {
        // A fresh run per case, since the first one has used up its script and left its window on
        // the screen. The fixture's own host is not used here.
        BrowsingRun b;
        b.run.host.writeFile('C', "A.TXT", "x");
        b.browse(c.mode, 'C', c.purpose);
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(b.run.text(6 + static_cast<int>(i), 48, 32), c.lines[i]);
    }
}

// A full first page leaves the end of the list unknown. The sixth Down asks for a seventh entry,
// finds none, and only then sets listEnded and sounds the tone; the highlight and the page stay
// put.
TEST_F(Browser, ExactlySixEntriesEndWithOneReadAndATone) {
    files(6);
    press(down, 5);
    keys().checkpoint([&] {
        EXPECT_EQ(highlightedRow(), 6);
        EXPECT_FALSE(state().listEnded) << "the first page does not look beyond its six";
        EXPECT_TRUE(tones().empty());
    });
    press(down);
    EXPECT_FALSE(browse(BrowserMode::Files));
    EXPECT_EQ(tones(), std::vector<scripted::Tone>{shortTone});
    EXPECT_TRUE(state().listEnded);
    EXPECT_EQ(state().entryCount, 6);
    EXPECT_EQ(highlightedRow(), 6);
    EXPECT_EQ(listRow(1), listed("A.TXT"));
}

TEST_F(Browser, ScrollingMovesTheListOneRowAndKeepsOneHighlight) {
    files(8);
    // Five presses take the highlight from row 1 to row 6 and the other two scroll, so the top
    // entry goes from 1 to 3 and the page shows C to H.
    press(down, 7);
    keys().checkpoint([&] {
        EXPECT_EQ(state().topEntry, 3);
        EXPECT_EQ(listRow(1), listed("C.TXT"));
        EXPECT_EQ(listRow(6), listed("H.TXT"));
        EXPECT_EQ(highlightedRow(), 6);
        EXPECT_EQ(listAttr(5), colourList);
    });
    // Five presses climb to row 1, two scroll back to entry 1, and the eighth has nowhere to go
    // and gives the single tone.
    press(up, 8);
    EXPECT_FALSE(browse(BrowserMode::Files));
    EXPECT_EQ(state().topEntry, 1);
    EXPECT_EQ(listRow(1), listed("A.TXT"));
    EXPECT_EQ(listRow(2), listed("B.TXT"));
    EXPECT_EQ(listRow(6), listed("F.TXT"));
    EXPECT_EQ(highlightedRow(), 1);
    EXPECT_EQ(listAttr(2), colourList);
    EXPECT_EQ(tones(), std::vector<scripted::Tone>{shortTone}) << "Up at the first entry";
}

TEST_F(Browser, PagesForwardAndBackWithTonesAtTheEnds) {
    files(8);
    // Moves the highlight off row 1 first, so that the checkpoint shows PgDn putting it back
    // there.
    press(down, 2);
    press(pgDn);
    keys().checkpoint([&] {
        EXPECT_EQ(listRow(1), listed("G.TXT"));
        EXPECT_EQ(listRow(2), listed("H.TXT"));
        EXPECT_EQ(listRow(3), std::string(27, ' '));
        EXPECT_EQ(highlightedRow(), 1);
    });
    // Entries 7 and 8 are the last page, so this PgDn gives a tone. The first PgUp returns to
    // entry 1 and the second gives the other tone.
    press(pgDn);
    press(pgUp);
    press(pgUp);
    EXPECT_FALSE(browse(BrowserMode::Files));
    EXPECT_EQ(listRow(1), listed("A.TXT"));
    EXPECT_EQ(listRow(6), listed("F.TXT"));
    EXPECT_EQ(highlightedRow(), 1);
    EXPECT_EQ(tones(), (std::vector<scripted::Tone>{shortTone, shortTone}));
}

TEST_F(Browser, SelectionCharacterPicksAFileAtOnce) {
    files(4);
    keys().type("f");  // no entry on that row: ignored
    keys().type("c");
    EXPECT_EQ(browse(BrowserMode::Files), BrowseOutcome::Picked);
    EXPECT_EQ(state().browseResult, "C:\\C.TXT");
    EXPECT_EQ(state().pickedIndex, 3);
    // Picking blanks the directory on the file line but leaves the label: six characters and 74
    // blanks.
    EXPECT_EQ(run.text(4, 1, 80), "FILE =" + std::string(74, ' '));
    EXPECT_EQ(depth(), 1) << "the browser's window stays open";
}

// At the root, row 1 is the root entry itself, so ONE is on row 2 and TWO on row 3. "c" moves to
// TWO without picking it, "e" has no row and changes nothing, and Enter makes the choice.
TEST_F(Browser, SelectionCharacterOnlyMovesTheHighlightInDirectoryMode) {
    for (const char* dir : {"ONE", "TWO"})
        std::filesystem::create_directory(run.host.driveRoot('C') / dir);
    keys().type("c");
    keys().type("e");
    keys().checkpoint([&] { EXPECT_EQ(highlightedRow(), 3); });
    press(enter);
    EXPECT_EQ(browse(BrowserMode::Directories), BrowseOutcome::Picked);
    EXPECT_EQ(state().browseResult, "C:\\TWO");
}

TEST_F(Browser, OnlyDotsMeanAnEmptyDirectory) {
    files(2);
    std::filesystem::create_directory(run.host.driveRoot('C') / "EMPTY");
    // Row 3 is EMPTY, after A.TXT and B.TXT. In file mode the character opens a directory just as
    // it picks a file.
    keys().type("c");
    keys().checkpoint([&] {
        EXPECT_EQ(run.text(17, 9, 63),
                  "       DIRECTORY IS EMPTY - PRESS ANY KEY TO TRY ANOTHER       ");
        EXPECT_EQ(tones().back(), shortTone);
    });
    keys().type("x");
    EXPECT_FALSE(browse(BrowserMode::Files));
    // The key that dismisses the message brings back the directory that was open before.
    EXPECT_EQ(state().browseDir, "C:\\");
    EXPECT_EQ(highlightedRow(), 1) << "listed again from its start";
    EXPECT_EQ(listRow(3), listed("EMPTY", true));
    EXPECT_EQ(depth(), 1);
}

TEST_F(Browser, DirectoryModeListsDirectoriesOnlyAndRefusesOneWithoutAny) {
    files(2);
    // Must come before the create_directory below, which makes one level only and needs ONLYFILE
    // to exist; writing the files creates it.
    files(2, "ONLYFILE/");
    std::filesystem::create_directory(run.host.driveRoot('C') / "ONLYFILE" / "DEEP");
    files(1, "ONLYFILE/DEEP/");
    // Passes the root entry on row 1. Below the root there is no such entry, so DEEP is on row 1
    // after F1.
    press(down);
    press(f1);  // into ONLYFILE
    keys().checkpoint([&] {
        EXPECT_EQ(state().browseDir, "C:\\ONLYFILE\\");
        EXPECT_EQ(listRow(1), listed("DEEP", true));
        EXPECT_EQ(listRow(2), std::string(27, ' '));
    });
    // DEEP holds a file but no directory, so it cannot be opened in this mode. Enter can still
    // pick it once the message is gone.
    press(f1);
    keys().checkpoint([&] {
        EXPECT_EQ(run.text(17, 9, 63),
                  "DIRECTORY HAS NO SUB-DIRECTORIES - PRESS ANY KEY TO TRY ANOTHER");
    });
    keys().type("x");
    press(enter);
    EXPECT_EQ(browse(BrowserMode::Directories, 'C', NamePurpose::Create), BrowseOutcome::Picked);
    EXPECT_EQ(state().browseResult, "C:\\ONLYFILE\\DEEP");
}

TEST_F(Browser, RootEntryInDirectoryModeGivesTheDriveAndCannotBeOpened) {
    files(3);
    press(f1);
    keys().checkpoint([&] {
        EXPECT_EQ(run.text(18, 12, 55), "ROOT DIRECTORY ALREADY OPEN - PRESS ANY KEY TO CONTINUE");
        EXPECT_EQ(tones().back(), shortTone);
    });
    keys().type("x");
    press(down);  // nothing below the root entry
    press(enter);
    EXPECT_EQ(browse(BrowserMode::Directories, 'C', NamePurpose::Create), BrowseOutcome::Picked);
    EXPECT_EQ(listRow(1), "  C:\\             <DIR>    ");
    EXPECT_EQ(listRow(2), std::string(27, ' '));
    // The root is given as the bare drive, without the backslash that the list row shows.
    EXPECT_EQ(state().browseResult, "C:");
    // One tone for F1 on the root entry and one for Down with nothing below it.
    EXPECT_EQ(tones().size(), 2u);
}

TEST_F(Browser, F2GoesBackToTheParentWithTheFirstEntryHighlighted) {
    files(7);  // A.TXT to D.TXT, DOS, E.TXT to G.TXT
    files(3, "DOS/");
    // Goes to the eighth entry, G.TXT, with the list scrolled to start at entry 3, then back up to
    // the fifth, DOS. F2 must later undo both the scrolling and the highlight.
    press(down, 7);
    press(up, 3);
    press(enter);
    keys().checkpoint([&] {
        EXPECT_EQ(state().browseDir, "C:\\DOS\\");
        EXPECT_EQ(run.text(4, 8, 10), "C:\\DOS\\   ");
        EXPECT_EQ(listRow(1), listed("A.TXT"));
    });
    press(down);
    press(f2);
    keys().checkpoint([&] {
        EXPECT_EQ(state().browseDir, "C:\\");
        EXPECT_EQ(state().topEntry, 1);
        EXPECT_EQ(highlightedRow(), 1);
        EXPECT_EQ(listRow(1), listed("A.TXT"));
        // The blanks matter: the shorter path has to wipe out what was left of "C:\DOS\".
        EXPECT_EQ(run.text(4, 8, 10), "C:\\       ");
    });
    press(f2);
    EXPECT_FALSE(browse(BrowserMode::Files));
    // A single tone in the whole run also shows that the moves and the change of directory before
    // it were silent.
    EXPECT_EQ(tones(), std::vector<scripted::Tone>{shortTone}) << "F2 at the root";
}

TEST_F(Browser, NotReadyReadsAreRetriedAsTheSameRead) {
    files(8);
    // Set before the browser starts, so it hits the very first read, and the message is the only
    // window open.
    run.host.files().faults().fail(FileOp::DirRead, FileError::NotReady);
    keys().checkpoint([&] {
        EXPECT_EQ(run.text(18, 25, 41), "   DISK NOT READY - PLEASE CORRECT AND   ");
        EXPECT_EQ(depth(), 1) << "before the browser's window";
    });
    press(enter);
    press(down, 5);
    // Set from a checkpoint so that it hits the read for the seventh entry; set any earlier, it
    // would be spent on the first page.
    keys().checkpoint(
        [&] { run.host.files().faults().fail(FileOp::DirRead, FileError::NotReady); });
    press(down);
    keys().checkpoint([&] {
        EXPECT_EQ(run.text(19, 25, 41), "PRESS ◄─┘ TO TRY AGAIN OR 'Esc' TO CANCEL");
        EXPECT_EQ(depth(), 2);
    });
    press(enter);
    keys().checkpoint([&] {
        EXPECT_EQ(listRow(6), listed("G.TXT")) << "the continuation, not a new search";
        EXPECT_EQ(depth(), 1);
    });
    keys().checkpoint(
        [&] { run.host.files().faults().fail(FileOp::DirRead, FileError::NotReady); });
    press(down);
    // Giving up on a read in mid-list cancels the whole browser and not just the scroll. The
    // result is then a single blank, and the message window is gone.
    press(esc);
    EXPECT_EQ(browse(BrowserMode::Files), BrowseOutcome::Cancelled);
    EXPECT_EQ(state().browseResult, " ");
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(run.text(4, 1, 12), "FILE =      ");
}

TEST_F(Browser, VanishedDirectoriesAndDriveGetTheNotReadyWindow) {
    files(2);
    files(2, "SUB/");
    files(9, "OTHER/");
    const std::filesystem::path root = run.host.driveRoot('C');
    press(down, 3);  // SUB
    // Removed only after the page is on the screen, so SUB can still be highlighted and opened
    // although it no longer exists.
    keys().checkpoint([&] { std::filesystem::remove_all(root / "SUB"); });
    press(enter);
    keys().checkpoint(
        [&] { EXPECT_EQ(run.text(18, 25, 41), "   DISK NOT READY - PLEASE CORRECT AND   "); });
    press(enter);  // still gone: the same probe fails again
    keys().checkpoint([&] {
        EXPECT_EQ(run.text(18, 25, 41), "   DISK NOT READY - PLEASE CORRECT AND   ");
        EXPECT_EQ(depth(), 2);
    });
    press(esc);
    EXPECT_EQ(browse(BrowserMode::Files), BrowseOutcome::Cancelled);

    // Entries deleted while the list is read are passed over; a deleted drive cannot be read.
    BrowsingRun other;
    for (int i = 0; i < 9; ++i)
        other.run.host.writeFile('C', "OTHER/" + numbered(i), "x");
    const std::filesystem::path otherRoot = other.run.host.driveRoot('C');
    // OTHER is the sole entry of this drive's root, so "a" opens it.
    other.keys().type("a");
    other.press(down, 5);
    other.keys().checkpoint([&] {
        // The first page has read F000 to F005. The three files removed here have not been read
        // yet, so the next Down finds the end of the list, with a tone and no message.
        for (int i = 6; i < 9; ++i)
            std::filesystem::remove(otherRoot / "OTHER" / numbered(i));
    });
    other.press(down);
    other.keys().checkpoint([&] {
        EXPECT_EQ(other.tones().back(), shortTone);
        EXPECT_TRUE(other.ctx().browser.listEnded);
        std::filesystem::remove_all(otherRoot);
    });
    // The parent has to be read again, and with the drive's directory gone that read fails.
    other.press(f2);
    other.keys().checkpoint([&] {
        EXPECT_EQ(other.run.text(18, 25, 41), "   DISK NOT READY - PLEASE CORRECT AND   ");
    });
    other.press(esc);
    EXPECT_EQ(other.browse(BrowserMode::Files), BrowseOutcome::Cancelled);
    EXPECT_EQ(other.depth(), 1);
}

TEST_F(Browser, LongNamesShowTheirAliasesAndDevicesAreFiles) {
    run.host.writeFile('C', "a long name.text", "abc");
    // A FIFO is neither a plain file nor a directory. It is listed with the system bit and without
    // "<DIR>".
    ASSERT_EQ(::mkfifo((run.host.driveRoot('C') / "PIPE").c_str(), 0644), 0);
    keys().checkpoint([&] {
        EXPECT_EQ(listRow(1), listed("ALONGN~1.TEX"));
        EXPECT_EQ(listRow(2), listed("PIPE"));
        EXPECT_NE(state().dirListAttr[2] & attr::System, 0);
    });
    press(enter);
    EXPECT_EQ(browse(BrowserMode::Files), BrowseOutcome::Picked);
    EXPECT_EQ(state().browseResult, "C:\\ALONGN~1.TEX");
    EXPECT_EQ(state().dirListSize[1], 3u);
    // The alias must lead back to the file with the long name, or a picked name would be of no use
    // to the caller.
    EXPECT_TRUE(run.host.files().open(state().browseResult, OpenMode::Read).ok());
}

TEST(BrowserListing, ArchiveAndSystemDirectoriesCountAsFiles) {
    // The values are DOS attribute bits: 0x10 directory, 0x20 archive, 0x04 system, 0x02 hidden,
    // 0x01 read-only. ARCHIVE (0x30) and SYSTEM (0x14) thus have the directory bit plus one that
    // makes the browser take them for files; HIDDEN (0x13) stays a directory.
    const auto fill = [](ListingRun& l) {
        l.directory("C:\\", {{"ARCHIVE", 0x30},
                             {"SYSTEM", 0x14},
                             {"PLAIN", 0x10},
                             {"READONLY", 0x11},
                             {"HIDDEN", 0x13},
                             {"FILE.TXT", 0x21}});
    };
    ListingRun files;
    fill(files);
    files.host.keyboard.type("a");
    // Picked and not opened, which is how a file answers its selection character.
    EXPECT_EQ(files.browse(BrowserMode::Files), BrowseOutcome::Picked);
    EXPECT_EQ(files.ctx.browser.browseResult, "C:\\ARCHIVE");
    EXPECT_EQ(files.listRow(2), listed("SYSTEM"));
    EXPECT_EQ(files.listRow(3), listed("PLAIN", true));
    EXPECT_EQ(files.listRow(5), listed("HIDDEN", true));

    ListingRun dirs;
    fill(dirs);
    EXPECT_FALSE(dirs.browse(BrowserMode::Directories));
    // Row 1 is the root entry. ARCHIVE, SYSTEM and FILE.TXT are left out, so the three real
    // directories follow directly.
    EXPECT_EQ(dirs.listRow(2), listed("PLAIN", true));
    EXPECT_EQ(dirs.listRow(3), listed("READONLY", true));
    EXPECT_EQ(dirs.listRow(4), listed("HIDDEN", true));
    EXPECT_EQ(dirs.listRow(5), std::string(27, ' '));
}

TEST(BrowserListing, ReadsOnlyWhatThePageNeeds) {
    ListingRun l;
    for (int i = 0; i < 100; ++i)
        l.files.dirs["C:\\"].push_back({numbered(i), 0x20, 0, {}});
    l.host.keyboard.checkpoint([&] { EXPECT_EQ(l.files.reads, 6); });
    l.press(down, 5);
    l.press(up, 5);
    l.press(pgUp);
    l.host.keyboard.checkpoint([&] { EXPECT_EQ(l.files.reads, 6); });
    // Five presses reach row 6 and the sixth scrolls, so entries 2 to 7 are now shown.
    l.press(down, 6);
    l.host.keyboard.checkpoint([&] { EXPECT_EQ(l.files.reads, 7) << "one read for one row"; });
    // The next page starts at entry 8, which is F007.TXT because the names count from 0. Its six
    // rows take the reads from 7 to 13.
    l.press(pgDn);
    l.host.keyboard.checkpoint([&] {
        EXPECT_EQ(l.files.reads, 13);
        EXPECT_EQ(l.listRow(1), listed("F007.TXT"));
    });
    // Going back uses entries already held, so the count must stay at 13.
    l.press(pgUp);
    l.press(up);
    EXPECT_FALSE(l.browse(BrowserMode::Files));
    EXPECT_EQ(l.files.reads, 13);
}

TEST(BrowserListing, HoldsTheFirstFiveHundredEntriesOnly) {
    ListingRun l;
    for (int i = 0; i < 520; ++i)
        l.files.dirs["C:\\"].push_back({numbered(i), 0x20, 0, {}});
    // Each page moves six entries: 1 + 83 * 6 = 499. That page has room for six, but entries 499
    // and 500 are the last ones held, though the directory has 520.
    l.press(pgDn, 83);
    l.host.keyboard.checkpoint([&] {
        EXPECT_EQ(l.ctx.browser.topEntry, 499);
        EXPECT_EQ(l.listRow(1), listed("F498.TXT"));
        EXPECT_EQ(l.listRow(2), listed("F499.TXT"));
        EXPECT_EQ(l.listRow(3), std::string(27, ' '));
        EXPECT_TRUE(l.tones().empty());
    });
    l.press(pgDn);
    // The first Down moves to row 2 and the second gives a tone, the other one coming from the
    // PgDn before.
    l.press(down, 2);
    EXPECT_FALSE(l.browse(BrowserMode::Files));
    EXPECT_EQ(l.ctx.browser.entryCount, 500);
    EXPECT_EQ(l.files.reads, 500) << "nothing is read past the 500th";
    EXPECT_EQ(l.tones().size(), 2u);
}

TEST(BrowserListing, AnEmptiedListInDirectoryModeAnswersWithTones) {
    ListingRun l;
    l.directory("C:\\", {{"GONE", 0x10}});
    l.directory("C:\\GONE\\", {{"SUB", 0x10}});
    int searches = 0;
    l.files.onNewSearch = [&](std::string_view searchPath) {
        // The subdirectory goes between the probe and the listing, as after a diskette change.
        if (searchPath == "C:\\GONE\\*.*" && ++searches == 2) l.files.dirs["C:\\GONE\\"].clear();
    };
    l.press(down);
    l.press(f1);
    l.host.keyboard.checkpoint([&] {
        EXPECT_EQ(l.ctx.browser.browseDir, "C:\\GONE\\");
        EXPECT_EQ(l.listRow(1), std::string(27, ' '));
    });
    // Six keys for six tones; the "a" typed after them adds none.
    for (const Key key : {enter, f1, down, up, pgDn, pgUp})
        l.press(key);
    l.host.keyboard.type("a");
    l.host.keyboard.checkpoint([&] { EXPECT_EQ(l.tones().size(), 6u); });
    // F2 still works from the empty list and leads to the root, where Enter picks the root entry.
    l.press(f2);
    l.press(enter);
    EXPECT_EQ(l.browse(BrowserMode::Directories), BrowseOutcome::Picked);
    EXPECT_EQ(l.ctx.browser.browseResult, "C:");
}

TEST(BrowserListing, FileLineShowsTheLastSixtyCharactersOfADeepDirectory) {
    ListingRun l;
    std::string dir = "C:\\";
    for (int level = 0; level < 8; ++level) {
        const std::string name = std::string(8, static_cast<char>('A' + level));
        // Each directory holds a single entry, so one Enter per level goes down. The entry is
        // stored before dir grows, which puts it in the parent's listing.
        l.files.dirs[dir].push_back({name, 0x10, 0, {}});
        dir += name + "\\";
        l.press(enter);
    }
    l.files.dirs[dir].push_back({"LEAF.TXT", 0x20, 0, {}});
    l.host.keyboard.checkpoint([&] {
        EXPECT_EQ(l.ctx.browser.browseDir, dir);
        // The path is 3 + 8 * 9 = 75 characters long, so its first 15 are dropped. The 60 shown
        // fill columns 8 to 67 and leave 13 blank up to column 80.
        EXPECT_EQ(l.text(4, 8, 60), dir.substr(dir.size() - 60));
        EXPECT_EQ(l.text(4, 68, 13), std::string(13, ' '));
    });
    l.press(enter);
    EXPECT_EQ(l.browse(BrowserMode::Files), BrowseOutcome::Picked);
    // Just the display is cut; the result has the full path.
    EXPECT_EQ(l.ctx.browser.browseResult, dir + "LEAF.TXT");
}

}  // namespace
}  // namespace zephyra
