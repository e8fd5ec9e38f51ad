// The change journal on the host: where it is kept and how it is made, what its records hold,
// how it keeps to its limits, and that it never writes through a link or into a directory that
// is not the user's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/disk/HostChangeJournal.h"
#include "platform/disk/JournalFormat.h"
#include "platform/scripted/ScriptedPlatform.h"

namespace zephyra {
namespace {

namespace fs = std::filesystem;
using journal::Contents;
using scripted::fileContents;

// lstat looks at the entry itself, so a link would show its own mode. st starts zeroed, so a
// missing path gives 0, and the mask drops the file type.
unsigned modeOf(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Maps a temporary directory as C with one six-byte file, DATA.BIN, and runs journals against it.
// The journal's directory is only named here, not made, since making it belongs to what is tested.
class HostChangeJournalTest : public ::testing::Test {
  protected:
    HostChangeJournalTest() {
        fs::create_directory(drive);
        std::ofstream(drive / "DATA.BIN") << "abcdef";
        DriveMap drives;
        drives.roots['C' - 'A'] = drive;
        drives.currentDirectory = drive;
        files = std::make_unique<HostFileSystem>(std::move(drives));
    }

    // The clock moves on one second each time it is read, so the times in a journal tell in which
    // order it was read. Journals of one test share it, and as the lambda holds this, they must
    // not be used once the fixture is gone.
    std::unique_ptr<HostChangeJournal> journalWith(JournalLimits limits = {}) {
        return std::make_unique<HostChangeJournal>(*files, directory, limits,
                                                   [this] { return seconds++; });
    }

    // One viewing of C:\DATA.BIN that gives the journal the changes; the last result.
    JournalResult view(ChangeJournal& journal, const std::vector<ByteChange>& changes) {
        journal.beginViewing();
        const FileResult<FileHandle> file = files->open("C:\\DATA.BIN", OpenMode::Read);
        EXPECT_TRUE(file.ok());
        JournalResult result;
        // This tells the journal of changes without making them: DATA.BIN itself keeps its bytes.
        // With no changes the result stays as it was constructed.
        for (const ByteChange& change : changes)
            result = journal.record(file.value, "C:\\DATA.BIN", change);
        journal.flush();
        files->close(file.value);
        journal.endViewing();
        return result;
    }

    // The name comes from the identity of the open file, its device and inode, not from its path.
    // DATA.BIN must exist for this to have a record to work from.
    fs::path journalPath() {
        std::uint64_t length = 0;
        const int fd = ::open((drive / "DATA.BIN").c_str(), O_RDONLY);
        const journal::FileRecord record = *fileRecordOf(fd, length);
        ::close(fd);
        return directory / journalName(record);
    }

    // Parses what is on disk at this moment, so a test sees what the journal has really written
    // out. The bytes are gone on return, so Contents may hold no reference into them.
    Contents read() {
        const std::string bytes = fileContents(journalPath());
        return journal::parse({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }

    std::vector<std::uint32_t> serials() {
        std::vector<std::uint32_t> out;
        for (const journal::Viewing& viewing : read().viewings)
            out.push_back(viewing.record.serial);
        return out;
    }

    scripted::TempDir temp;
    fs::path drive = temp.path() / "drive";
    // None of these three levels exists at first, so the first write has to make them all.
    fs::path directory = temp.path() / "state" / "deeper" / "zephyra";
    std::unique_ptr<HostFileSystem> files;
    std::int64_t seconds = 1'700'000'000;
};

TEST_F(HostChangeJournalTest, EachViewingIsRecordedWithItsChanges) {
    const auto journal = journalWith();
    // This viewing reads the clock once, at 1'700'000'000, and takes no serial: the next one
    // starts a second later and is number 1.
    view(*journal, {});
    EXPECT_FALSE(fs::exists(directory.parent_path())) << "a viewing that writes nothing";
    // Offset 6 lies just past the six bytes of the file, so this change has no old byte.
    EXPECT_EQ(view(*journal, {{0, 'a', 'Z'}, {6, std::nullopt, '!'}}).status,
              JournalResult::Status::Recorded);
    EXPECT_EQ(view(*journal, {{0, 'Z', 'a'}}).status, JournalResult::Status::Recorded);

    for (const fs::path& made :
         {directory, directory.parent_path(), directory.parent_path().parent_path()})
        EXPECT_EQ(modeOf(made), 0700u) << made;
    EXPECT_EQ(modeOf(journalPath()), 0600u);
    const Contents kept = read();
    EXPECT_EQ(kept.head, Contents::Head::Sound);
    EXPECT_FALSE(kept.tornTail);
    ASSERT_EQ(kept.viewings.size(), 2u);
    const journal::ViewingRecord& first = kept.viewings[0].record;
    EXPECT_EQ(first.serial, 1u);
    EXPECT_EQ(first.kind, journal::ViewingKind::Edit);
    EXPECT_EQ(first.started, 1'700'000'001) << "the viewing's beginning, not its first change";
    EXPECT_EQ(first.lengthAtStart, 6u);
    EXPECT_EQ(first.hostPath, (drive / "DATA.BIN").string());
    EXPECT_EQ(first.dosName, "C:\\DATA.BIN");
    EXPECT_EQ(kept.viewings[0].changes,
              (std::vector<journal::ChangeRecord>{{1, 1'700'000'002, {0, 'a', 'Z'}},
                                                  {1, 1'700'000'003, {6, std::nullopt, '!'}}}));
    EXPECT_EQ(kept.viewings[1].record.serial, 2u);
    EXPECT_EQ(kept.viewings[1].changes.size(), 1u);
}

// Journals hold the files' bytes: none is ever written through a link, into a directory that is
// not the user's own or that others may change, or over a file that others may read.
TEST_F(HostChangeJournalTest, NeverWrittenThroughALinkOrWhereOthersReach) {
    const fs::path elsewhere = temp.path() / "elsewhere";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* notice;
    };
    const Case cases[] = {
        {"the journal is a link",
         [&] {
             fs::create_directories(directory);
             // elsewhere does not exist in this case, so bytes written through the link would
             // create it and show up in the check at the end of the loop.
             fs::create_symlink(elsewhere, journalPath());
         },
         "THE JOURNAL OF THIS FILE IS A SYMBOLIC LINK"},
        {"the directory is a link",
         [&] {
             fs::create_directories(elsewhere);
             fs::create_directories(directory.parent_path());
             fs::create_directory_symlink(elsewhere, directory);
         },
         "ITS DIRECTORY IS A LINK, ANOTHER USER'S OR OPEN TO OTHERS"},
        {"others may write the directory",
         [&] {
             fs::create_directories(directory);
             ::chmod(directory.c_str(), 0777);
         },
         "ITS DIRECTORY IS A LINK, ANOTHER USER'S OR OPEN TO OTHERS"},
        {"others may read the journal",
         [&] {
             fs::create_directories(directory);
             std::ofstream(journalPath()) << "";
             ::chmod(journalPath().c_str(), 0644);
         },
         "ITS DIRECTORY IS A LINK, ANOTHER USER'S OR OPEN TO OTHERS"},
        {"the directory cannot be made", [&] { std::ofstream(temp.path() / "state") << "a file"; },
         "THE DIRECTORY OF THE JOURNAL CANNOT BE MADE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(temp.path() / "state");
        fs::remove_all(elsewhere);
        c.arrange();
        const auto journal = journalWith();
        // The same journal object goes through both viewings, so a failure in the first must not
        // silence the second: each gives Failed, then Off.
        for (int viewing = 0; viewing < 2; ++viewing) {
            journal->beginViewing();
            const FileResult<FileHandle> file = files->open("C:\\DATA.BIN", OpenMode::Read);
            const JournalResult failed = journal->record(file.value, "C:\\DATA.BIN", {0, 'a', 'Z'});
            EXPECT_EQ(failed.status, JournalResult::Status::Failed) << "said in each viewing";
            EXPECT_EQ(failed.reason, c.notice);
            EXPECT_EQ(journal->record(file.value, "C:\\DATA.BIN", {1, 'b', 'Y'}).status,
                      JournalResult::Status::Off)
                << "and only at its first change";
            files->close(file.value);
            journal->endViewing();
        }
        EXPECT_TRUE(!fs::exists(elsewhere) || fs::is_empty(elsewhere))
            << "nothing was written through the link";
        // Only the case of the readable journal has a plain file here; it was made empty and must
        // still be so.
        if (fs::is_regular_file(journalPath())) {
            EXPECT_EQ(fileContents(journalPath()), "");
        }
    }
}

TEST_F(HostChangeJournalTest, AJournalWrittenByAnotherRunIsLeftAlone) {
    const auto first = journalWith();
    const auto second = journalWith();
    first->beginViewing();
    const FileResult<FileHandle> file = files->open("C:\\DATA.BIN", OpenMode::Read);
    EXPECT_EQ(first->record(file.value, "C:\\DATA.BIN", {0, 'a', 'Z'}).status,
              JournalResult::Status::Recorded);
    // The first viewing is still open here, and that is enough to refuse the second run, even for
    // a different byte.
    const JournalResult other = view(*second, {{1, 'b', 'Y'}});
    EXPECT_EQ(other.status, JournalResult::Status::Failed);
    EXPECT_EQ(other.reason, "ANOTHER RUN IS WRITING THE JOURNAL OF THIS FILE");
    EXPECT_EQ(first->record(file.value, "C:\\DATA.BIN", {2, 'c', 'X'}).status,
              JournalResult::Status::Recorded);
    // Ending the viewing, not destroying the journal, is what lets another run write.
    first->endViewing();
    files->close(file.value);
    EXPECT_EQ(view(*second, {{1, 'b', 'Y'}}).status, JournalResult::Status::Recorded)
        << "free again once the other viewing ended";
    // The refused viewing used up no serial, and both changes of the first run went into number 1.
    EXPECT_EQ(serials(), (std::vector<std::uint32_t>{1, 2}));
}

// The journal keeps the last viewings within both limits, cut back by writing it anew when a
// viewing that writes begins.
TEST_F(HostChangeJournalTest, PrunedToItsLastViewingsAndBytes) {
    // Three viewings at most: of the five written below, 1 and 2 go, and the serials run on
    // instead of starting again at 1.
    const auto byViewings = journalWith({3, JournalLimits::defaultBytes});
    for (int i = 0; i < 5; ++i)
        view(*byViewings, {{0, 'a', 'Z'}});
    EXPECT_EQ(serials(), (std::vector<std::uint32_t>{3, 4, 5}));
    const auto inode = [&] {
        struct stat st {};
        ::stat(journalPath().c_str(), &st);
        return st.st_ino;
    };
    const ino_t before = inode();
    view(*byViewings, {{0, 'a', 'Z'}});
    EXPECT_EQ(serials(), (std::vector<std::uint32_t>{4, 5, 6}));
    // The old journal still exists while the new one is written, so the two cannot share an inode
    // number.
    EXPECT_NE(inode(), before) << "written anew and renamed into place";
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 1)
        << "nothing left beside the journal";

    // A viewing of one change takes 32 bytes for its change and more for its own record: a
    // limit of 200 bytes holds two of them beside the journal's start.
    fs::remove_all(directory);
    // With five viewings the limit of 100 is never met, so the 200 bytes alone do the cutting.
    const auto byBytes = journalWith({100, 200});
    for (int i = 0; i < 5; ++i)
        view(*byBytes, {{0, 'a', 'Z'}});
    const Contents journal = read();
    ASSERT_GE(journal.viewings.size(), 2u);
    // The cut comes before the new viewing is added, so what was kept must end within 200 bytes,
    // while the file as a whole may be longer.
    EXPECT_LE(journal.viewings.back().begin, 200u);
    EXPECT_EQ(journal.viewings.back().record.serial, 5u);
}

// A journal cut short by a crash loses its torn record only: the next viewing goes on after the
// last sound one.
TEST_F(HostChangeJournalTest, ATornTailIsCutOffByTheNextViewing) {
    const auto journal = journalWith();
    view(*journal, {{0, 'a', 'Z'}, {1, 'b', 'Y'}});
    const std::uintmax_t sound = fs::file_size(journalPath());
    // Five bytes less leaves 27 of the last change's 32, so only that change is torn; the first
    // one and the viewing's own record stay whole.
    fs::resize_file(journalPath(), sound - 5);
    EXPECT_TRUE(read().tornTail);
    view(*journal, {{2, 'c', 'X'}});
    const Contents after = read();
    EXPECT_FALSE(after.tornTail);
    ASSERT_EQ(after.viewings.size(), 2u);
    EXPECT_EQ(after.viewings[0].changes.size(), 1u);
    EXPECT_EQ(after.viewings[1].record.serial, 2u);
    EXPECT_EQ(after.viewings[1].changes[0].change, (ByteChange{2, 'c', 'X'}));
}

// A journal that names another file (one gone, whose inode another file has now) is begun anew; one
// of another version is never touched.
TEST_F(HostChangeJournalTest, AJournalOfNoOtherUseIsBegunAnewAndAnotherVersionLeftAlone) {
    const auto journal = journalWith();
    view(*journal, {{0, 'a', 'Z'}});
    view(*journal, {{0, 'Z', 'a'}});
    const std::string bytes = fileContents(journalPath());
    const journal::FileRecord file = read().file;
    // The same records go behind a start that names the next inode. file and bytes are read
    // beforehand, as opening the stream empties the journal; it stays the same file, so its 0600
    // mode remains.
    std::ofstream(journalPath(), std::ios::binary)
        << journal::encodeStart({file.device, file.inode + 1})
        << bytes.substr(journal::encodeStart(file).size());
    view(*journal, {{1, 'b', 'Y'}});
    // The old records are dropped with their serials, so counting begins again at 1.
    EXPECT_EQ(serials(), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(read().viewings[0].changes[0].change, (ByteChange{1, 'b', 'Y'}));

    std::string otherVersion = fileContents(journalPath());
    // This byte counts towards the version: with 9 in it the journal is refused, as the notice
    // below shows.
    otherVersion[8] = 9;
    std::ofstream(journalPath(), std::ios::binary) << otherVersion;
    const JournalResult refused = view(*journal, {{2, 'c', 'X'}});
    EXPECT_EQ(refused.reason, "THE JOURNAL OF THIS FILE IS OF ANOTHER VERSION");
    EXPECT_EQ(fileContents(journalPath()), otherVersion);
}

TEST(JournalDirectory, StateHomeThenHome) {
    EXPECT_EQ(journalDirectory("/state", "/home/u"), fs::path("/state/zephyra"));
    // The first argument stands for XDG_STATE_HOME, the second for the home directory. Only an
    // absolute first one is used; null, relative and empty all fall back to .local/state under
    // home.
    EXPECT_EQ(journalDirectory(nullptr, "/home/u"), fs::path("/home/u/.local/state/zephyra"));
    EXPECT_EQ(journalDirectory("relative", "/home/u"), fs::path("/home/u/.local/state/zephyra"))
        << "a relative XDG_STATE_HOME is ignored";
    EXPECT_EQ(journalDirectory("", "/home/u"), fs::path("/home/u/.local/state/zephyra"));
    // With neither usable there is no place for a journal, and the path comes back empty.
    EXPECT_EQ(journalDirectory(nullptr, "relative"), fs::path());
}

}  // namespace
}  // namespace zephyra
