/*
 * Lists what a file's journal says was changed in it, and writes those changes back.
 * readFileJournal only reads. JournalRevert works in two calls on one object: check opens the file
 * and locks the journal, picks the viewings, has plan work out the file's earlier state in memory
 * and takeSteps turn it into steps_; apply then journals and carries out steps_. The plan is not
 * cleared between calls, so an object serves one check.
 */
#include "platform/disk/JournalRevert.h"

#include <algorithm>
#include <set>
#include <span>

namespace zephyra {

namespace fs = std::filesystem;

namespace {

using Refusal = JournalRevert::Refusal;

// Repeated changes to one offset count once, through the set, and a change at or past
// lengthAtStart is left out, as that byte is not one the file began with. With lengthAtStart 100,
// two changes at 5, an append at 100 and a change at 100 give changed 1 and appended 1.
ViewingSummary summarize(const journal::Viewing& viewing) {
    ViewingSummary summary{viewing.record};
    std::set<std::uint64_t> changed;
    for (const journal::ChangeRecord& record : viewing.changes) {
        const ByteChange& change = record.change;
        summary.ended = record.time;
        if (!change.before)
            ++summary.appended;
        else if (!change.after)
            ++summary.cut;
        else if (change.offset < viewing.record.lengthAtStart)
            changed.insert(change.offset);
    }
    summary.changed = changed.size();
    return summary;
}

// The viewings that changed the file, oldest first; none when the journal is of another file.
std::vector<const journal::Viewing*> changingViewings(const JournalFile& journal,
                                                      const journal::FileRecord& file) {
    // The pointers lead into the journal's own contents, so they hold only until the journal is
    // opened again, closed or rewritten.
    std::vector<const journal::Viewing*> out;
    if (!journal.holds(file)) return out;
    for (const journal::Viewing& viewing : journal.contents().viewings) {
        if (!viewing.changes.empty()) out.push_back(&viewing);
    }
    return out;
}

}  // namespace

FileJournal readFileJournal(const fs::path& directory, const fs::path& file) {
    FileJournal out;
    HostFileSystem files{DriveMap{}};
    const FileResult<FileHandle> opened = files.openHostFile(file);
    if (!opened.ok()) {
        out.fileError = opened.error;
        return out;
    }
    std::uint64_t length = 0;
    const std::optional<journal::FileRecord> identity =
        fileRecordOf(files.hostFile(opened.value)->fd, length);
    if (!identity) {
        out.fileError = FileError::NotReady;
        return out;
    }
    if (!directory.empty()) out.journal = directory / journalName(*identity);
    JournalFile journal;
    out.fault = journal.open(directory, *identity, JournalFile::Access::Read);
    if (out.fault) return out;
    const journal::Contents& contents = journal.contents();
    if (contents.head == journal::Contents::Head::OtherVersion) {
        out.fault = JournalFault{JournalFault::Kind::OtherVersion};
        return out;
    }
    // The journal's name is made of device and inode alone, so a sound journal found under it may
    // still be an earlier file's.
    out.ofEarlierFile =
        contents.head == journal::Contents::Head::Sound && !journal.holds(*identity);
    for (const journal::Viewing* viewing : changingViewings(journal, *identity))
        out.viewings.push_back(summarize(*viewing));
    return out;
}

// Returns the first reason to refuse, or nothing once steps_ is ready for apply. Access::Change
// locks the journal but does not make a missing one, and the lock stays with journal_ until apply
// has used it.
std::optional<Refusal> JournalRevert::check(const fs::path& directory, const Request& request) {
    path_ = fs::absolute(request.file);
    const FileResult<FileHandle> opened = files_.openHostFile(request.file);
    if (!opened.ok()) return Refusal{.kind = Refusal::Kind::BadFile, .error = opened.error};
    file_ = opened.value;
    const std::optional<journal::FileRecord> identity =
        fileRecordOf(files_.hostFile(file_)->fd, length_);
    if (!identity) return Refusal{.kind = Refusal::Kind::BadFile, .error = FileError::NotReady};
    identity_ = *identity;
    if (std::optional<JournalFault> fault =
            journal_.open(directory, identity_, JournalFile::Access::Change))
        return Refusal{.kind = Refusal::Kind::Journal, .fault = fault};
    if (journal_.contents().head == journal::Contents::Head::OtherVersion)
        return Refusal{.kind = Refusal::Kind::Journal,
                       .fault = JournalFault{JournalFault::Kind::OtherVersion}};
    std::vector<const journal::Viewing*> viewings = changingViewings(journal_, identity_);
    if (viewings.empty()) return Refusal{.kind = Refusal::Kind::NothingKept};
    auto from = viewings.end() - 1;
    if (request.from) {
        from = std::find_if(viewings.begin(), viewings.end(), [&](const journal::Viewing* v) {
            return v->record.serial == *request.from;
        });
        if (from == viewings.end())
            return Refusal{.kind = Refusal::Kind::NoSuchViewing,
                           .viewing = *request.from,
                           .firstKept = viewings.front()->record.serial,
                           .lastKept = viewings.back()->record.serial};
    }
    // Everything from the chosen viewing to the newest is given back, as later changes build on
    // earlier ones. With viewings 3, 5 and 6 found, from 5 leaves 5 and 6, so first_ is 5 and
    // last_ is 6.
    viewings.erase(viewings.begin(), from);
    first_ = viewings.front()->record.serial;
    last_ = viewings.back()->record.serial;
    return plan(viewings, request.force);
}

std::optional<std::uint8_t> JournalRevert::byteAt(std::uint64_t offset) {
    if (const auto planned = plannedBytes_.find(offset); planned != plannedBytes_.end())
        return planned->second;
    return fileByte(offset);
}

// Keeps each byte it reads, so that takeSteps compares against the very value plan checked.
// Nothing comes back when the seek or the read fails or no byte is there.
std::optional<std::uint8_t> JournalRevert::fileByte(std::uint64_t offset) {
    if (const auto read = readBytes_.find(offset); read != readBytes_.end()) return read->second;
    std::uint8_t byte = 0;
    if (files_.seek(file_, offset) != FileError::None) return std::nullopt;
    const FileResult<std::size_t> got = files_.read(file_, std::span(&byte, 1));
    if (!got.ok() || got.value != 1) return std::nullopt;
    readBytes_.emplace(offset, byte);
    return byte;
}

// Each change, newest first, against the file as the changes given back before it leave it. A
// change the file still shows is given back; one it no longer shows (the byte it found is there,
// or the byte it appended is not) needs nothing.
std::optional<Refusal> JournalRevert::plan(const std::vector<const journal::Viewing*>& viewings,
                                           bool force) {
    // Throughout the loop plannedBytes_ has no offset at or past plannedLength_: a cut erases
    // those, and a byte is planned only below the length, or right at it, which then grows by one.
    plannedLength_ = length_;
    for (auto v = viewings.rbegin(); v != viewings.rend(); ++v) {
        const std::uint32_t serial = (*v)->record.serial;
        for (auto c = (*v)->changes.rbegin(); c != (*v)->changes.rend(); ++c) {
            const ByteChange& change = c->change;
            const std::uint64_t at = change.offset;
            const auto refusal = [&](Refusal::Kind kind, std::uint8_t found = 0) {
                return Refusal{.kind = kind,
                               .viewing = serial,
                               .offset = at,
                               .length = plannedLength_,
                               .endLeft = change.after ? at + 1 : at,
                               .expected = change.after.value_or(0),
                               .found = found};
            };
            const auto unreadable =
                Refusal{.kind = Refusal::Kind::BadFile, .error = FileError::NotReady};
            // A byte replaced in place. One changed from 41 to 42 and then to 43 is met as 43 and
            // planned as 42, then met as 42 and planned as 41.
            if (change.before && change.after) {
                if (at >= plannedLength_) return refusal(Refusal::Kind::PastEnd);
                const std::optional<std::uint8_t> now = byteAt(at);
                if (!now) return unreadable;
                if (*now == *change.before) continue;
                if (*now != *change.after && !force)
                    return refusal(Refusal::Kind::ByteChanged, *now);
                plannedBytes_[at] = *change.before;
            } else if (change.after) {
                if (plannedLength_ == at || (force && plannedLength_ < at)) continue;
                if (plannedLength_ < at) return refusal(Refusal::Kind::EndMoved);
                const std::optional<std::uint8_t> now = byteAt(at);
                if (!now) return unreadable;
                // Without force the appended byte must be the last one. Appends at 100 and 101 are
                // undone by taking the length from 102 to 101 to 100; a file grown since to 105 is
                // refused at 101, with length 105 and endLeft 102.
                if (!force && plannedLength_ != at + 1) return refusal(Refusal::Kind::EndMoved);
                if (!force && *now != *change.after)
                    return refusal(Refusal::Kind::ByteChanged, *now);
                // What lies after the appended byte goes with it.
                plannedBytes_.erase(plannedBytes_.lower_bound(at), plannedBytes_.end());
                plannedLength_ = at;
            } else {
                // A byte an earlier revert cut off, to be put back. Cuts are journalled last byte
                // first, so going backwards meets the lowest offset first and the planned end
                // grows one byte at a time.
                const std::uint8_t byte = *change.before;
                if (plannedLength_ == at + 1 && byteAt(at) == byte) continue;
                if (plannedLength_ == at) {
                    plannedBytes_[at] = byte;
                    plannedLength_ = at + 1;
                    continue;
                }
                if (!force) return refusal(Refusal::Kind::EndMoved);
                if (plannedLength_ < at) return refusal(Refusal::Kind::PastEnd);
                plannedBytes_[at] = byte;
            }
        }
    }
    return takeSteps();
}

// What the file must become, as changes to what it is: the bytes that differ, then the bytes cut
// off its end (the last first) or added to it.
std::optional<Refusal> JournalRevert::takeSteps() {
    const std::uint64_t kept = std::min(length_, plannedLength_);
    for (const auto& [at, byte] : plannedBytes_) {
        if (at >= kept) break;
        const std::optional<std::uint8_t> now = fileByte(at);
        if (!now) return Refusal{.kind = Refusal::Kind::BadFile, .error = FileError::NotReady};
        if (*now != byte) steps_.push_back({{at, *now, byte}, std::nullopt});
    }
    // The test comes before the decrement: from length_ 102 to plannedLength_ 100 the steps are at
    // 101 and 100, and a planned length of 0 still ends the loop.
    for (std::uint64_t at = length_; at-- > plannedLength_;) {
        const std::optional<std::uint8_t> now = fileByte(at);
        if (!now) return Refusal{.kind = Refusal::Kind::BadFile, .error = FileError::NotReady};
        steps_.push_back({{at, *now, std::nullopt}, at});
    }
    // Each offset past the old end entered plannedBytes_ when plannedLength_ grew over it, so at()
    // finds it. Rising order lets apply extend the file without gaps.
    for (std::uint64_t at = length_; at < plannedLength_; ++at)
        steps_.push_back({{at, std::nullopt, plannedBytes_.at(at)}, std::nullopt});
    return std::nullopt;
}

// Needs a check that returned nothing. A journal that cannot take the revert does not stop it: the
// fault goes into done.notJournalled and the file is written all the same. A step that fails ends
// the run, and the steps before it are not undone.
std::optional<Refusal> JournalRevert::apply(const JournalLimits& limits, bool journalled,
                                            const std::function<std::int64_t()>& now, Done& done) {
    done.first = first_;
    done.last = last_;
    if (steps_.empty()) return std::nullopt;
    // The read-only attribute is cleared for the revert as for a viewing, and given back.
    const std::uint8_t attributes = files_.attributes(file_).value_or(0);
    if ((attributes & attr::ReadOnly) != 0) {
        if (files_.setFileAttributes(file_, attributes & ~attr::ReadOnly) != DosError::None)
            return Refusal{.kind = Refusal::Kind::WriteProtected};
        done.attributeCleared = true;
    }
    const auto giveBack = [&] {
        if (done.attributeCleared) files_.setFileAttributes(file_, attributes);
    };
    if (const FileError error = files_.allowWriting(file_); error != FileError::None) {
        giveBack();
        return Refusal{.kind = Refusal::Kind::WriteProtected, .error = error};
    }
    if (journalled) {
        std::uint32_t serial = 0;
        // This may rewrite the journal and drop the very viewings being given back; steps_, first_
        // and last_ are copies and do not depend on them.
        std::optional<JournalFault> fault = journal_.makeRoom(identity_, limits, serial);
        if (!fault) {
            const std::int64_t started = now();
            std::string records = journal::encode(
                journal::ViewingRecord{serial, journal::ViewingKind::Revert, started, length_,
                                       first_, last_, path_.string(), ""});
            // All steps are journalled before the first is carried out. Should the writing stop
            // halfway, a replaced byte not yet reached still holds its old value, which plan
            // passes over in a later revert.
            for (const Step& step : steps_)
                records += journal::encode(journal::ChangeRecord{serial, started, step.change});
            fault = journal_.append(records);
            // On the disk before the file changes.
            if (!fault) fault = journal_.flush();
        }
        if (fault)
            done.notJournalled = fault;
        else
            done.serial = serial;
    }
    for (const Step& step : steps_) {
        FileError error = FileError::None;
        if (step.cutTo) {
            error = files_.setLength(file_, *step.cutTo);
            ++done.cut;
        } else {
            error = files_.seek(file_, step.change.offset);
            const std::uint8_t byte = *step.change.after;
            if (error == FileError::None) error = files_.write(file_, std::span(&byte, 1));
            ++done.written;
        }
        if (error != FileError::None) {
            files_.flush(file_);
            giveBack();
            return Refusal{
                .kind = Refusal::Kind::WriteFailed, .error = error, .offset = step.change.offset};
        }
    }
    const FileError flushed = files_.flush(file_);
    giveBack();
    if (flushed != FileError::None)
        return Refusal{.kind = Refusal::Kind::WriteFailed, .error = flushed, .offset = length_};
    return std::nullopt;
}

}  // namespace zephyra
