/*
 * Checks how a load deals with a read-only file: asking whether its attribute may be changed,
 * clearing it, and putting it back afterwards. readOnlyTestForLoading leaves its outcome and the
 * old attribute in ctx().readOnly; clearAttribute and restoreAttribute work from that state, so a
 * test can set it by hand and start in the middle. Injected disk faults bring up the retry
 * windows. A cancelled load leaves its window open at depth 1, while the paths that go on return
 * to depth 0.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "BrowsingRun.h"
#include "platform/scripted/FaultInjector.h"

namespace zephyra {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

const std::string question = "FILE IS READ ONLY - OK TO CHANGE ATTRIBUTE (Y/N)?";

TEST(ReadOnlyFile, ReadOnlyBitWithoutTheDirectoryBit) {
    // Just these twelve values count. A plain test for bit 0 set and bit 4 clear would also take
    // 41 (0x29) or 65 (0x41), so replacing the function by one fails in the loop over the 256
    // values.
    const std::vector<int> readOnly = {1, 3, 5, 7, 9, 11, 13, 15, 33, 35, 37, 39};
    for (int a = 0; a < 256; ++a)
        EXPECT_EQ(isReadOnlyFile(static_cast<std::uint8_t>(a)),
                  std::find(readOnly.begin(), readOnly.end(), a) != readOnly.end())
            << a;
}

struct ReadOnlyRun : BrowsingRun {
    // The test for a picked entry with the given attribute, over the keys.
    bool testPicked(int attributes) {
        prepared();
        ctx().names.pickedFromList = true;
        ctx().browser.pickedIndex = 7;
        // The attribute goes into the list entry that pickedIndex points to, and no file is
        // written here: for a picked name the answer comes from the browser's list, not from the
        // disk.
        ctx().browser.dirListAttr[7] = static_cast<std::uint8_t>(attributes);
        return run.runPart(readOnlyTestForLoading);
    }
    // A typed name of a read-only file on C:.
    void typedReadOnlyFile() {
        const fs::path file = run.host.writeFile('C', "RO.BIN", "x");
        // With the three write permissions gone, the scripted drive reports the file as read-only.
        fs::permissions(file,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        prepared();
        ctx().names.fileName = "C:\\RO.BIN";
        ctx().names.pickedFromList = false;
    }
    bool writable() {
        // Reads the host's file itself, so the check does not rest on what the program has noted.
        return (fs::status(run.host.driveRoot('C') / "RO.BIN").permissions() &
                fs::perms::owner_write) != fs::perms::none;
    }
    const ReadOnlyState& state() { return ctx().readOnly; }
};

class ReadOnlyTest : public ::testing::Test, public ReadOnlyRun {};

TEST_F(ReadOnlyTest, ReadOnlyPicksAskTheQuestion) {
    for (const int attributes : {1, 3, 33}) {
        SCOPED_TRACE(attributes);
        ReadOnlyRun yes;
        // The x is ignored without a sound: the one tone counted below belongs to the question.
        yes.keys().type("xy");  // only Y and N answer
        EXPECT_TRUE(yes.testPicked(attributes));
        EXPECT_EQ(yes.state().readOnlyState, ReadOnlyOutcome::ClearForEditing);
        EXPECT_EQ(yes.state().savedAttr, attributes);
        EXPECT_EQ(yes.depth(), 0);
        EXPECT_EQ(yes.tones(), std::vector<scripted::Tone>{shortTone});

        ReadOnlyRun no;
        no.keys().type("N");
        EXPECT_TRUE(no.testPicked(attributes));
        EXPECT_EQ(no.state().readOnlyState, ReadOnlyOutcome::CancelLoad);
        EXPECT_EQ(no.run.text(17, 25, 49), question);
        EXPECT_EQ(no.depth(), 1) << "left open for the load to close";
    }
}

TEST_F(ReadOnlyTest, OtherAttributesAreNotReadOnlyFiles) {
    // 0x11 has the read-only bit, but its directory bit rules it out; the others lack the
    // read-only bit. No keys are queued, so a part that ends has asked nothing.
    for (const int attributes : {0, 0x20, 0x11, 0x10, 0x02, 0x04}) {
        ReadOnlyRun other;
        EXPECT_TRUE(other.testPicked(attributes)) << attributes;
        EXPECT_EQ(other.state().readOnlyState, ReadOnlyOutcome::NotReadOnly);
        EXPECT_TRUE(other.tones().empty());
    }
}

TEST_F(ReadOnlyTest, TypedNameIsQueriedAgainAfterTheNotReadyWindow) {
    typedReadOnlyFile();
    // One read fails: Enter repeats the query, which then succeeds and leads on to the question.
    run.host.files().faults().fail(FileOp::DirRead, FileError::NotReady);
    keys().checkpoint([&] {
        EXPECT_EQ(run.text(18, 20, 45), "DISK NOT READY - PLEASE CORRECT AND PRESS ◄─┘");
        EXPECT_EQ(run.text(19, 25, 35), "TO CONTINUE OR 'Esc' TO CANCEL LOAD");
        EXPECT_EQ(run.attr(18, 20), colourWindow);
    });
    press(enter);
    keys().checkpoint([&] { EXPECT_EQ(run.text(17, 25, 49), question); });
    keys().type("y");
    EXPECT_TRUE(run.runPart(readOnlyTestForLoading));
    EXPECT_EQ(state().readOnlyState, ReadOnlyOutcome::ClearForEditing);
    EXPECT_EQ(state().savedAttr, attr::ReadOnly | attr::Archive);

    ReadOnlyRun cancelled;
    cancelled.typedReadOnlyFile();
    cancelled.run.host.files().faults().fail(FileOp::DirRead, FileError::NotReady);
    cancelled.press(esc);
    EXPECT_TRUE(cancelled.run.runPart(readOnlyTestForLoading));
    EXPECT_EQ(cancelled.state().readOnlyState, ReadOnlyOutcome::CancelLoad);
    EXPECT_EQ(cancelled.depth(), 1);
}

TEST_F(ReadOnlyTest, AttributeIsClearedAndRestoredWithRetries) {
    typedReadOnlyFile();
    // Stands in for a question answered with Y, so clearAttribute can run alone. The same
    // savedAttr later serves restoreAttribute.
    ctx().readOnly = {ReadOnlyOutcome::ClearForEditing, attr::ReadOnly | attr::Archive};
    run.host.files().faults().fail(FileOp::SetAttr, FileError::PermissionDenied);
    keys().checkpoint([&] {
        EXPECT_EQ(run.text(18, 19, 53), "DISK NOT READY OR IS WRITE PROTECTED - PLEASE CORRECT");
        EXPECT_EQ(run.text(19, 21, 49), "AND PRESS ◄─┘ TO CONTINUE OR 'Esc' TO CANCEL LOAD");
        EXPECT_FALSE(writable());
    });
    press(enter);
    EXPECT_TRUE(run.runPart(clearAttribute));
    EXPECT_TRUE(writable());
    EXPECT_EQ(state().readOnlyState, ReadOnlyOutcome::ClearForEditing);
    EXPECT_EQ(depth(), 0);

    run.host.files().faults().fail(FileOp::SetAttr, FileError::NotReady);
    keys().checkpoint([&] {
        EXPECT_EQ(run.text(18, 6, 67),
                  "DISK NOT READY OR IS WRITE PROTECTED - PLEASE CORRECT AND PRESS ◄─┘");
    });
    press(esc);  // the restore cannot be skipped
    press(enter);
    EXPECT_TRUE(run.runPart(restoreAttribute));
    EXPECT_FALSE(writable());
    EXPECT_EQ(depth(), 0);
    // One tone for each of the two windows; the ignored Esc adds none.
    EXPECT_EQ(tones().size(), 2u);
}

// A file deleted while it was viewed has no attribute left to give back; asking for a retry that
// can never succeed would hold the user in the window for good.
TEST_F(ReadOnlyTest, RestoreOfAVanishedFileEndsAtOnce) {
    typedReadOnlyFile();
    ctx().readOnly = {ReadOnlyOutcome::ClearForEditing, attr::ReadOnly};
    EXPECT_TRUE(run.runPart(clearAttribute));
    fs::remove(run.host.driveRoot('C') / "RO.BIN");
    EXPECT_TRUE(run.runPart(restoreAttribute)) << "no window waits for a key";
    EXPECT_EQ(depth(), 0);
    EXPECT_TRUE(tones().empty());

    ReadOnlyRun gone;
    gone.typedReadOnlyFile();
    gone.ctx().names.fileName = "C:\\GONE\\RO.BIN";
    EXPECT_TRUE(gone.run.runPart(restoreAttribute)) << "nor for a directory that has gone";
    EXPECT_EQ(gone.depth(), 0);
}

TEST_F(ReadOnlyTest, GivingUpTheClearCancelsTheLoad) {
    typedReadOnlyFile();
    ctx().readOnly = {ReadOnlyOutcome::ClearForEditing, attr::ReadOnly};
    // UntilCleared makes the retry after Enter fail as well, which leaves Esc as the way out. The
    // attribute was never cleared, so the file ends as it began.
    run.host.files().faults().fail(FileOp::SetAttr, FileError::NotReady,
                                   FaultInjector::Repeat::UntilCleared);
    press(enter);
    press(esc);
    EXPECT_TRUE(run.runPart(clearAttribute));
    EXPECT_EQ(state().readOnlyState, ReadOnlyOutcome::CancelLoad);
    EXPECT_EQ(depth(), 1);
    EXPECT_FALSE(writable());
}

}  // namespace
}  // namespace zephyra
