// The journal's command-line actions: --journal lists the viewings that changed a file, --revert
// gives them back, checking every byte before it writes any, and is journalled itself.
#include "platform/host/JournalCommands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/disk/JournalFormat.h"
#include "platform/scripted/ScriptedPlatform.h"

namespace zephyra {
namespace {

namespace fs = std::filesystem;
using scripted::fileContents;

// Keeps the permission bits with set-user-ID, set-group-ID and sticky (07777) and masks off the
// file type, so the result compares directly with a mode such as 0444.
unsigned modeOf(const fs::path& path) {
    // Zeroed because the result of stat is ignored: should the call fail, the test compares mode 0
    // and fails instead of reading stack garbage.
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Runs the program's own parser, so the tests reach the commands through real options. The views
// own no text; the strings behind them must outlive the call.
CommandLine parsed(std::vector<std::string_view> arguments) {
    return parseCommandLine(arguments);
}

// Viewings of data.bin made as the viewer makes them: each byte given to the journal, then
// written to the file.
class JournalCommandsTest : public ::testing::Test {
  protected:
    JournalCommandsTest() {
        // The listing shows local times; the tests read them in one zone.
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // The directory has to exist before DATA.BIN is written in it. The stream is a temporary,
        // so the file is closed with its six bytes in place before anything else opens it.
        fs::create_directory(drive);
        std::ofstream(file) << "abcdef";
        DriveMap drives;
        // 'C' - 'A' is 2: roots is indexed by drive letter counted from A, and this entry makes
        // C:\DATA.BIN lead to the host's drive/DATA.BIN.
        drives.roots['C' - 'A'] = drive;
        files = std::make_unique<HostFileSystem>(std::move(drives));
        // The journal works on *files, so files must be made first. The lambda reads seconds
        // through this at each call, so raising seconds moves the journal's clock too.
        journal = std::make_unique<HostChangeJournal>(*files, directory, JournalLimits{},
                                                      [this] { return seconds; });
    }

    // One viewing: each (offset, byte) is written over the byte there, or appended at the end.
    std::string view(const std::vector<std::pair<std::uint64_t, char>>& writes) {
        journal->beginViewing();
        // The handle is opened for reading and allowWriting then lets the same handle write, so
        // the journal records and the writes below share one handle.
        const FileResult<FileHandle> opened = files->open("C:\\DATA.BIN", OpenMode::Read);
        EXPECT_TRUE(opened.ok());
        EXPECT_EQ(files->allowWriting(opened.value), FileError::None);
        for (const auto& [offset, byte] : writes) {
            // Read afresh for each write, because an earlier write of the same viewing may have
            // changed the byte or the length. After {0,'A'}, a write of {0,'a'} has 'A' as its old
            // byte, not the original 'a'.
            const std::string now = fileContents(file);
            // No old byte means an append: with six bytes in the file, offset 6 gives nullopt, and
            // a revert later cuts that byte off instead of restoring it.
            const std::optional<std::uint8_t> before =
                offset < now.size() ? std::optional<std::uint8_t>(now[offset]) : std::nullopt;
            // The record comes before the write, so the old value is with the journal before the
            // file loses it.
            EXPECT_EQ(journal
                          ->record(opened.value, "C:\\DATA.BIN",
                                   {offset, before, static_cast<std::uint8_t>(byte)})
                          .status,
                      JournalResult::Status::Recorded);
            const std::uint8_t value = static_cast<std::uint8_t>(byte);
            files->seek(opened.value, offset);
            files->write(opened.value, std::span(&value, 1));
        }
        journal->flush();
        files->close(opened.value);
        journal->endViewing();
        // A minute per viewing gives each its own time in the listing. revert() leaves the clock
        // alone, so a revert carries the time at which the next viewing would begin.
        seconds += 60;
        return fileContents(file);
    }

    CommandOutcome revert(std::vector<std::string_view> options = {}) {
        // c_str() points into the fixture's own member, so the view stays valid through parsing.
        // Extra options go after the file name, as in --revert DATA.BIN --to 1.
        std::vector<std::string_view> arguments = {"--revert", file.c_str()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const CommandLine line = parsed(arguments);
        EXPECT_EQ(line.action, CommandLine::Action::Revert) << line.error;
        // Takes the journal's directory, not the fixture's journal object, so it depends on what
        // the viewings left on disk. The clock is shared with the fixture.
        return revertFromJournal(line, directory, [this] { return seconds; });
    }

    CommandOutcome list() {
        const std::string name = file.string();
        return listJournal(parsed({"--journal", name}), directory);
    }

    fs::path journalFile() {
        // Returns the first entry met. Directory order is unspecified, so this is the right
        // journal only while a test journals a single file.
        for (const fs::directory_entry& entry : fs::directory_iterator(directory))
            return entry.path();
        return {};
    }

    // Members are initialised in this order: drive, file and directory are built from temp, and
    // journal is destroyed before the files object it refers to. Reordering them breaks one or the
    // other.
    scripted::TempDir temp;
    fs::path drive = temp.path() / "drive";
    fs::path file = drive / "DATA.BIN";
    fs::path directory = temp.path() / "state" / "zephyra";
    std::unique_ptr<HostFileSystem> files;
    std::unique_ptr<HostChangeJournal> journal;
    // Read as seconds since the epoch, this is 2023-11-14 22:13:20 UTC, the first time in the
    // expected listing.
    std::int64_t seconds = 1'700'000'000;
};

TEST_F(JournalCommandsTest, ListsTheViewingsThatChangedTheFile) {
    // The listing counts offsets, not writes. Offsets 0 and 1 make 2 changed, although 0 ends as
    // the 'a' it began with; offsets 6 and 7 make 2 appended, although 6 is written twice.
    view({{0, 'A'}, {1, 'B'}, {0, 'a'}, {6, '!'}, {7, '?'}, {6, '.'}});
    // A viewing that writes nothing gets neither a line nor a number, but the clock still moves a
    // minute: viewing 2 begins at 22:15:20, not 22:14:20.
    view({});
    view({{2, 'C'}});
    // Without --to the latest viewing is given back. The revert becomes viewing 3, and its line
    // names the viewing it undid where the others show the DOS path.
    EXPECT_EQ(revert().status, 0);
    const CommandOutcome listed = list();
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out, "Viewings that changed " + file.string() + ", from its journal " +
                              journalFile().string() +
                              ":\n"
                              "viewing  began                ended                 changed  "
                              "appended\n"
                              "      1  2023-11-14 22:13:20  2023-11-14 22:13:20         2  "
                              "       2  C:\\DATA.BIN\n"
                              "      2  2023-11-14 22:15:20  2023-11-14 22:15:20         1  "
                              "       0  C:\\DATA.BIN\n"
                              "      3  2023-11-14 22:16:20  2023-11-14 22:16:20         1  "
                              "       0  revert of 2\n");

    // A file that exists but has no journal is an ordinary answer with status 0; a missing file or
    // a directory, further down, is an error with status 2.
    const fs::path other = drive / "OTHER.BIN";
    std::ofstream(other) << "x";
    const CommandOutcome none = listJournal(parsed({"--journal", other.c_str()}), directory);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "No viewing that changed " + other.string() + " is journalled (in " +
                            directory.string() + ").\n");
    const CommandOutcome missing =
        listJournal(parsed({"--journal", (drive / "NONE.BIN").c_str()}), directory);
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "zephyra: " + (drive / "NONE.BIN").string() + ": no such file\n");
    EXPECT_EQ(listJournal(parsed({"--journal", drive.c_str()}), directory).status, 2)
        << "a directory";
}

// Each revert gives the file back as it was before the viewings, byte for byte, and is a viewing
// of its own that can be given back in turn.
TEST_F(JournalCommandsTest, RevertGivesBackViewingsAndIsJournalled) {
    const std::string before = fileContents(file);
    // The file goes from abcdef to XbcdefYZ here, and to XQcdefYzw after the second viewing.
    const std::string first = view({{0, 'X'}, {6, 'Y'}, {7, 'Z'}});
    const std::string second = view({{7, 'z'}, {8, 'w'}, {1, 'Q'}});

    // Viewing 2 wrote over offsets 7 and 1 and appended offset 8, hence 2 bytes written back and 1
    // cut off.
    const CommandOutcome last = revert();
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(fileContents(file), first);
    EXPECT_EQ(last.out, "Gave back viewing 2 of " + file.string() +
                            ": 2 bytes written back, 1 byte cut off the end.\n"
                            "The revert is viewing 3 of the journal: 'zephyra --revert " +
                            file.string() + "' gives it back.\n");
    EXPECT_EQ(revert().status, 0);
    EXPECT_EQ(fileContents(file), second) << "the revert given back";
    // The reverts so far are viewings 3 and 4, so --to 1 undoes 4, 3, 2 and 1, newest first, and
    // is itself journalled as viewing 5.
    EXPECT_EQ(revert({"--to", "1"}).status, 0);
    EXPECT_EQ(fileContents(file), before);
    // Viewing 5 turned XQcdefYzw into abcdef. Giving it back restores offsets 0 and 1 and puts 6,
    // 7 and 8 on the end again; these count as written back too, which makes 5.
    const CommandOutcome again = revert({"--to", "5"});
    EXPECT_EQ(again.out, "Gave back viewing 5 of " + file.string() +
                             ": 5 bytes written back, 0 bytes cut off the end.\n"
                             "The revert is viewing 6 of the journal: 'zephyra --revert " +
                             file.string() + "' gives it back.\n");
    EXPECT_EQ(fileContents(file), second);

    const CommandOutcome unjournalled = revert({"--to", "1", "--no-journal"});
    EXPECT_EQ(unjournalled.status, 0);
    EXPECT_EQ(fileContents(file), before);
    EXPECT_EQ(unjournalled.out.find("The revert is viewing"), std::string::npos);
    // The line break and padding tie the match to the viewing column, so a digit elsewhere in the
    // listing can't satisfy it. Viewing 6 is there, but the --no-journal revert added no viewing
    // 7.
    EXPECT_NE(list().out.find("\n      6  "), std::string::npos);
    EXPECT_EQ(list().out.find("\n      7  "), std::string::npos);
}

// A byte changed since the viewing refuses the whole revert: nothing is written, the journal
// stays as it was, and the message names the offset; --force writes the bytes back all the same.
TEST_F(JournalCommandsTest, RevertOfAChangedFileIsRefused) {
    const std::string before = fileContents(file);
    // Leaves XbcYef+, 7 bytes long; each case below departs from that in one way.
    view({{0, 'X'}, {3, 'Y'}, {6, '+'}});
    struct Case {
        const char* name;
        std::string changed;
        std::string message;
    };
    const Case cases[] = {
        {"a byte written over", "XbcQef+",
         "offset 3 (0x3) holds 0x51 where the viewing wrote 0x59"},
        {"the end moved on", "XbcYef+more",
         "it is 11 bytes long, where the viewing left it 7 bytes long"},
        {"the appended byte changed", "XbcYef-",
         "offset 6 (0x6) holds 0x2D where the viewing wrote 0x2B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening the stream truncates the file, so each case starts from its own contents and not
        // from those of the case before.
        std::ofstream(file, std::ios::binary) << c.changed;
        // Compared again after the refusal: a refused revert must not even add an empty viewing to
        // the journal.
        const std::string journalBefore = fileContents(journalFile());
        const CommandOutcome refused = revert();
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, "zephyra: " + file.string() +
                                   " has changed since viewing 1: " + c.message +
                                   "; nothing was changed (--force writes the bytes back all the "
                                   "same)\n");
        EXPECT_EQ(fileContents(file), c.changed);
        EXPECT_EQ(fileContents(journalFile()), journalBefore);
    }
    // Q stands at offset 3 where the viewing wrote Y. The forced revert puts back the journalled
    // d, and journals the Q it really overwrote, so the next revert returns to Q and not to Y.
    std::ofstream(file, std::ios::binary) << "XbcQef+";
    EXPECT_EQ(revert({"--force"}).status, 0);
    EXPECT_EQ(fileContents(file), before);
    EXPECT_EQ(revert().status, 0) << "the forced revert is journalled too";
    EXPECT_EQ(fileContents(file), "XbcQef+");
}

// The revert clears a read-only attribute for itself and gives it back, as a viewing does.
TEST_F(JournalCommandsTest, ReadOnlyFileIsClearedForTheRevertAndGivenBack) {
    // The mode is changed after the viewing, so it is the revert that meets the read-only file.
    view({{0, 'X'}});
    ::chmod(file.c_str(), 0444);
    const CommandOutcome outcome = revert();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(fileContents(file), "abcdef");
    EXPECT_EQ(modeOf(file), 0444u);
    EXPECT_NE(
        outcome.out.find("Its read-only attribute was cleared for the revert and given back."),
        std::string::npos);
}

TEST_F(JournalCommandsTest, RevertRefusesWhatItCannotGiveBack) {
    const CommandOutcome nothing = revert();
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.err, "zephyra: no viewing that changed " + file.string() +
                               " is journalled; nothing was changed\n");
    view({{0, 'X'}});
    view({{0, 'Y'}});
    // With --to 7 the message gives the range that does exist. Status 1 marks a revert that is
    // refused; status 2, at the end, marks a file that can't be found.
    const CommandOutcome unknown = revert({"--to", "7"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "zephyra: " + file.string() +
                               " has no journalled viewing 7 (its viewings are 1 to 2); nothing "
                               "was changed\n");
    // An emptied file has no offset 0 to write back to. --force overrides the comparison of
    // contents but not this limit, so the revert is still refused.
    std::ofstream(file, std::ios::binary) << "";
    const CommandOutcome shorter = revert({"--force"});
    EXPECT_EQ(shorter.status, 1);
    EXPECT_EQ(shorter.err, "zephyra: " + file.string() +
                               " is 0 bytes long, too short for offset 0 that viewing 2 changed, "
                               "and no byte is written back past its end; nothing was changed\n");
    const std::string missing = (drive / "NONE.BIN").string();
    const CommandOutcome bad = revertFromJournal(parsed({"--revert", missing}), directory);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "zephyra: " + missing + ": no such file\n");
}

// A journal cut by a crash at any byte of its last record still lists and gives back the earlier
// viewings, and never reads the torn record as a change.
TEST_F(JournalCommandsTest, TornTailLeavesTheEarlierViewingsWhole) {
    const std::string original = fileContents(file);
    // The file goes from abcdef to XbcdefY, then to XQRdefY.
    const std::string afterFirst = view({{0, 'X'}, {6, 'Y'}});
    const std::string afterSecond = view({{1, 'Q'}, {2, 'R'}});
    const std::uintmax_t before = fs::file_size(journalFile());
    // The third viewing's record and change, whose byte never reached the file.
    view({{3, 'S'}});
    std::ofstream(file, std::ios::binary) << afterSecond;
    const std::string whole = fileContents(journalFile());
    // The last change record takes up the final 32 bytes. A change to the record's size in the
    // journal format has to be carried over to this number.
    const std::size_t lastRecord = whole.size() - 32;
    // Viewing 3 wrote its own record before the change, so the last record must start beyond the
    // end of the first two viewings.
    ASSERT_GT(lastRecord, before);
    // Starts with the change record missing entirely and ends one byte short of whole, 32 cuts in
    // all. Viewing 3's own record stays intact, yet without a change it is not listed.
    for (std::size_t cut = lastRecord; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        // Journal and file are both set anew on each pass, because the reverts of the pass before
        // added to one and changed the other.
        std::ofstream(journalFile(), std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << afterSecond;
        const CommandOutcome listed = list();
        EXPECT_NE(listed.out.find("\n      2  "), std::string::npos);
        EXPECT_EQ(listed.out.find("\n      3  "), std::string::npos) << "no change of viewing 3";
        const CommandOutcome reverted = revert();
        EXPECT_EQ(reverted.status, 0) << reverted.err;
        EXPECT_NE(reverted.out.find("viewing 2 of"), std::string::npos);
        EXPECT_EQ(fileContents(file), afterFirst);
        // This has to undo the revert just made as well as viewings 2 and 1. It succeeds only if
        // that revert's records can be read back despite the torn tail that was there.
        EXPECT_EQ(revert({"--to", "1", "--no-journal"}).status, 0);
        EXPECT_EQ(fileContents(file), original);
        // Stops at the first bad cut, so one fault isn't reported again for the cuts after it.
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(JournalCommandLine, TakesTheJournalOptions) {
    const CommandLine listing = parsed({"--journal", "data.bin"});
    EXPECT_EQ(listing.action, CommandLine::Action::ListJournal);
    EXPECT_EQ(listing.journalFile, "data.bin");
    const CommandLine revert = parsed({"--revert=a.bin", "--to", "12", "--force", "--no-journal"});
    EXPECT_EQ(revert.action, CommandLine::Action::Revert);
    EXPECT_EQ(revert.journalFile, "a.bin");
    EXPECT_EQ(revert.revertFrom, 12u);
    EXPECT_TRUE(revert.force && revert.noJournal);
    // The limit is a number of viewings, then optionally a comma and a size: 7,2M is 7 viewings
    // and 2 << 20 bytes.
    const CommandLine run = parsed({"--no-journal", "--journal-limit", "7,2M", "x.bin"});
    EXPECT_EQ(run.action, CommandLine::Action::Run);
    EXPECT_TRUE(run.noJournal);
    EXPECT_EQ(run.journalLimits.viewings, 7u);
    EXPECT_EQ(run.journalLimits.bytes, 2u << 20);
    const CommandLine defaults = parsed({});
    EXPECT_EQ(defaults.journalLimits.viewings, 100u);
    EXPECT_EQ(defaults.journalLimits.bytes, 16u << 20);
    // With no size given, the default of 16 << 20 bytes stands. A size without a suffix, as in the
    // next check, is plain bytes.
    EXPECT_EQ(parsed({"--journal-limit=3"}).journalLimits.bytes, 16u << 20);
    EXPECT_EQ(parsed({"--journal-limit=3,1000"}).journalLimits.bytes, 1000u);
    EXPECT_EQ(parsed({"--journal-limit=3,64k"}).journalLimits.bytes, 64u << 10);
    EXPECT_EQ(parsed({"--journal-limit=3,1G"}).journalLimits.bytes, 1u << 30);
    // --to without --revert is refused in the list below, but --help wins over that error.
    EXPECT_EQ(parsed({"--help", "--to", "3"}).action, CommandLine::Action::Help);

    // Some of these sit on a boundary: 4294967296 is 2^32, one more than 32 bits hold, and 2G is
    // refused where 1G was accepted above. Others use an option without the action it belongs to,
    // such as --to or --force alone.
    const std::vector<std::vector<std::string_view>> bad = {
        {"--journal"},
        {"--journal="},
        {"--revert"},
        {"--journal", "a", "--revert", "b"},
        {"--journal", "a", "b"},
        {"--revert", "a", "--to"},
        {"--revert", "a", "--to", "0"},
        {"--revert", "a", "--to", "x"},
        {"--revert", "a", "--to", "4294967296"},
        {"--to", "3"},
        {"--force", "x.bin"},
        {"--journal", "a", "--force"},
        {"--journal-limit", "0"},
        {"--journal-limit", "3,"},
        {"--journal-limit", "3,0"},
        {"--journal-limit", "3,2G"},
        {"--journal-limit", "1000001"},
        {"--journal-limit", "3,5X"},
        {"--journal-limit", ",5"},
        {"--no-journal=1"},
    };
    for (const auto& arguments : bad) {
        const CommandLine line = parsed(arguments);
        EXPECT_EQ(line.action, CommandLine::Action::Refuse) << arguments.front();
        EXPECT_TRUE(line.error.starts_with("zephyra: ")) << line.error;
    }
}

}  // namespace
}  // namespace zephyra
