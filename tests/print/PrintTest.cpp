#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/HostSignal.h"
#include "platform/scripted/FaultInjector.h"
#include "viewer/ViewerFixture.h"

namespace zephyra {
namespace {

using namespace testing_support;

// The page header without the characters column. It has six lines, which is the 6u in the line
// counts of the tests.
constexpr std::string_view asciiHeader =
    "FILE = C:\\DATA.BIN\r\n"
    "MODE = ASCII\r\n"
    " \r\n"
    "   BYTE #    0   1   2   3   4   5   6   7   8   9 \r\n"
    "------------------------------------------------------------------\r\n"
    " \r\n";

// Fills 65 screen cells, the width the tests read back; the three key symbols take one cell each
// but several bytes in UTF-8.
constexpr const char* notReadyText =
    " PRINTER NOT READY - PRESS ◄─┘ WHEN CORRECTED OR 'Esc' TO CANCEL ";

// Replaces whatever a range field holds with the digits given.
void typeField(scripted::ScriptedKeyboard& keys, std::string_view digits) {
    // Seven is the width of the longer, decimal field, so even a full one is emptied. A shorter
    // content uses fewer, and the rest have nothing left to delete.
    for (int i = 0; i < 7; ++i)
        keys.press(keycode::Backspace);
    keys.type(digits).press(keycode::Enter);
}

// The whole dialogue from the viewer: F2, the range, the answer to the characters question,
// Enter at the printer prompt.
scripted::ScriptedKeyboard& startPrint(ProgramRun& run, std::string_view start,
                                       std::string_view end, char answer) {
    auto& keys = run.host.keyboard;
    keys.pressScan(scan::F2);
    typeField(keys, start);
    typeField(keys, end);
    return keys.press(static_cast<std::uint8_t>(answer)).press(keycode::Enter);
}

// The same, then polls enough for the rows between which the keyboard is looked at (what is left
// over is taken by the viewer's wait).
void printKeys(ProgramRun& run, std::string_view start, std::string_view end, char answer) {
    startPrint(run, start, end, answer).idle(5000);
}

std::string printOf(std::string_view content, std::string_view start, std::string_view end,
                    char answer, bool hex = false) {
    ProgramRun run;
    loadFromCommandLine(run, content);
    if (hex) run.host.keyboard.pressScan(scan::F8);
    printKeys(run, start, end, answer);
    run.run();
    EXPECT_EQ(run.host.printer.jobs.size(), 1u);
    EXPECT_EQ(run.host.printer.titles, std::vector<std::string>(1, "C:\\DATA.BIN"))
        << "the job is titled with the file's name";
    return run.host.printer.jobs.empty() ? "" : run.host.printer.jobs[0];
}

std::size_t count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    // The search resumes one character after each match, so overlapping matches would count too.
    for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The range is widened to whole rows: byte 5 lies in the row of bytes 0 to 9, and all ten are
// printed.
TEST(Print, OneByteRangePrintsItsWholeRow) {
    EXPECT_EQ(
        printOf(countingBytes(100), "5", "5", 'n'),
        std::string(asciiHeader) + "        0   000 001 002 003 004 005 006 007 008 009 \r\n");
}

// Start 12 is widened down to row 10, where 'K' is 75. The 25 bytes end at 24, so row 20 has five
// values; blanks fill the other places to keep the characters column aligned and its closing star
// in position.
TEST(Print, ShortLastRowWithCharacters) {
    const std::string expected =
        "FILE = C:\\DATA.BIN\r\n"
        "MODE = ASCII\r\n"
        " \r\n"
        "   BYTE #    0   1   2   3   4   5   6   7   8   9     0123456789\r\n"
        "------------------------------------------------------------------\r\n"
        " \r\n"
        "       10   075 076 077 078 079 080 081 082 083 084   *KLMNOPQRST*\r\n"
        "       20   085 086 087 088 089                       *UVWXY     *\r\n";
    EXPECT_EQ(printOf("ABCDEFGHIJKLMNOPQRSTUVWXY", "12", "24", 'y'), expected);
}

TEST(Print, PagesOf55RowsWithAFormFeedBetween) {
    const std::string bytes = countingBytes(1000);
    // Bytes 0 to 549 are exactly 55 rows, a full page, and no form feed may follow the last page.
    const std::string onePage = printOf(bytes, "0", "549", 'n');
    EXPECT_EQ(count(onePage, "\r\n"), 6u + 55u);
    EXPECT_EQ(count(onePage, "\f"), 0u);
    EXPECT_EQ(count(onePage, "FILE = "), 1u);
    EXPECT_TRUE(onePage.ends_with("      540   028 029 030 031 032 033 034 035 036 037 \r\n"));

    // One byte more starts row 56, which needs a second page: a form feed, an empty line, the
    // header again and that row. The first page must not change.
    const std::string twoPages = printOf(bytes, "0", "550", 'n');
    ASSERT_EQ(twoPages.substr(0, onePage.size()), onePage);
    EXPECT_EQ(twoPages.substr(onePage.size()),
              "\f\r\n" + std::string(asciiHeader) +
                  "      550   038 039 040 041 042 043 044 045 046 047 \r\n");
}

// Hex rows hold 16 bytes, so 256 bytes make 16 rows. The upper case 'Y' checks that the answer is
// taken in either case.
TEST(Print, HexModeWithCharacters) {
    const std::string out = printOf(countingBytes(256), "00", "FF", 'Y', true);
    const std::string header =
        "FILE = C:\\DATA.BIN\r\n"
        "MODE = HEX\r\n"
        " \r\n"
        "BYTE #   0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F     0123456789ABCDEF\r\n" +
        std::string(77, '-') + "\r\n \r\n";
    ASSERT_EQ(out.substr(0, header.size()), header);
    EXPECT_EQ(count(out, "\r\n"), 6u + 16u);
    // Bytes below 32 print as blanks; 127 and 128-255 go out as they are.
    EXPECT_NE(out.find("    10   10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F   *" +
                       std::string(16, ' ') + "*\r\n"),
              std::string::npos);
    EXPECT_NE(
        out.find(
            "    70   70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F   *pqrstuvwxyz{|}~\x7f*"),
        std::string::npos);
    // Built in a loop because these bytes go to the printer raw, not as UTF-8.
    std::string high;
    for (int b = 0xF0; b <= 0xFF; ++b)
        high.push_back(static_cast<char>(b));
    EXPECT_TRUE(out.ends_with("    F0   F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF   *" +
                              high + "*\r\n"));
}

// The print ends with the file as the viewer shows it: the last row of a file longer than the
// program handles ends at 9,999,999 bytes, and an empty file prints the header of its page.
TEST(Print, EndsWhereTheViewedFileEnds) {
    EXPECT_EQ(printOf("", "0", "0", 'n'), asciiHeader);

    struct Case {
        bool hex;
        const char* start;
        const char* end;
        std::string lastLine;
    };
    const Case cases[] = {
        {false, "9999998", "9999998",
         "9,999,990   000 000 000 000 000 000 000 000 000       *          *\r\n"},
        {true, "98967E", "98967E",
         "989670   00 00 00 00 00 00 00 00 00 00 00 00 00 00 00      *" + std::string(16, ' ') +
             "*\r\n"},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        const auto path = loadFromCommandLine(run, "");
        std::filesystem::resize_file(path, 9'999'999);
        std::ofstream(path, std::ios::binary | std::ios::app) << "ZZZZZZ";
        run.host.keyboard.press(keycode::Enter);  // the second Enter past the long-file notice
        if (c.hex) run.host.keyboard.pressScan(scan::F8);
        printKeys(run, c.start, c.end, 'y');
        run.run();
        ASSERT_EQ(run.host.printer.jobs.size(), 1u) << c.start;
        EXPECT_TRUE(run.host.printer.jobs[0].ends_with(c.lastLine))
            << c.start << ": " << run.host.printer.jobs[0];
    }
}

// Walks through every refusal of the hex range fields in a single run. Each step starts from what
// the previous one left in the fields, so steps cannot be moved or dropped alone.
TEST(Print, HexFieldRules) {
    ProgramRun run;
    loadFromCommandLine(run, countingBytes(0x2000));
    VideoMemory page;
    auto& keys = run.host.keyboard;
    // Called inside checkpoints, so it reads the cursor at that point of the run and not while the
    // keys are queued.
    auto cursorColumn = [&] { return run.ctx().screen.cursor().column; };
    keys.pressScan(scan::F8)
        .checkpoint([&] { page = run.cells(); })
        .pressScan(scan::F2)
        .checkpoint([&] {
            // The field starts at column 63; with the two digits of 00 the cursor stands at 65.
            EXPECT_EQ(run.text(11, 11, 61),
                      " ENTER STARTING BYTE POSITION WITHIN FILE TO PRINT: 00       ");
            // The file has 0x2000 bytes, counted from 0, so the last one is 1FFF.
            EXPECT_EQ(run.text(13, 11, 48), "         FIRST BYTE IS 0 - LAST BYTE IS     1FFF");
            EXPECT_EQ(run.text(14, 11, 61),
                      "                   (PRESS 'Esc' TO CANCEL)                   ");
            EXPECT_EQ(cursorColumn(), 65);
        });
    // 00, then 1 and 2: 0012. Three digits more are five: refused, the field kept as it was.
    keys.type("12").checkpoint([&] { EXPECT_EQ(run.text(11, 63, 6), "0012  "); });
    // The fifth digit makes 00123. It is refused only on Enter, not while typing.
    keys.type("3").press(keycode::Enter).checkpoint([&] {
        EXPECT_EQ(run.text(15, 16, 40), " EVEN NUMBER OF VALUES MUST BE ENTERED  ");
        EXPECT_EQ(run.text(16, 16, 40), "       PRESS ANY KEY TO TRY AGAIN       ");
        EXPECT_EQ(run.host.speaker.tones.back(), errorBeep);
    });
    // The key that closes the message is not typed into the field, and the odd digit is still
    // there to be deleted.
    keys.press('x').checkpoint([&] {
        EXPECT_EQ(run.text(11, 63, 6), "00123 ");
        EXPECT_EQ(cursorColumn(), 68);
    });
    // Four digits are taken; the end field offers the last byte, the cursor after its digits.
    keys.press(keycode::Backspace).press(keycode::Enter).checkpoint([&] {
        EXPECT_EQ(run.text(12, 11, 59),
                  "   ENTER ENDING BYTE POSITION WITHIN FILE TO PRINT: 1FFF   ");
        EXPECT_EQ(cursorColumn(), 67);
    });
    // An end before the start goes back to the start field.
    typeField(keys, "0011");
    keys.checkpoint([&] {
        EXPECT_EQ(run.text(15, 16, 45), " ENDING VALUE MUST BE GREATER THAN BEGINNING ");
        EXPECT_EQ(run.text(16, 16, 45), "         PRESS ANY KEY TO TRY AGAIN          ");
        EXPECT_EQ(run.host.speaker.tones.back(), errorBeep);
    });
    // The start field still holds 0012, with the cursor after its four digits. The arrow key shows
    // that keys without a character close the message too.
    keys.pressScan(scan::Down).checkpoint([&] {
        EXPECT_EQ(run.ctx().screen.cursor().row, 11);
        EXPECT_EQ(cursorColumn(), 67);
    });
    // Lower case is taken as upper case.
    keys.press(keycode::Backspace).press(keycode::Backspace).type("ff").checkpoint([&] {
        EXPECT_EQ(run.text(11, 63, 6), "00FF  ");
    });
    // The start is now 00FF. The end 2000 is one past the last byte and is refused; this time the
    // end field is kept for the next try.
    keys.press(keycode::Enter);
    typeField(keys, "2000");
    keys.checkpoint(
        [&] { EXPECT_EQ(run.text(15, 16, 40), " VALUE ENTERED GREATER THAN FILE LENGTH "); });
    keys.press(' ');
    // An end equal to the start is taken.
    typeField(keys, "00fF");
    keys.checkpoint([&] {
        EXPECT_EQ(run.text(13, 14, 42), "    DO YOU WISH TO PRINT THE CHARACTERS   ");
        EXPECT_EQ(run.text(14, 14, 42), "  CORRESPONDING TO THE HEX VALUES? (Y/N)  ");
    });
    keys.press(keycode::Esc).press(keycode::Enter).checkpoint([&] {
        EXPECT_EQ(run.text(13, 18, 11), "DO YOU WISH") << "only Y and N answer";
    });
    keys.press('n').checkpoint([&] {
        EXPECT_EQ(run.text(15, 16, 45), "   PLEASE READY YOUR PRINTER AND PRESS ◄─┘   ");
        EXPECT_EQ(run.text(16, 16, 45), " PRESS 'Esc' AT ANY TIME TO CANCEL THE PRINT ");
    });
    // Esc at the printer prompt must leave no window open and restore the hex page saved after F8.
    // Nothing may have gone to the printer by then.
    keys.press(keycode::Esc).checkpoint([&] {
        EXPECT_EQ(run.cells(), page) << "back in the viewer, the page as it was";
        EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
    });
    run.run();
    EXPECT_TRUE(run.host.printer.jobs.empty());
    EXPECT_EQ(run.host.printer.sends, 0);
}

TEST(Print, AsciiFieldAndEscInTheRangeWindow) {
    ProgramRun run;
    loadFromCommandLine(run, countingBytes(100'000));
    VideoMemory page;
    auto& keys = run.host.keyboard;
    keys.checkpoint([&] { page = run.cells(); }).pressScan(scan::F2).checkpoint([&] {
        // The decimal field starts at column 63 as well, but offers a single 0, so the cursor is
        // at 64.
        EXPECT_EQ(run.text(11, 11, 61),
                  " ENTER STARTING BYTE POSITION WITHIN FILE TO PRINT: 0        ");
        EXPECT_EQ(run.text(13, 11, 51), "         FIRST BYTE IS 0 - LAST BYTE IS      99,999");
        EXPECT_EQ(run.ctx().screen.cursor().column, 64);
    });
    // Letters are no digits; the field ends at column 69 and its last digit is replaced.
    keys.type("1a2345678").checkpoint([&] {
        // The offered 0 and the digits 1 to 6 fill the seven places; 7 then replaces 6, and 8
        // replaces 7. The value 123458 is above 99,999 and is refused on Enter.
        EXPECT_EQ(run.text(11, 63, 7), "0123458");
        EXPECT_EQ(run.ctx().screen.cursor().column, 69);
    });
    keys.press(keycode::Enter).checkpoint([&] {
        EXPECT_EQ(run.text(15, 16, 40), " VALUE ENTERED GREATER THAN FILE LENGTH ");
    });
    // On the last place Backspace blanks the digit and the cursor stays.
    keys.press('x').press(keycode::Backspace).checkpoint([&] {
        EXPECT_EQ(run.text(11, 63, 7), "012345 ");
        EXPECT_EQ(run.ctx().screen.cursor().column, 69);
    });
    // 012345 is within the file. The end field offers 99999 without the comma shown in the line
    // below it, and its five digits put the cursor at 68.
    keys.press(keycode::Enter).checkpoint([&] {
        EXPECT_EQ(run.text(12, 11, 59),
                  "   ENTER ENDING BYTE POSITION WITHIN FILE TO PRINT: 99999  ");
        EXPECT_EQ(run.ctx().screen.cursor().column, 68);
    });
    keys.press(keycode::Esc).checkpoint([&] {
        EXPECT_EQ(run.cells(), page);
        EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
    });
    run.run();
    EXPECT_EQ(run.host.printer.sends, 0);
}

TEST(Print, EscBetweenRowsEndsThePrintWithTheRowsBefore) {
    ProgramRun run;
    loadFromCommandLine(run, countingBytes(2000));
    auto& keys = run.host.keyboard;
    keys.pressScan(scan::F2);
    typeField(keys, "0");
    typeField(keys, "1999");
    // Three rows, a key that is dropped, a fourth row, then Esc.
    keys.press('n').press(keycode::Enter).idle(3).press('q').press(keycode::Esc).checkpoint([&] {
        EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
    });
    run.run();
    ASSERT_EQ(run.host.printer.jobs.size(), 1u);
    const std::string& job = run.host.printer.jobs[0];
    // The keyboard is looked at once after each row: idle after rows 0, 10 and 20, 'q' after 30
    // and Esc after 40. Five rows are therefore printed.
    EXPECT_EQ(count(job, "\r\n"), 6u + 5u);
    EXPECT_TRUE(job.ends_with("       40   040 041 042 043 044 045 046 047 048 049 \r\n"));
    // Esc between rows finishes the job with what it has instead of cancelling it.
    EXPECT_EQ(run.host.printer.cancels, 0);
}

TEST(Print, PrinterFaultsAreRetriedUntilTheOutputGetsThrough) {
    const std::string bytes = countingBytes(1200);
    // The reference job: 120 rows on three pages of 55, 55 and 10 rows. A retry must give the same
    // bytes, with no page lost or doubled.
    const std::string undisturbed = printOf(bytes, "0", "1199", 'y');
    {
        ProgramRun run;
        loadFromCommandLine(run, bytes);
        run.host.printer.failSends(1, 2);
        printKeys(run, "0", "1199", 'y');
        // Polls left over from printKeys run out while the fault window waits, so this checkpoint
        // finds the window open.
        run.host.keyboard.checkpoint([&] {
            EXPECT_EQ(run.text(16, 7, 65), notReadyText);
            EXPECT_EQ(run.host.speaker.tones.back(), refusalTone);
        });
        // 'x' is no answer and the window stays. The first Enter meets the second failure, the
        // next one gets through.
        run.host.keyboard.press('x').press(keycode::Enter).press(keycode::Enter).idle(200);
        run.run();
        ASSERT_EQ(run.host.printer.jobs.size(), 1u);
        EXPECT_EQ(run.host.printer.jobs[0], undisturbed) << "the failed page sent again";
        EXPECT_EQ(run.host.printer.failedSends, 2);
    }
    {
        // A job that does not get to the printer is sent again whole.
        ProgramRun run;
        loadFromCommandLine(run, bytes);
        // Here the pages are accepted and the end of the job fails. The list must hold one job,
        // not a partial one and a repeat.
        run.host.printer.failFinishes(1);
        printKeys(run, "0", "1199", 'y');
        run.host.keyboard.checkpoint([&] { EXPECT_EQ(run.text(16, 7, 65), notReadyText); });
        run.host.keyboard.press(keycode::Enter).checkpoint([&] {
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
        });
        run.run();
        EXPECT_EQ(run.host.printer.jobs, std::vector<std::string>{undisturbed});
    }
    {
        // Esc in the fault window ends the print, and the job is given up.
        ProgramRun run;
        loadFromCommandLine(run, bytes);
        VideoMemory page;
        // Saved before F2 opens the first window, to compare with the screen after the print is
        // given up.
        run.host.keyboard.checkpoint([&] { page = run.cells(); });
        run.host.printer.failSends(1);
        printKeys(run, "0", "1199", 'y');
        run.host.keyboard.press(keycode::Esc).checkpoint([&] {
            EXPECT_EQ(run.cells(), page);
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
        });
        run.run();
        EXPECT_TRUE(run.host.printer.jobs.empty());
        EXPECT_EQ(run.host.printer.cancels, 1);
    }
}

// While the printer takes its time with a page, the keyboard is polled between two waits: a key
// other than Esc is dropped and the print goes on whole, with no fault window; Esc gives it up.
TEST(Print, KeysWhileThePrinterTakesItsTimeAreDroppedButEsc) {
    const std::string bytes = countingBytes(1200);
    const std::string undisturbed = printOf(bytes, "0", "1199", 'n');
    for (const bool esc : {false, true}) {
        ProgramRun run;
        loadFromCommandLine(run, bytes);
        run.host.printer.holdSends(1, 3);
        // The rows of the first two pages, then the waits on the second.
        auto& keys = startPrint(run, "0", "1199", 'n').idle(2 * 55);
        if (esc) {
            keys.press(keycode::Esc).checkpoint([&] {
                EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
            });
        } else {
            keys.press('x')
                .checkpoint([&] { EXPECT_NE(run.text(16, 7, 65), notReadyText); })
                .press(keycode::Enter)
                .press('q');
        }
        keys.idle(200);
        run.run();
        if (esc) {
            EXPECT_TRUE(run.host.printer.jobs.empty());
            EXPECT_EQ(run.host.printer.cancels, 1);
        } else {
            EXPECT_EQ(run.host.printer.jobs, std::vector<std::string>{undisturbed});
            EXPECT_EQ(run.host.printer.cancels, 0);
        }
    }
}

// The host ending the program during a print gives the job up wherever the print is: between two
// rows, while the printer takes its time with a page, while the job is on its way. Nothing of the
// job reaches the printer.
TEST(Print, EndingSignalGivesTheJobUp) {
    enum class At { Rows, PageWait, JobWait };
    for (const At at : {At::Rows, At::PageWait, At::JobWait}) {
        ProgramRun run;
        loadFromCommandLine(run, countingBytes(at == At::JobWait ? 100 : 1200));
        if (at == At::PageWait) run.host.printer.holdSends(0, 2);
        if (at == At::JobWait) run.host.printer.keepSending(3);
        // The polls before the one that finds the signal: 30 rows, one page, the ten rows of the
        // one short page (no poll after the last).
        startPrint(run, "0", at == At::JobWait ? "99" : "1199", 'n')
            .idle(at == At::Rows       ? 30
                  : at == At::PageWait ? 55
                                       : 9)
            .checkpoint([] { throw HostSignal{SIGTERM}; });
        EXPECT_THROW(run.run(), HostSignal);
        EXPECT_TRUE(run.host.printer.jobs.empty()) << static_cast<int>(at);
        EXPECT_TRUE(run.host.printer.pending.empty()) << static_cast<int>(at);
        EXPECT_EQ(run.host.printer.cancels, 1) << static_cast<int>(at);
        EXPECT_EQ(run.host.printer.sends, at == At::Rows ? 0 : 1) << static_cast<int>(at);
    }
}

TEST(Print, JobOnItsWayCanBeStoppedWithEsc) {
    ProgramRun run;
    loadFromCommandLine(run, countingBytes(100));
    // Keeps the finished job on its way for a while, so that there is something to stop after the
    // last row.
    run.host.printer.keepSending(3);
    auto& keys = run.host.keyboard;
    keys.pressScan(scan::F2);
    typeField(keys, "0");
    typeField(keys, "99");
    // The rows of the one short page, then the job end: a look at the keyboard between waits.
    keys.press('n').press(keycode::Enter).idle(9).press('k').press(keycode::Esc).checkpoint([&] {
        EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
    });
    run.run();
    // The range 0 to 99 is ten rows, so Esc comes after them. Unlike Esc between rows, it cancels
    // the job, and no part of it is kept.
    EXPECT_TRUE(run.host.printer.jobs.empty());
    EXPECT_EQ(run.host.printer.cancels, 1);
}

TEST(Print, FailedPageReadIsRetriedAndPrintedWhole) {
    const std::string bytes = countingBytes(1200);
    const std::string undisturbed = printOf(bytes, "0", "1199", 'n');
    ProgramRun run;
    loadFromCommandLine(run, bytes);
    auto& keys = run.host.keyboard;
    keys.pressScan(scan::F2);
    typeField(keys, "0");
    typeField(keys, "1199");
    // The fault is set at the printer prompt, after the viewer has read its own page, so the
    // print's first read is the one that fails.
    keys.press('n')
        .checkpoint([&] { run.host.files().faults().fail(FileOp::Read, FileError::NotReady); })
        .press(keycode::Enter)
        .checkpoint([&] {
            // rfind with position 0 matches only at the start, so this checks how the window's
            // text begins.
            EXPECT_EQ(run.text(12, 7, 60).rfind("  DISK NOT READY", 0), 0u);
            EXPECT_EQ(run.ctx().viewing.fileOp, ViewedFileOp::PrintRead);
        })
        .press(keycode::Enter)
        .idle(200);
    run.run();
    EXPECT_EQ(run.host.printer.jobs, std::vector<std::string>{undisturbed});
}

// The print as far as the first count pages of it.
std::string firstPages(const std::string& print, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t page = 0; page < count; ++page)
        end = print.find('\f', end + 1);
    return print.substr(0, count == 0 ? 0 : end);
}

// A bad spot on the disk fails the read of the page that holds it, however the file is read: the
// pages before it are printed first, then the disk window shows; Esc there gives up the viewing
// and still sends those pages.
TEST(Print, BadSpotFailsThePageThatHoldsIt) {
    const std::string bytes = countingBytes(40'000);
    const std::string undisturbed = printOf(bytes, "0", "39999", 'n');
    const struct {
        std::uint64_t spot;
        std::size_t pagesBefore;
    } cases[] = {{0, 0}, {549, 0}, {550, 1}, {35'199, 63}, {35'200, 64}, {39'999, 72}};
    for (const auto& c : cases) {
        ProgramRun run;
        loadFromCommandLine(run, bytes);
        // Armed once the first page is shown: the viewer's own reads would meet it too.
        run.host.keyboard.checkpoint(
            [&] { run.host.files().faults().badSpot(c.spot, FileError::NotReady); });
        startPrint(run, "0", "39999", 'n')
            .idle(static_cast<int>(c.pagesBefore) * 55)
            .checkpoint([&] {
                EXPECT_EQ(run.text(12, 7, 60).rfind("  DISK NOT READY", 0), 0u) << c.spot;
                EXPECT_EQ(run.ctx().viewing.fileOp, ViewedFileOp::PrintRead);
                EXPECT_TRUE(run.host.printer.pending == firstPages(undisturbed, c.pagesBefore))
                    << c.spot;
            })
            .press(keycode::Esc)
            .checkpoint([&] { EXPECT_FALSE(run.ctx().viewing.viewedFile); });
        run.run();
        ASSERT_EQ(run.host.printer.jobs.size(), 1u) << c.spot;
        EXPECT_TRUE(run.host.printer.jobs[0] == firstPages(undisturbed, c.pagesBefore)) << c.spot;
    }
    {
        // Mended, the page is read again and the print goes on whole.
        ProgramRun run;
        loadFromCommandLine(run, bytes);
        run.host.keyboard.checkpoint(
            [&] { run.host.files().faults().badSpot(35'199, FileError::NotReady); });
        startPrint(run, "0", "39999", 'n')
            .idle(63 * 55)
            .checkpoint([&] { run.host.files().faults().clear(); })
            .press(keycode::Enter)
            .idle(5000);
        run.run();
        EXPECT_TRUE(run.host.printer.jobs == std::vector<std::string>{undisturbed});
    }
}

}  // namespace
}  // namespace zephyra
