/*
 * Lets armed faults strike file operations in front of a working file system. FaultInjector stores
 * what is armed and hands it out through take and its relatives; FaultInjectingFileSystem asks
 * there first and forwards to inner_ when nothing is due. files_ keeps the name, writability and
 * position of each open handle, so that a call given only a handle can be matched by name and
 * measured against the size limit. Entries are made in opened and dropped in close, while
 * searchPath_ serves continued searches in the same way.
 */
#include "platform/scripted/FaultInjector.h"

#include <algorithm>

#include "platform/disk/DosNames.h"

namespace zephyra {

namespace {

// Matches a substring of the whole name, directories included: "dat" fits "C:\DATA\X.TXT". An
// empty nameContains fits everything.
bool nameFits(std::string_view name, const std::string& nameContains) {
    return nameContains.empty() ||
           dosNames::upper(name).find(dosNames::upper(nameContains)) != std::string::npos;
}

// An injected file error kind as a search or an attribute change reports it: its own code where
// it has one, otherwise the code given.
template <class Status>
Status injectedStatus(FileError kind, Status otherwise) {
    switch (kind) {
        case FileError::PathNotFound:
            return Status::PathNotFound;
        case FileError::NotFound:
            return Status::FileNotFound;
        case FileError::NotReady:
            return Status::NotReady;
        default:
            return otherwise;
    }
}

// A kind without a search status of its own becomes NotReady: DiskFull, for example, is reported
// that way.
FindStatus searchStatus(FileError kind) {
    return injectedStatus(kind, FindStatus::NotReady);
}

// Here the fallback is AccessDenied, so the same DiskFull reads differently from a failed search.
DosError attributeStatus(FileError kind) {
    return injectedStatus(kind, DosError::AccessDenied);
}

}  // namespace

// Faults queue in the order they are armed and take uses the first that fits. Two Once faults for
// one op therefore fail two calls, while an UntilCleared fault keeps later ones for the same calls
// from being reached.
void FaultInjector::fail(FileOp op, FileError kind, Repeat repeat, std::string nameContains) {
    faults_.push_back({op, kind, repeat, std::move(nameContains)});
}

// There is one slot, so arming again replaces a short write still waiting, where fail would add to
// the queue.
void FaultInjector::shortWrite(std::size_t bytesWritten, std::string nameContains) {
    shortWrite_ = ShortWrite{bytesWritten, std::move(nameContains)};
}

void FaultInjector::actBefore(FileOp op, std::function<void()> action, std::string nameContains) {
    actions_.push_back({op, std::move(action), std::move(nameContains)});
}

// Also a single slot: a second bad spot replaces the first, even when it is meant for another
// name.
void FaultInjector::badSpot(std::uint64_t offset, FileError kind, std::string nameContains) {
    badSpot_ = BadSpot{offset, kind, std::move(nameContains)};
}

// The counts behind taken and sizeLimitsMet are left alone, so they run over the injector's whole
// life.
void FaultInjector::clear() {
    faults_.clear();
    shortWrite_.reset();
    actions_.clear();
    sizeLimit_.reset();
    badSpot_.reset();
}

// Looks at faults alone, whatever name they are limited to; waiting actions, short writes and bad
// spots do not count.
bool FaultInjector::pending(FileOp op) const {
    return std::any_of(faults_.begin(), faults_.end(), [op](const Fault& f) { return f.op == op; });
}

// One call runs at most one action and takes at most one fault. The action comes first, so a fault
// that it arms can already strike this same call.
std::optional<FileError> FaultInjector::take(FileOp op, std::string_view name) {
    const auto act = std::find_if(actions_.begin(), actions_.end(), [&](const Action& a) {
        return a.op == op && nameFits(name, a.nameContains);
    });
    if (act != actions_.end()) {
        // The action is moved out and its entry erased before it runs. It may arm or clear things
        // on this injector, which would invalidate act, and a file operation it makes itself must
        // not find it again.
        const std::function<void()> action = std::move(act->action);
        actions_.erase(act);
        action();
    }
    const auto fault = std::find_if(faults_.begin(), faults_.end(), [&](const Fault& f) {
        return f.op == op && nameFits(name, f.nameContains);
    });
    if (fault == faults_.end()) return std::nullopt;
    // Copied before the erase below, which destroys the fault.
    const FileError kind = fault->kind;
    ++taken_[static_cast<std::size_t>(op)];
    if (fault->repeat == Repeat::Once) faults_.erase(fault);
    return kind;
}

// The first write that fits the name empties the slot. taken_ is not raised here, so a short write
// does not show in taken.
std::optional<std::size_t> FaultInjector::takeShortWrite(std::string_view name) {
    if (!shortWrite_ || !nameFits(name, shortWrite_->nameContains)) return std::nullopt;
    const std::size_t bytes = shortWrite_->bytes;
    shortWrite_.reset();
    return bytes;
}

std::optional<std::pair<std::size_t, FileError>> FaultInjector::takeBadSpot(std::string_view name,
                                                                            std::uint64_t offset,
                                                                            std::size_t size) {
    // Comparing the offsets first keeps the subtraction from wrapping below zero. With the spot at
    // 1000, a read of 512 bytes from 600 reaches it after 400 bytes; the same read from 488 ends
    // just before it, as 1000 - 488 is not below 512.
    if (!badSpot_ || !nameFits(name, badSpot_->nameContains) || badSpot_->offset < offset ||
        badSpot_->offset - offset >= size)
        return std::nullopt;
    ++taken_[static_cast<std::size_t>(FileOp::Read)];
    return std::pair{static_cast<std::size_t>(badSpot_->offset - offset), badSpot_->kind};
}

FaultInjectingFileSystem::FaultInjectingFileSystem(std::unique_ptr<FileSystem> inner)
    : inner_(std::move(inner)) {}

// An unknown handle neither runs an action nor uses up a fault, so both stay armed for a later
// call.
std::optional<FileError> FaultInjectingFileSystem::take(FileOp op, FileHandle file) {
    const auto found = files_.find(file);
    if (found == files_.end()) return std::nullopt;
    return faults_.take(op, found->second.name);
}

// Only a successful open is entered. The assignment replaces whatever an earlier file left under
// the same handle and starts the position at 0.
FileResult<FileHandle> FaultInjectingFileSystem::opened(std::string_view name,
                                                        FileResult<FileHandle> result,
                                                        bool writable) {
    if (result.ok()) files_[result.value] = {std::string(name), writable};
    return result;
}

FindStatus FaultInjectingFileSystem::findEntry(std::string_view searchPath, int searchAttr,
                                               DirEntry& entry) {
    // An empty path goes on with the last search. It is matched by the remembered path, and a
    // fault here leaves that path in place, so the search can still be continued after the
    // failure.
    if (searchPath.empty()) {
        if (!searchPath_) return FindStatus::NoMoreEntries;
        if (auto fault = faults_.take(FileOp::DirRead, *searchPath_)) return searchStatus(*fault);
        return inner_->findEntry(searchPath, searchAttr, entry);
    }
    // Forgotten before anything can fail, so that after a failed new search an empty path does not
    // go on with the old one.
    searchPath_.reset();
    if (auto fault = faults_.take(FileOp::DirRead, searchPath)) return searchStatus(*fault);
    const FindStatus status = inner_->findEntry(searchPath, searchAttr, entry);
    // A search that ran out is remembered too, so a further call with an empty path can still meet
    // a DirRead fault.
    if (status == FindStatus::Found || status == FindStatus::NoMoreEntries)
        searchPath_ = std::string(searchPath);
    return status;
}

DosError FaultInjectingFileSystem::setFileAttributes(std::string_view name, int attributes) {
    if (auto fault = faults_.take(FileOp::SetAttr, name)) return attributeStatus(*fault);
    return inner_->setFileAttributes(name, attributes);
}

DosError FaultInjectingFileSystem::setFileAttributes(std::string_view name, int attributes,
                                                     const FileIdentity& expected) {
    if (auto fault = faults_.take(FileOp::SetAttr, name)) return attributeStatus(*fault);
    return inner_->setFileAttributes(name, attributes, expected);
}

DosError FaultInjectingFileSystem::setFileAttributes(FileHandle file, int attributes) {
    if (auto fault = take(FileOp::SetAttr, file)) return attributeStatus(*fault);
    return inner_->setFileAttributes(file, attributes);
}

FileError FaultInjectingFileSystem::deleteFile(std::string_view name) {
    if (auto fault = faults_.take(FileOp::Delete, name)) return *fault;
    return inner_->deleteFile(name);
}

// The old file's removal fails as a delete does, the new file's making as an open.
FileError FaultInjectingFileSystem::replaceWithEmptyFile(std::string_view name,
                                                         const FileIdentity& expected) {
    // When the Delete fault strikes, an Open fault stays armed for the next call. Either one
    // returns before the inner file system is asked, so the old file is still there.
    if (auto fault = faults_.take(FileOp::Delete, name)) return *fault;
    if (auto fault = faults_.take(FileOp::Open, name)) return *fault;
    return inner_->replaceWithEmptyFile(name, expected);
}

FileResult<FileHandle> FaultInjectingFileSystem::open(std::string_view name, OpenMode mode) {
    if (auto fault = faults_.take(FileOp::Open, name)) return {0, *fault};
    return opened(name, inner_->open(name, mode), mode != OpenMode::Read);
}

FileResult<FileHandle> FaultInjectingFileSystem::open(std::string_view name,
                                                      const FileIdentity& expected) {
    if (auto fault = faults_.take(FileOp::Open, name)) return {0, *fault};
    // Entered as not writable, so until allowWriting succeeds its writes pass by the short write
    // and the size limit.
    return opened(name, inner_->open(name, expected), false);
}

FileError FaultInjectingFileSystem::allowWriting(FileHandle file) {
    const auto found = files_.find(file);
    if (found != files_.end() && !found->second.writable) {
        if (auto fault = faults_.take(FileOp::Open, found->second.name)) return *fault;
    }
    // The entry becomes writable only after the inner file system has agreed; a refused request
    // can meet an Open fault again on the next try.
    const FileError error = inner_->allowWriting(file);
    if (error == FileError::None && found != files_.end()) found->second.writable = true;
    return error;
}

FileResult<std::uint64_t> FaultInjectingFileSystem::length(FileHandle file) {
    if (auto fault = take(FileOp::Length, file)) return {0, *fault};
    return inner_->length(file);
}

FileError FaultInjectingFileSystem::seek(FileHandle file, std::uint64_t offset) {
    if (auto fault = take(FileOp::Seek, file)) return *fault;
    const FileError error = inner_->seek(file, offset);
    // The position follows the inner file's own, so it moves only when the inner seek succeeded.
    // write measures the size limit from it.
    if (const auto found = files_.find(file); found != files_.end() && error == FileError::None)
        found->second.position = offset;
    return error;
}

FileResult<std::size_t> FaultInjectingFileSystem::read(FileHandle file,
                                                       std::span<std::uint8_t> buffer) {
    if (auto fault = take(FileOp::Read, file)) return {0, *fault};
    const FileResult<std::size_t> result = inner_->read(file, buffer);
    // Advances by the bytes really read, so a read cut short by the end of the file keeps the
    // position in step.
    if (const auto found = files_.find(file); found != files_.end())
        found->second.position += result.value;
    return result;
}

// A positioned read fails where either of its two halves would.
FileResult<std::size_t> FaultInjectingFileSystem::readAt(FileHandle file, std::uint64_t offset,
                                                         std::span<std::uint8_t> buffer) {
    // Seek is asked before Read, so when both are armed the Read fault waits for another call. The
    // tracked position is not changed by a positioned read.
    if (auto fault = take(FileOp::Seek, file)) return {0, *fault};
    if (auto fault = take(FileOp::Read, file)) return {0, *fault};
    const auto found = files_.find(file);
    if (found == files_.end()) return inner_->readAt(file, offset, buffer);
    const auto spot = faults_.takeBadSpot(found->second.name, offset, buffer.size());
    if (!spot) return inner_->readAt(file, offset, buffer);
    const FileResult<std::size_t> before = inner_->readAt(file, offset, buffer.first(spot->first));
    // A file that ends before the spot never reaches it.
    if (!before.ok() || before.value < spot->first) return before;
    // Count and error are returned together: with the spot 400 bytes in, the first 400 bytes of
    // the buffer are filled and the kind says why the rest is not.
    return {before.value, spot->second};
}

// A fault stops the write outright. Otherwise the short write and the size limit each lower
// allowed, the smaller one counts, and a write that was cut reports DiskFull after its first part
// has gone through.
FileError FaultInjectingFileSystem::write(FileHandle file, std::span<const std::uint8_t> bytes) {
    if (auto fault = take(FileOp::Write, file)) return *fault;
    const auto found = files_.find(file);
    // Asked before takeShortWrite, so a write to a file not open for writing leaves the short
    // write armed.
    if (found == files_.end() || !found->second.writable) return inner_->write(file, bytes);
    OpenFile& open = found->second;
    std::size_t allowed = bytes.size();
    if (const std::optional<std::size_t> shortWrite = faults_.takeShortWrite(open.name))
        allowed = std::min(allowed, *shortWrite);
    const std::optional<std::uint64_t>& limit = faults_.sizeLimit();
    const bool limited = limit && open.position + allowed > *limit;
    if (limited) {
        faults_.takeSizeLimit();
        // With a limit of 1000, a write of 300 bytes at 900 may still put down 100. At 1200 the
        // min turns the difference into 0, where a plain subtraction would wrap to a huge number.
        allowed = static_cast<std::size_t>(*limit - std::min(*limit, open.position));
    }
    if (allowed >= bytes.size()) {
        const FileError error = inner_->write(file, bytes);
        if (error == FileError::None) open.position += bytes.size();
        return error;
    }
    // With nothing allowed, the inner file system is not asked for an empty write. An error of its
    // own outranks DiskFull, and the position then stays where it was.
    const FileError error =
        allowed > 0 ? inner_->write(file, bytes.first(allowed)) : FileError::None;
    if (error == FileError::None) open.position += allowed;
    return error != FileError::None ? error : FileError::DiskFull;
}

FileError FaultInjectingFileSystem::flush(FileHandle file) {
    if (auto fault = take(FileOp::Flush, file)) return *fault;
    return inner_->flush(file);
}

// With the entry gone, later calls on this handle take no faults and are left to the inner file
// system.
void FaultInjectingFileSystem::close(FileHandle file) {
    files_.erase(file);
    inner_->close(file);
}

// No FileOp stands for identifying a file, so both forms go straight through and cannot be made to
// fail.
std::optional<FileIdentity> FaultInjectingFileSystem::identify(std::string_view name) {
    return inner_->identify(name);
}

std::optional<FileIdentity> FaultInjectingFileSystem::identify(FileHandle file) {
    return inner_->identify(file);
}

// The name is kept for matching although the file does not bear it yet, so a Rename fault limited
// to that name finds it in nameFile.
FileResult<FileHandle> FaultInjectingFileSystem::openUnnamed(std::string_view name) {
    if (auto fault = faults_.take(FileOp::Open, name)) return {0, *fault};
    return opened(name, inner_->openUnnamed(name), true);
}

FileError FaultInjectingFileSystem::nameFile(FileHandle file) {
    if (auto fault = take(FileOp::Rename, file)) return *fault;
    return inner_->nameFile(file);
}

FileResult<DataRange> FaultInjectingFileSystem::dataFrom(FileHandle file, std::uint64_t offset) {
    if (auto fault = take(FileOp::Seek, file)) return {{}, *fault};
    return inner_->dataFrom(file, offset);
}

// Only a Write fault applies: a waiting short write is not used up, and the tracked position stays
// as it is.
FileError FaultInjectingFileSystem::setLength(FileHandle file, std::uint64_t length) {
    if (auto fault = take(FileOp::Write, file)) return *fault;
    return inner_->setLength(file, length);
}

}  // namespace zephyra
