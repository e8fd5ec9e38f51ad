#pragma once

#include <array>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/FileModel.h"
#include "fuzz/Observation.h"
#include "platform/scripted/FaultInjector.h"
#include "support/ProgramRun.h"

namespace zephyra::keyfuzz {

// Raised out of a key wait when an invariant breaks, to end the run there.
struct InvariantBroken {};

// The invariants, checked at every key wait against a model of every file: what each file holds
// (the viewed one as the bytes typed made it), which files may come and go and when.
class Checker {
  public:
    Checker(testing_support::ProgramRun& run, std::ostream* screens);

    // At a key wait. pressed: the key the program took since the last wait, if any.
    void atWait(std::optional<Key> pressed);
    // After the program ended by itself.
    void atEnd(int exitCode);
    // After the key script ran out: what the files hold, the large ones read whole.
    void atScriptEnd();

    const Observation& now() const { return *previous_; }
    // The expected bytes of the viewed file, when one is viewed.
    const Content* viewedContent() const;
    const std::optional<std::string>& failure() const { return failure_; }
    // The screens of the last few key waits, the failing one last.
    std::string recentScreens() const;
    const std::array<bool, reachCount>& reached() const { return reached_; }
    // Arms another program that takes the name of the backup begun from this wait's screen, at
    // the copy's next op.
    void takeBackupNameAt(FileOp op, std::optional<FileError> fault);
    void mark(Reach reach) { reached_[static_cast<std::size_t>(reach)] = true; }
    [[noreturn]] void fail(std::string message);
    // Makes the extract target's name a hard link (or a symbolic one) to the viewed file, as
    // another program would, and takes the change into the model. Nothing is done without a
    // viewed file, and for a name that is no place on the fixture's drives for a file (a
    // directory, a pipe, a missing directory) or that is the viewed file already.
    void relinkToViewed(const std::string& dosName, bool symbolic);

  private:
    struct Expected {
        Entry entry;
        Content content;
        // A large file's modification time when its bytes were last read whole.
        long long readWholeAt = 0;
    };
    enum class Shown { Whole, BackOneRow, ForwardOneRow };
    struct PendingWrite {
        long long position = 0;
        char value = 0;
        Reach kind = Reach::TypedAscii;
    };
    struct PendingRange {
        unsigned long long inode = 0;
        Content base;
        std::string bytes;
    };
    struct PrintPlan {
        long long start = 0, end = 0;
        bool characters = false;
        bool cut = false;  // an Esc, a cancel or an abandoned viewing may end the print early
    };

    Observation refine(Observation now) const;
    void checkStack(const Observation& now);
    void checkClosedWindows(const Observation& before, const Observation& now);
    void checkPresented(const Observation& now);
    void checkColours(const Observation& now);
    void countWindows(const Observation& now);

    void step(const Observation& p, std::optional<Key> k, const Observation& c);
    void editStep(const Observation& p, std::optional<Key> k, const Observation& c);
    std::optional<PendingWrite> typedByte(const Observation& p, Key k);
    std::optional<Shown> shownBy(const Observation& p, std::optional<Key> k,
                                 const Observation& c) const;
    void pageShown(Shown shown, const Observation& c);
    char undoAt(long long position) const;
    void flowsBefore(const Observation& p, std::optional<Key> k);
    std::optional<std::string> backupPath(const Observation& o) const;
    std::optional<std::string> backupStep(const Observation& p, std::optional<Key> k,
                                          const Observation& c, const Tree& tree);
    void compareFiles(const Observation& p, std::optional<Key> k, const Observation& c);
    bool justify(const std::string& path, const Expected* e, const Entry* a, const Observation& p,
                 const Observation& c);
    std::optional<std::string> difference(const std::string& path, const Expected& e,
                                          const Entry& a, const Observation& c) const;
    void checkFind(const Observation& p, std::optional<Key> k, const Observation& c);
    void checkPrint(const Observation& p, std::optional<Key> k, const Observation& c);
    void checkPage(const Observation& c);
    void checkExtractTotal(const Observation& p, std::optional<Key> k, const Observation& c);
    void flowsAfter(const Observation& c);

    std::optional<std::string> pathOf(const std::optional<FileIdentity>& id) const;
    std::optional<std::filesystem::path> hostDirectory(const std::string& dosName) const;
    std::string relative(const std::string& path) const;

    testing_support::ProgramRun& run_;
    std::vector<std::filesystem::path> roots_;
    const bool readOnlyRun_;  // nothing at all may change, nor edit mode come on
    std::map<std::string, Expected> files_;
    std::optional<Observation> previous_;
    std::optional<std::string> failure_;
    std::array<bool, reachCount> reached_{};
    std::array<int, fileOpCount> faultsTaken_{};
    std::ostream* screens_;
    int waits_ = 0;
    struct Recent {
        int wait = 0;
        Reach screen = Reach::Unknown;
        std::optional<Key> pressed;
        VideoMemory cells{};
    };
    std::deque<Recent> recent_;

    // The viewing the model follows.
    std::optional<FileIdentity> viewing_;
    std::optional<PendingWrite> pendingWrite_;
    bool committed_ = false;  // a byte reached the viewed file in this step
    std::optional<int> hexFirst_;
    // The byte F7 gives back at each position written since the page was last shown whole and
    // still on it; every other position gives back what it holds.
    std::map<long long, char> undo_;
    std::optional<Shown> pendingShow_;  // a page read started and not yet done
    // The flows that may create, delete or change files other than the viewed one.
    // The backup's name, when another program took it during the backup being made.
    std::optional<std::string> takenBackupName_;
    std::optional<unsigned long long> createAgreed_, extractAgreed_;
    std::optional<PendingRange> pendingRange_;
    // The file the extraction holds as its target, and its size before the extraction wrote.
    struct HeldTarget {
        unsigned long long inode = 0;
        long long before = 0;
    };
    std::optional<HeldTarget> held_;
    bool relinked_ = false;  // the target's name was made a link in this extraction
    struct Search {
        long long start = 0;
        int skip = 1;
    };
    std::optional<Search> pendingSearch_;  // the search running now
    // Where the last search stood, and the row of the last match, kept for the whole run.
    long long searchPos_ = 0, matchRowStart_ = 0;
    std::optional<PrintPlan> print_;
    bool printing_ = false;
};

}  // namespace zephyra::keyfuzz
