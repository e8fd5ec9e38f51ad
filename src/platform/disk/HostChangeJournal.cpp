/*
 * Records the changes made to a viewed file in a journal that is opened only when the first change
 * comes. A viewing waits until record has opened the journal, then writes; a failed open or append
 * turns recording off. beginViewing has to come before the first record, since the viewing's start
 * time is taken there.
 */
#include "platform/disk/HostChangeJournal.h"

#include <ctime>
#include <string>
#include <utility>

namespace zephyra {

std::int64_t secondsNow() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

HostChangeJournal::HostChangeJournal(HostFileSystem& files, std::filesystem::path directory,
                                     JournalLimits limits, std::function<std::int64_t()> now)
    : files_(files), directory_(std::move(directory)), limits_(limits), now_(std::move(now)) {}

// A viewing begun at 100 and first changed at 160 is recorded as started at 100, its change as
// made at 160.
void HostChangeJournal::beginViewing() {
    journal_.close();
    state_ = State::Waiting;
    started_ = now_();
}

std::optional<JournalFault> HostChangeJournal::open(FileHandle file, std::string_view dosName) {
    const std::optional<HostFileSystem::HostFile> host = files_.hostFile(file);
    std::uint64_t length = 0;
    const std::optional<journal::FileRecord> identity =
        host ? fileRecordOf(host->fd, length) : std::nullopt;
    // A handle without a host file and a file that gives no record both end here, before the
    // journal is touched.
    if (!identity) return JournalFault{JournalFault::Kind::System, EBADF};
    viewing_ = {0,
                journal::ViewingKind::Edit,
                started_,
                length,
                0,
                0,
                host->path.string(),
                std::string(dosName)};
    std::optional<JournalFault> fault =
        journal_.open(directory_, *identity, JournalFile::Access::Write);
    // Must follow the assignment of viewing_, which sets the serial back to 0.
    if (!fault) fault = journal_.makeRoom(*identity, limits_, viewing_.serial);
    return fault;
}

JournalResult HostChangeJournal::record(FileHandle file, std::string_view dosName,
                                        const ByteChange& change) {
    // The failure itself was returned by the call that met it, so later changes are dropped
    // without repeating it.
    if (state_ == State::Off) return {};
    std::string records;
    if (state_ == State::Waiting) {
        if (const std::optional<JournalFault> fault = open(file, dosName)) {
            state_ = State::Off;
            journal_.close();
            return {JournalResult::Status::Failed, noticeText(*fault)};
        }
        // Kept in records so that it goes out in one append with the first change.
        records = journal::encode(viewing_);
        state_ = State::Writing;
    }
    records += journal::encode(journal::ChangeRecord{viewing_.serial, now_(), change});
    if (const std::optional<JournalFault> fault = journal_.append(records)) {
        state_ = State::Off;
        journal_.close();
        return {JournalResult::Status::Failed, noticeText(*fault)};
    }
    return {JournalResult::Status::Recorded, {}};
}

void HostChangeJournal::flush() {
    // Unlike a record lost, a flush that fails is not said: the records are written, only not
    // known to be on the disk, as the viewed file's own bytes are between two flushes.
    if (state_ == State::Writing) journal_.flush();
}

// Leaves Off as well as Writing, so one viewing's failure does not silence the next.
void HostChangeJournal::endViewing() {
    journal_.close();
    state_ = State::Waiting;
}

}  // namespace zephyra
