// What the viewer gives the change journal: every byte it writes, before the file has it, viewing
// by viewing; and what it does when the journal cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "viewer/ViewerFixture.h"

namespace zephyra {

inline void PrintTo(const ByteChange& change, std::ostream* out) {
    const auto byte = [](std::optional<std::uint8_t> b) {
        return b ? std::to_string(int{*b}) : std::string("none");
    };
    *out << "{offset " << change.offset << ", " << byte(change.before) << " -> "
         << byte(change.after) << "}";
}

namespace {

using namespace testing_support;
namespace fs = std::filesystem;
using scripted::fileContents;

// Loads C:\DATA.BIN and switches edit mode on, answering the backup question with N.
fs::path editFile(ProgramRun& run, std::string_view content) {
    const fs::path path = loadFromCommandLine(run, content);
    run.host.keyboard.pressScan(scan::F1).press('n');
    return path;
}

// End and Y, then the same file again from the main menu, whose load prompt offers its name.
void viewAgain(scripted::ScriptedKeyboard& keys) {
    keys.pressScan(scan::End)
        .press('y')
        .pressScan(scan::F1)
        .press(keycode::Enter)
        .press(keycode::Enter);
}

std::vector<ByteChange> changes(const scripted::RecordingJournal& journal) {
    std::vector<ByteChange> out;
    for (const scripted::RecordingJournal::Entry& entry : journal.entries)
        out.push_back(entry.change);
    return out;
}

constexpr std::nullopt_t appended = std::nullopt;

// Every way a byte is written: typed, F6, F7, HEX digits, on the end cell. At each record the
// file still holds what the journal says it held there.
TEST(ChangeJournal, EveryWriteIsRecordedBeforeTheFileHasIt) {
    const Key right = Key::extended(scan::Right);
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::vector<ByteChange> expected;
    };
    const Case cases[] = {
        {"typed", {Key::character('Z')}, {{0, 'a', 'Z'}}},
        {"F6", {Key::extended(scan::F6)}, {{0, 'a', 0}}},
        {"F7 takes the typed byte back",
         {Key::character('Z'), Key::extended(scan::F7)},
         {{0, 'a', 'Z'}, {0, 'Z', 'a'}}},
        {"HEX digits",
         {Key::extended(scan::F8), Key::character('4'), Key::character('f')},
         {{0, 'a', 0x4F}}},
        {"on the end cell", {right, right, right, Key::character('Z')}, {{3, appended, 'Z'}}},
        {"F7 on an appended byte",
         {right, right, right, Key::character('Z'), Key::extended(scan::F7)},
         {{3, appended, 'Z'}, {3, 'Z', ' '}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run;
        const fs::path path = editFile(run, "abc");
        for (const Key key : c.keys)
            run.host.keyboard.press(key);
        run.host.journal.onRecord = [&](const ByteChange& change) {
            const std::string file = fileContents(path);
            if (change.before)
                EXPECT_EQ(file.at(change.offset), static_cast<char>(*change.before));
            else
                EXPECT_EQ(file.size(), change.offset);
        };
        run.run();
        EXPECT_EQ(changes(run.host.journal), c.expected);
        for (const scripted::RecordingJournal::Entry& entry : run.host.journal.entries) {
            EXPECT_EQ(entry.viewing, 1);
            EXPECT_EQ(entry.dosName, "C:\\DATA.BIN");
        }
    }
}

// Each viewing is one for the journal, which is flushed when the viewing ends; one that writes
// nothing records nothing.
TEST(ChangeJournal, ChangesBelongToTheirViewing) {
    ProgramRun run;
    editFile(run, "abc");
    scripted::ScriptedKeyboard& keys = run.host.keyboard;
    keys.press('Z').pressScan(scan::End).press('y').checkpoint([&] {
        EXPECT_EQ(run.host.journal.viewingsEnded, 1);
        EXPECT_GE(run.host.journal.flushes, 1);
    });
    // A viewing that only looks, then one that writes.
    keys.pressScan(scan::F1).press(keycode::Enter).press(keycode::Enter).pressScan(scan::PgDn);
    viewAgain(keys);
    keys.pressScan(scan::F1).press('n').pressScan(scan::Right).press('Y');
    run.run();
    const auto& entries = run.host.journal.entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].viewing, 1);
    EXPECT_EQ(entries[0].change, (ByteChange{0, 'a', 'Z'}));
    EXPECT_EQ(entries[1].viewing, 3);
    EXPECT_EQ(entries[1].change, (ByteChange{1, 'b', 'Y'}));
    EXPECT_EQ(run.host.journal.viewingsBegun, 3);
}

// A journal that cannot be written is said once, in a window that only Enter closes; the byte is
// written all the same and the edit goes on, without the journal until the next viewing.
TEST(ChangeJournal, AJournalThatCannotBeWrittenIsSaidOnce) {
    ProgramRun run;
    const fs::path path = editFile(run, "abc");
    run.host.keyboard
        .checkpoint([&] {
            run.host.speaker.tones.clear();
            run.host.journal.failNextRecord("THE DISK OF THE JOURNAL IS FULL");
        })
        .press('Z')
        .checkpoint([&] {
            EXPECT_EQ(run.text(11, 7, 65),
                      "  CHANGE JOURNAL CANNOT BE WRITTEN - THE EDIT GOES ON WITHOUT IT ");
            EXPECT_EQ(
                run.text(12, 7, 65),
                std::string(17, ' ') + "THE DISK OF THE JOURNAL IS FULL" + std::string(17, ' '));
            EXPECT_EQ(run.text(13, 29, 21), "PRESS ◄─┘ TO CONTINUE");
            EXPECT_EQ(run.attr(11, 7), run.ctx().colours.windowAttr());
            EXPECT_EQ(run.host.speaker.tones, (std::vector<scripted::Tone>{refusalTone}));
            EXPECT_EQ(fileContents(path), "abc") << "the notice comes before the write";
        })
        .press(keycode::Esc)
        .press('x')
        .checkpoint([&] { EXPECT_EQ(run.ctx().screen.windowDepth(), 1) << "only Enter"; })
        .press(keycode::Enter)
        .checkpoint([&] {
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
            EXPECT_EQ(fileContents(path), "Zbc");
            EXPECT_EQ(cellValue(run, 1), "090");
        })
        .pressScan(scan::Right)
        .press('Y')
        .checkpoint([&] {
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0) << "said once";
            EXPECT_EQ(fileContents(path), "ZYc");
            EXPECT_TRUE(run.host.journal.entries.empty());
        });
    viewAgain(run.host.keyboard);
    run.host.keyboard.pressScan(scan::F1).press('n').press('A');
    run.run();
    ASSERT_EQ(run.host.journal.entries.size(), 1u);
    EXPECT_EQ(run.host.journal.entries[0].change, (ByteChange{0, 'Z', 'A'}));
    EXPECT_EQ(run.host.journal.entries[0].viewing, 2);
}

}  // namespace
}  // namespace zephyra
