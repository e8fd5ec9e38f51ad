// Random edits over several viewings of one file, each a whole run of the program with its journal
// on the disk, then given back viewing by viewing through the revert of the command line: after
// each revert the file is, byte for byte, what it was before the viewing given back. A failing
// sequence prints its seed; ZEPHYRA_JOURNAL_SEED=<seed> replays it alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/disk/JournalRevert.h"
#include "platform/host/JournalCommands.h"
#include "viewer/ViewerFixture.h"

namespace zephyra {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;
using scripted::fileContents;

constexpr unsigned sequences = 150;
constexpr int keysPerViewing = 40;

// One viewing of D:\DATA.BIN in a run of its own: edit mode on, a byte typed on the first cell so
// that the viewing writes, then keys that move, page, switch the mode and write bytes in every
// way there is, then End, Y and the program's end.
void viewAndEdit(const fs::path& dir, const fs::path& journals, std::mt19937& random) {
    const auto pick = [&](int below) {
        return std::uniform_int_distribution<int>(0, below - 1)(random);
    };
    ProgramRun run;
    run.host.mount('D', dir);
    run.host.keepJournalIn(journals);
    run.host.setCommandTail("D:\\DATA.BIN");
    scripted::ScriptedKeyboard& keys = run.host.keyboard;
    keys.press(keycode::Enter).pressScan(scan::F1).press('n');
    keys.press(static_cast<std::uint8_t>('A' + pick(26)));
    bool hex = false;
    const char digits[] = "0123456789abcdef";
    const std::uint8_t moves[] = {scan::Left, scan::Right, scan::Right, scan::Up,
                                  scan::Down, scan::PgDn,  scan::PgUp};
    for (int k = 0; k < keysPerViewing; ++k) {
        const int choice = pick(20);
        if (choice < 8) {
            keys.pressScan(moves[pick(7)]);
        } else if (choice < 9) {
            keys.pressScan(scan::F8);
            hex = !hex;
        } else if (choice < 11) {
            keys.pressScan(pick(2) == 0 ? scan::F6 : scan::F7);
        } else if (hex) {
            keys.press(static_cast<std::uint8_t>(digits[pick(16)]))
                .press(static_cast<std::uint8_t>(digits[pick(16)]));
        } else {
            keys.press(static_cast<std::uint8_t>(1 + pick(255)));
        }
    }
    keys.pressScan(scan::End).press('y').press(keycode::Esc).press('y');
    EXPECT_EQ(run.run(), 0);
}

CommandOutcome revert(const fs::path& file, const fs::path& journals, std::uint32_t from) {
    const std::string number = std::to_string(from);
    const std::vector<std::string_view> arguments = {"--revert", file.c_str(), "--to", number};
    return revertFromJournal(parseCommandLine(arguments), journals, [] { return 1'800'000'000; });
}

void runSequence(unsigned seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    scripted::TempDir temp;
    const fs::path dir = temp.path() / "files", journals = temp.path() / "state" / "zephyra";
    fs::create_directory(dir);
    const fs::path file = dir / "DATA.BIN";
    std::string bytes(random() % 200, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random());
    std::ofstream(file, std::ios::binary) << bytes;

    std::vector<std::string> states = {bytes};
    const auto viewings = static_cast<std::uint32_t>(2 + random() % 3);
    for (std::uint32_t v = 0; v < viewings; ++v) {
        viewAndEdit(dir, journals, random);
        states.push_back(fileContents(file));
    }
    const FileJournal journal = readFileJournal(journals, file);
    ASSERT_EQ(journal.viewings.size(), viewings);
    for (std::uint32_t v = 0; v < viewings; ++v)
        EXPECT_EQ(journal.viewings[v].record.serial, v + 1);

    for (std::uint32_t from = viewings; from >= 1; --from) {
        const CommandOutcome outcome = revert(file, journals, from);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        ASSERT_EQ(fileContents(file), states[from - 1])
            << "after giving back viewings from " << from;
    }
    // The last revert, itself a viewing, gives back what it undid.
    const CommandOutcome redo = revertFromJournal(
        parseCommandLine(std::vector<std::string_view>{"--revert", file.c_str()}), journals);
    ASSERT_EQ(redo.status, 0) << redo.err;
    EXPECT_EQ(fileContents(file), states[1]);
}

TEST(JournalModel, EditsOverSeveralViewingsAreGivenBackOneByOne) {
    unsigned first = 1, count = sequences;
    if (const char* replay = std::getenv("ZEPHYRA_JOURNAL_SEED")) {
        first = static_cast<unsigned>(std::strtoul(replay, nullptr, 10));
        count = 1;
    }
    for (unsigned seed = first; seed < first + count; ++seed) {
        runSequence(seed);
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "failing seed " << seed << " (replay: ZEPHYRA_JOURNAL_SEED=" << seed
                          << ")";
            return;
        }
    }
}

}  // namespace
}  // namespace zephyra
