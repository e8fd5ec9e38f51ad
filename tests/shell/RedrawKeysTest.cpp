#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "viewer/NumberFormats.h"
#include "viewer/ViewerFixture.h"

namespace zephyra {
namespace {

using namespace testing_support;

constexpr std::uint8_t ctrlL = 0x0C;
constexpr std::uint8_t ctrlZ = 0x1A;

bool shows(ProgramRun& run, const std::string& text) {
    return run.dump().find(text) != std::string::npos;
}

// Ctrl-L draws the screen afresh and Ctrl-Z suspends the program where neither is a byte to write
// nor a character to check: the main menu, the viewer with edit mode off and the Y/N questions,
// which stay as they were. Everywhere else both are keys as before: a typed byte in edit mode, a
// character in the find field, ignored in a name, path or number field, and any key at a "press
// any key" wait.
TEST(RedrawKeys, CtrlLRedrawsAndCtrlZSuspendsOnlyWhereTheyAreNoKey) {
    struct Case {
        const char* place;
        const char* shown;  // a text of the place
        std::function<void(ProgramRun&)> reach;
        bool acts;
        // What the key did as a key, where it is one.
        std::function<void(ProgramRun&, std::uint8_t)> check;
    };
    const auto viewing = [](ProgramRun& run) { loadFromCommandLine(run, "ZEPHYRA"); };
    const Case cases[] = {
        {"main menu", "F1 = View/Edit/Extract", [](ProgramRun&) {}, true, nullptr},
        {"quit question", "SURE YOU WISH TO QUIT",
         [](ProgramRun& run) { run.host.keyboard.press(keycode::Esc); }, true, nullptr},
        {"viewer", "FILE = C:\\DATA.BIN", viewing, true, nullptr},
        {"viewer's leave question", "SURE YOU WISH TO QUIT",
         [&](ProgramRun& run) {
             viewing(run);
             run.host.keyboard.pressScan(scan::End);
         },
         true, nullptr},
        {"edit mode", "WARNING - EDIT IS ON",
         [&](ProgramRun& run) {
             viewing(run);
             run.host.keyboard.pressScan(scan::F1).press('n');
         },
         false,
         [](ProgramRun& run, std::uint8_t key) {
             EXPECT_EQ(cellValue(run, 1), decimalValueText(key)) << "written as a byte";
         }},
        {"path prompt", "ENTER PATH & NAME",
         [](ProgramRun& run) { run.host.keyboard.pressScan(scan::F1); }, false, nullptr},
        {"name of a new file", "ENTER NAME OF FILE TO CREATE",
         [](ProgramRun& run) { run.host.keyboard.pressScan(scan::F2); }, false, nullptr},
        {"start position", "ENTER STARTING BYTE POSITION",
         [](ProgramRun& run) {
             run.host.writeFile('C', "DATA.BIN", "ZEPHYRA");
             run.host.setCommandTail("C:\\DATA.BIN");
         },
         false, nullptr},
        {"find field", "ENTER STRING TO FIND",
         [&](ProgramRun& run) {
             viewing(run);
             run.host.keyboard.pressScan(scan::F4);
         },
         false,
         [](ProgramRun& run, std::uint8_t key) {
             run.host.keyboard.pressScan(scan::F1).checkpoint([&run, key] {
                 EXPECT_EQ(run.ctx().find.searchBytes, std::string(1, static_cast<char>(key)))
                     << "searched for";
             });
         }},
        {"press any key", "STRING NOT FOUND",
         [&](ProgramRun& run) {
             viewing(run);
             run.host.keyboard.pressScan(scan::F4).type("Q").pressScan(scan::F1);
         },
         false,
         [](ProgramRun& run, std::uint8_t) {
             EXPECT_FALSE(shows(run, "STRING NOT FOUND")) << "the key closed the message";
         }},
    };
    for (const Case& c : cases) {
        for (const std::uint8_t key : {ctrlL, ctrlZ}) {
            SCOPED_TRACE(std::string(c.place) + (key == ctrlL ? ", Ctrl-L" : ", Ctrl-Z"));
            ProgramRun run;
            c.reach(run);
            VideoMemory before;
            run.host.keyboard
                .checkpoint([&] {
                    ASSERT_TRUE(shows(run, c.shown));
                    before = run.cells();
                })
                .press(key)
                .checkpoint([&] {
                    const scripted::VirtualDisplay& display = run.host.display;
                    EXPECT_EQ(display.redraws, c.acts && key == ctrlL ? 1 : 0);
                    EXPECT_EQ(display.suspends, c.acts && key == ctrlZ ? 1 : 0);
                    if (c.acts) {
                        EXPECT_EQ(run.cells(), before) << "the screen stays as it was";
                    }
                    if (c.check) c.check(run, key);
                });
            run.runWholeScript();
        }
    }
}

}  // namespace
}  // namespace zephyra
