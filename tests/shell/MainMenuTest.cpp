/*
 * Starts the program on the scripted platform and checks the main menu: the colours it takes from
 * the display mode and the first line of dirmainc.clr, the keys it answers and the way it ends. A
 * settings file has to be in place before run.run(), which also plays the queued keys and checks.
 * The result is nullopt when the script runs out while the menu waits and 0 when the user quits.
 * The parsers for the settings line and the command line are also called directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/ColourSettings.h"
#include "shell/MainMenu.h"
#include "support/Golden.h"
#include "support/ProgramRun.h"

namespace zephyra {
namespace {

using testing_support::expectGoldenScreen;
using testing_support::ProgramRun;

void writeSettings(ProgramRun& run, std::string_view content) {
    std::ofstream(run.host.currentDirectory() / "dirmainc.clr", std::ios::binary) << content;
}

TEST(MainMenu, ColourScreenAtStartUp) {
    ProgramRun run;
    run.host.clock.set("03-01-1990", "00:05:09");
    run.host.keyboard.checkpoint([&] { expectGoldenScreen(run.cells(), "main_menu_colour"); });
    EXPECT_EQ(run.run(), std::nullopt);

    EXPECT_EQ(run.text(2, 22, 31), "T O R V A N E  -  Z E P H Y R A");
    EXPECT_EQ(run.text(2, 66, 13), " 12:05:09 am ");
    EXPECT_EQ(run.text(4, 1, 6), "FILE =");
    EXPECT_EQ(run.text(9, 32, 26), "  F1 = View/Edit/Extract  ");
    EXPECT_EQ(run.text(14, 32, 26), "  F3 = Change Colors      ");
    EXPECT_EQ(run.text(16, 32, 26), " Esc = Quit               ");
    EXPECT_EQ(run.text(23, 1, 12), " MODE=ASCII ");
    EXPECT_EQ(run.attr(9, 40), 0x1E) << "windows yellow on blue";
    EXPECT_EQ(run.attr(6, 14), 0x09) << "grid frame light blue on black";
    EXPECT_EQ(run.attr(2, 22), 0x0E) << "texts yellow on black";
    EXPECT_EQ(run.attr(24, 1), 0x1E);
    EXPECT_EQ(run.ctx().screen.windowDepth(), 0) << "the menu is not on the window stack";
}

TEST(MainMenu, MonochromeAdapterIgnoresTheSettingsFile) {
    ProgramRun run;
    writeSettings(run, "  79  15   4\r\n");
    // Mode 7 wins over the file, whose three numbers would otherwise give a colour scheme; the F3
    // line is then gone, so Esc moves up from row 16 to row 14.
    run.host.equipment.mode = 7;
    run.host.clock.set("03-01-1990", "13:30:00");
    run.host.keyboard.checkpoint([&] { expectGoldenScreen(run.cells(), "main_menu_mono"); });
    run.run();
    EXPECT_FALSE(run.ctx().colours.colourDisplay);
    EXPECT_EQ(run.text(14, 32, 26), " Esc = Quit               ");
    EXPECT_EQ(run.attr(24, 1), 0x70);
    EXPECT_EQ(run.attr(9, 40), 0x70);
    EXPECT_EQ(run.ctx().screen.video().videoSegment, 0xB000);
}

TEST(MainMenu, SettingsFileGivesTheColours) {
    struct Case {
        const char* content;  // nullptr: no file at all
        bool colour;
        std::uint8_t help, window, frame, data;
    };
    // The fields are help attribute, text colour and outline colour. 79 15 4 gives help 0x4F and a
    // window of 15 on 4, also 0x4F. Out of range, 300 - 256 is 44, 18 becomes 2 and -1 becomes 15,
    // whose low three bits make the window background 7: 0x72.
    const Case cases[] = {
        {nullptr, true, 0x1E, 0x1E, 0x09, 0x0E},
        {"  30  14   9\r\nsecond line ignored", true, 0x1E, 0x1E, 0x09, 0x0E},
        {"MONO", false, 0x70, 0x70, 0x07, 0x07},
        {"MONOCHROME 1 2", false, 0x70, 0x70, 0x07, 0x07},
        {"mono", true, 0x1E, 0x1E, 0x09, 0x0E},  // not three numbers: the defaults
        {"\xef\xbb\xbfMONO", true, 0x1E, 0x1E, 0x09, 0x0E},
        {"\r\n  79  15   4", true, 0x1E, 0x1E, 0x09, 0x0E},
        {"  79  15   4", true, 79, 0x4F, 0x04, 0x0F},
        {"  30  14  14", true, 0x1E, 0x60, 0x0E, 0x0E},  // same colours: black window text
        {"  47", true, 0x1E, 0x1E, 0x09, 0x0E},          // missing fields: the defaults
        {" 300  18  -1", true, 44, 0x72, 0x0F, 0x02},    // out of range wraps round
        {"\x01\xff\x80zz\n", true, 0x1E, 0x1E, 0x09, 0x0E},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        if (c.content) writeSettings(run, c.content);
        run.run();
        const std::string label = c.content ? c.content : "(no file)";
        EXPECT_EQ(run.ctx().colours.colourDisplay, c.colour) << label;
        EXPECT_EQ(run.attr(24, 1), c.help) << label;
        EXPECT_EQ(run.attr(9, 40), c.window) << label;
        EXPECT_EQ(run.attr(6, 14), c.frame) << label;
        EXPECT_EQ(run.attr(2, 22), c.data) << label;
    }
}

TEST(MainMenu, UnreadableOrHugeSettingsFilesFallBackQuickly) {
    {
        ProgramRun run;
        std::filesystem::create_directory(run.host.currentDirectory() / "dirmainc.clr");
        run.run();
        EXPECT_EQ(run.attr(24, 1), 0x1E) << "a directory gives the defaults";
    }
    {
        ProgramRun run;
        // A first line far longer than anything read: only its first 12 columns count.
        std::ofstream out(run.host.currentDirectory() / "dirmainc.clr", std::ios::binary);
        // 31 is not the default 30, so the check below shows that the file was used and not given
        // up for its size.
        out << "  31  14   9";
        // 4 << 20 is 4 MiB of digits on the same line, right after column 12; reading on would
        // turn the 9 into a far longer number.
        out << std::string(4 << 20, '7');
        // Closed by hand, since the stream is still in scope when run.run() reads the file.
        out.close();
        run.run();
        EXPECT_EQ(run.attr(24, 1), 31);
    }
}

TEST(MainMenu, SettingsLineFields) {
    EXPECT_EQ(parseSettingsLine("  30  14   9"), (ColourSettings{false, 30, 14, 9}));
    EXPECT_EQ(parseSettingsLine("MONO"), (ColourSettings{true}));
    EXPECT_EQ(parseSettingsLine("30  14   9  "), (ColourSettings{false, 30, 14, 9}));
    // Each field is four columns and may have a sign, and blanks or a tab around the number; -9 is
    // kept as -9 + 16 = 7.
    EXPECT_EQ(parseSettingsLine("+30 14\t -9 "), (ColourSettings{false, 30, 14, 7}));
    // Thirteen zeros: three fields of 0000, while the last digit is beyond column 12 and has no
    // effect.
    EXPECT_EQ(parseSettingsLine("0000000000000"), (ColourSettings{false, 0, 0, 0}));
    // Anything but three numbers keeps the defaults.
    for (const std::string_view line : std::initializer_list<std::string_view>
         {"", "  30\r\n  14", "  30  14", "  3O  14   9", "3 0   14   9", "  30  -   9",
          "  30  14 9x ", "Mono  14   9", std::string_view("\0\0\0\0\0\0\0\0\0\0\0\0", 12)})
        EXPECT_EQ(parseSettingsLine(line), ColourSettings{}) << line;
}

TEST(MainMenu, QuitQuestionTakesOnlyYesAndNo) {
    ProgramRun run;
    VideoMemory menu;
    run.host.keyboard.checkpoint([&] { menu = run.cells(); })
        .press(keycode::Esc)
        .checkpoint([&] {
            EXPECT_EQ(run.text(12, 26, 32), " SURE YOU WISH TO QUIT (Y/N)?   ");
            EXPECT_EQ(run.attr(11, 25), 0x1E);
        })
        .press(keycode::Esc)
        .press(keycode::Enter)
        .pressScan(scan::Down)
        .checkpoint([&] { EXPECT_EQ(run.text(12, 26, 6), " SURE ") << "still asking"; })
        .press('n')
        .checkpoint([&] { EXPECT_EQ(run.cells(), menu) << "no restores the menu"; })
        .press(keycode::Esc)
        .press('Y');
    EXPECT_EQ(run.run(), 0);
    // An assert stops at the first wrong cell; an expectation could report each of the 2000.
    for (const Cell& cell : run.cells())
        ASSERT_EQ(cell, (Cell{' ', 0x07})) << "screen cleared";
}

TEST(MainMenu, HiddenF9SwitchesToMonochromeForTheRun) {
    ProgramRun run;
    writeSettings(run, "  30  14   9");
    run.host.keyboard.pressScan(scan::F9).checkpoint([&] {
        EXPECT_EQ(run.attr(24, 1), 0x70);
        EXPECT_EQ(run.attr(1, 1), 0x07);
        EXPECT_EQ(run.text(14, 32, 26), " Esc = Quit               ");
        EXPECT_EQ(run.text(16, 30, 2), "╚═") << "the menu is two rows shorter";
    });
    run.run();
    EXPECT_FALSE(run.ctx().colours.colourDisplay);
    // The file is read after the run has ended, so a write at the switch or on the way out would
    // be found.
    std::ifstream in(run.host.currentDirectory() / "dirmainc.clr");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "  30  14   9") << "the settings file is never written";
}

TEST(MainMenu, OtherKeysKeepTheMenuWaiting) {
    ProgramRun run;
    VideoMemory menu;
    // The keys cover letters, a blank, a tab and two extended keys; none may change a cell or end
    // the run, which still waits when the script is over.
    run.host.keyboard.checkpoint([&] { menu = run.cells(); })
        .type("aZ \t")
        .pressScan(scan::F10)
        .pressScan(scan::Home)
        .checkpoint([&] { EXPECT_EQ(run.cells(), menu); });
    EXPECT_EQ(run.run(), std::nullopt);
}

TEST(CommandLine, TailNeedsDriveColonAndBackslash) {
    struct Case {
        const char* tail;
        const char* name;
    };
    for (const Case& c : {Case{"", ""},
                          {"A:", ""},
                          {"C:\\", ""},
                          {"C:FILE.DAT", ""},
                          {"FILE.DAT", ""},
                          {"  c:\\data\\x.bin  ", "C:\\DATA\\X.BIN"},
                          {"D:\\A", "D:\\A"},
                          {"   ", ""},
                          {"c:\\\xe9t\xe9", "C:\\\xe9T\xe9"}}) {
        EXPECT_EQ(commandLineName(c.tail), c.name) << "'" << c.tail << "'";
    }
}

}  // namespace
}  // namespace zephyra
