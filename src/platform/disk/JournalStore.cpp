/*
 * Keeps a journal on the disk for each host file, and turns journal faults into texts.
 * JournalFile::open goes through openDirectory, openJournal and read, after which bytes_ holds the
 * raw journal and contents_ its parsed form, with offsets into bytes_. A writer then calls
 * makeRoom for a serial and space, append for its records and flush to get them onto the disk.
 * written_ and entryChanged_ remember what flush still has to sync, and the lock lasts while fd_
 * is open.
 */
#include "platform/disk/JournalStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>

namespace zephyra {

namespace fs = std::filesystem;

namespace {

constexpr mode_t privateDirectory = 0700, privateFile = 0600;
// Tries at opening and locking the journal while other runs write it anew under its name.
constexpr int lockTries = 8;

JournalFault systemFault(int error) {
    return {JournalFault::Kind::System, error};
}

JournalFault lastError() {
    return systemFault(errno);
}

// The user's own, and nobody else may change it (or, for a journal, read it).
bool isPrivate(const struct stat& st, mode_t closedBits) {
    // closedBits are the mode bits that must be off. A directory of mode 0755 passes with the two
    // write bits asked for, while a journal of mode 0644 fails with 077.
    return st.st_uid == ::geteuid() && (st.st_mode & closedBits) == 0;
}

// Makes each missing directory of path, the last one included, as a private one.
std::optional<JournalFault> makeDirectories(const fs::path& path) {
    fs::path made;
    for (const fs::path& part : path) {
        made /= part;
        if (::mkdir(made.c_str(), privateDirectory) == 0 || errno == EEXIST) continue;
        // A host may refuse to make what is there already for another reason first.
        const JournalFault fault = lastError();
        // The fault was taken first because stat may overwrite errno. stat follows links, so a
        // linked directory higher up in the path is accepted.
        struct stat st {};
        if (::stat(made.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fault;
    }
    return std::nullopt;
}

}  // namespace

std::string noticeText(const JournalFault& fault) {
    switch (fault.kind) {
        case JournalFault::Kind::NoDirectory:
            return "NEITHER XDG_STATE_HOME NOR HOME NAMES A DIRECTORY FOR IT";
        case JournalFault::Kind::NotPrivate:
            return "ITS DIRECTORY IS A LINK, ANOTHER USER'S OR OPEN TO OTHERS";
        case JournalFault::Kind::InUse:
            return "ANOTHER RUN IS WRITING THE JOURNAL OF THIS FILE";
        case JournalFault::Kind::OtherVersion:
            return "THE JOURNAL OF THIS FILE IS OF ANOTHER VERSION";
        case JournalFault::Kind::System:
            break;
    }
    switch (fault.error) {
        case ENOSPC:
        case EDQUOT:
            return "THE DISK OF THE JOURNAL IS FULL";
        case EROFS:
            return "THE DISK OF THE JOURNAL IS READ-ONLY";
        case EACCES:
        case EPERM:
            return "THE DIRECTORY OF THE JOURNAL CANNOT BE WRITTEN";
        case ENOENT:
        case ENOTDIR:
            return "THE DIRECTORY OF THE JOURNAL CANNOT BE MADE";
        case ELOOP:
            return "THE JOURNAL OF THIS FILE IS A SYMBOLIC LINK";
        default:
            return "THE DISK OF THE JOURNAL FAILED (ERROR " + std::to_string(fault.error) + ")";
    }
}

std::string messageText(const JournalFault& fault) {
    switch (fault.kind) {
        case JournalFault::Kind::NoDirectory:
            return "neither XDG_STATE_HOME nor HOME names a directory for the journal";
        case JournalFault::Kind::NotPrivate:
            return "the journal's directory or file is a symbolic link, another user's, or open "
                   "to others";
        case JournalFault::Kind::InUse:
            return "another run is writing the journal of this file";
        case JournalFault::Kind::OtherVersion:
            return "the journal of this file is of a version this program does not read";
        case JournalFault::Kind::System:
            break;
    }
    return std::strerror(fault.error);
}

// An absolute stateHome wins; a relative one is passed over. The password entry stands in only for
// a missing or empty home, not for a relative one, which gives an empty path. JournalFile::open
// reports that as NoDirectory.
fs::path journalDirectory(const char* stateHome, const char* home) {
    if (stateHome != nullptr && fs::path(stateHome).is_absolute())
        return fs::path(stateHome) / "zephyra";
    if (home == nullptr || *home == '\0') {
        const struct passwd* entry = ::getpwuid(::geteuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home == nullptr || !fs::path(home).is_absolute()) return {};
    return fs::path(home) / ".local" / "state" / "zephyra";
}

// Both numbers are in hexadecimal: device 2049 and inode 255 give "801-ff.journal". The birth time
// is not in the name, so a later file with the same inode reaches the same journal, and holds must
// tell them apart.
std::string journalName(const journal::FileRecord& file) {
    char name[64];
    std::snprintf(name, sizeof name, "%llx-%llx.journal",
                  static_cast<unsigned long long>(file.device),
                  static_cast<unsigned long long>(file.inode));
    return name;
}

std::optional<journal::FileRecord> fileRecordOf(int fd, std::uint64_t& length) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    length = static_cast<std::uint64_t>(st.st_size);
    journal::FileRecord file{st.st_dev, st.st_ino};
    struct statx sx {};
    // The call may succeed without a birth time, so the mask is checked too; otherwise both fields
    // stay zero, which holds takes as unknown.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0) {
        file.bornSeconds = sx.stx_btime.tv_sec;
        file.bornNanoseconds = sx.stx_btime.tv_nsec;
    }
    return file;
}

JournalFile::~JournalFile() {
    close();
}

// No fault does not mean there is a journal: unless access is Write, a missing directory or file
// leaves fd_ at -1 and the contents empty. The helpers may return a fault with descriptors still
// open; the close at the end takes care of them.
std::optional<JournalFault> JournalFile::open(const fs::path& directory,
                                              const journal::FileRecord& file, Access access) {
    close();
    directory_ = directory;
    name_ = journalName(file);
    if (directory.empty()) return JournalFault{JournalFault::Kind::NoDirectory};
    std::optional<JournalFault> fault = openDirectory(access == Access::Write);
    if (!fault && dirFd_ >= 0) fault = openJournal(access);
    if (!fault && fd_ >= 0) fault = read();
    if (fault) close();
    return fault;
}

std::optional<JournalFault> JournalFile::openDirectory(bool create) {
    if (create) {
        if (std::optional<JournalFault> fault = makeDirectories(directory_)) return fault;
    }
    dirFd_ = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd_ < 0) {
        const int error = errno;
        // Nothing was ever journalled here.
        if (error == ENOENT && !create) return std::nullopt;
        // The error number alone does not tell a link from another thing that is no directory, so
        // lstat asks. The number was saved before, as this call may change errno.
        struct stat st {};
        if (::lstat(directory_.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return JournalFault{JournalFault::Kind::NotPrivate};
        return systemFault(error);
    }
    struct stat st {};
    if (::fstat(dirFd_, &st) != 0) return lastError();
    if (!isPrivate(st, S_IWGRP | S_IWOTH)) return JournalFault{JournalFault::Kind::NotPrivate};
    return std::nullopt;
}

std::optional<JournalFault> JournalFile::openJournal(Access access) {
    // O_NONBLOCK keeps the open from hanging on a pipe under the journal's name, which the S_ISREG
    // test then refuses. O_APPEND puts each write at the end of the file as it is then, also after
    // makeRoom has shortened it.
    const int flags = (access == Access::Read ? O_RDONLY : O_RDWR | O_APPEND) |
                      (access == Access::Write ? O_CREAT : 0) | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK |
                      O_CLOEXEC;
    // Another run may write the journal anew and rename it into place between the open and the
    // lock: the lock counts only on the file the name still reaches.
    for (int tries = 0; tries < lockTries; ++tries) {
        fd_ = ::openat(dirFd_, name_.c_str(), flags, privateFile);
        if (fd_ < 0) {
            const int error = errno;
            if (error == ENOENT && access != Access::Write) return std::nullopt;
            return systemFault(error);
        }
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return lastError();
        if (!S_ISREG(st.st_mode) || !isPrivate(st, 077))
            return JournalFault{JournalFault::Kind::NotPrivate};
        // Readers take no lock, so they may meet a record another run is still writing; parse
        // counts it as a torn tail.
        if (access == Access::Read) return std::nullopt;
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
            return errno == EWOULDBLOCK ? JournalFault{JournalFault::Kind::InUse} : lastError();
        struct stat named {};
        // If the name now leads to another inode, the lock is on a journal already replaced, and
        // records written there would be lost with it. The file is then closed and the name opened
        // again.
        if (::fstatat(dirFd_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == st.st_dev && named.st_ino == st.st_ino) {
            // A journal made just now is the directory's news.
            entryChanged_ = st.st_size == 0;
            return std::nullopt;
        }
        ::close(fd_);
        fd_ = -1;
    }
    return JournalFault{JournalFault::Kind::InUse};
}

std::optional<JournalFault> JournalFile::read() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return lastError();
    bytes_.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes_.size()) {
        const ssize_t n =
            ::pread(fd_, bytes_.data() + done, bytes_.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return lastError();
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes_.resize(done);
    contents_ = journal::parse(bytes_);
    return std::nullopt;
}

// Only a sound journal can hold a file. With the same device and inode, birth times of 100 and 200
// seconds mean two files; where either side has no birth time, device and inode decide alone.
bool JournalFile::holds(const journal::FileRecord& file) const {
    const journal::FileRecord& kept = contents_.file;
    // A birth time counts where both the journal and the host know it.
    const bool bornKnown = (kept.bornSeconds | kept.bornNanoseconds) != 0 &&
                           (file.bornSeconds | file.bornNanoseconds) != 0;
    return contents_.head == journal::Contents::Head::Sound && kept.device == file.device &&
           kept.inode == file.inode &&
           (!bornKnown ||
            (kept.bornSeconds == file.bornSeconds && kept.bornNanoseconds == file.bornNanoseconds));
}

// Leaves the journal ending in a sound record, ready for append, and sets serial for the viewing
// about to begin. A damaged journal, or one of another file, is replaced by a fresh one and
// numbering starts again at 1.
std::optional<JournalFault> JournalFile::makeRoom(const journal::FileRecord& file,
                                                  const JournalLimits& limits,
                                                  std::uint32_t& serial) {
    using journal::Contents;
    if (contents_.head == Contents::Head::OtherVersion)
        return JournalFault{JournalFault::Kind::OtherVersion};
    serial = 1;
    if (contents_.head == Contents::Head::Empty) {
        const std::string start = journal::encodeStart(file);
        if (std::optional<JournalFault> fault = append(start)) return fault;
        bytes_.assign(start.begin(), start.end());
        contents_ = journal::parse(bytes_);
        return std::nullopt;
    }
    if (!holds(file)) return rewrite(file, {});
    const std::vector<journal::Viewing>& viewings = contents_.viewings;
    // Taken from the newest viewing, even one about to be dropped, and before rewrite replaces the
    // contents this refers to.
    serial = viewings.empty() ? 1 : viewings.back().record.serial + 1;
    // The newest viewings that fit beside the one beginning.
    std::deque<const journal::Viewing*> kept;
    std::uint64_t size =
        contents_.viewings.empty() ? contents_.soundLength : contents_.viewings.front().begin;
    for (auto v = viewings.rbegin(); v != viewings.rend(); ++v) {
        if (v->changes.empty()) continue;
        // The 1 is the place of the viewing beginning: with a limit of 3 and changed viewings 1 to
        // 4, viewings 4 and 3 stay and the new one is 5. The byte limit counts only what is kept,
        // not what the new viewing will add.
        if (kept.size() + 1 >= limits.viewings || size + (v->end - v->begin) > limits.bytes) break;
        size += v->end - v->begin;
        kept.push_front(&*v);
    }
    if (kept.size() < viewings.size()) return rewrite(file, {kept.begin(), kept.end()});
    // parse stops at the first bad record, so anything appended behind a torn tail would never be
    // read. A rewrite drops the tail by itself.
    if (contents_.tornTail) {
        if (::ftruncate(fd_, static_cast<off_t>(contents_.soundLength)) != 0) return lastError();
        bytes_.resize(contents_.soundLength);
        contents_.tornTail = false;
    }
    return std::nullopt;
}

// Builds the new journal beside the old and renames it into place, so the name leads to either the
// old one or the new one, whole. The kept records are copied byte for byte from bytes_, which
// therefore changes only at the end. On failure the old descriptor, its lock and the contents stay
// in use.
std::optional<JournalFault> JournalFile::rewrite(const journal::FileRecord& file,
                                                 const std::vector<const journal::Viewing*>& kept) {
    std::string fresh = journal::encodeStart(file);
    for (const journal::Viewing* viewing : kept)
        fresh.append(reinterpret_cast<const char*>(bytes_.data() + viewing->begin),
                     viewing->end - viewing->begin);
    const std::string newName = name_ + ".new";
    // One left by a run that stopped while writing it is of no use.
    ::unlinkat(dirFd_, newName.c_str(), 0);
    const int fd =
        ::openat(dirFd_, newName.c_str(),
                 O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFile);
    if (fd < 0) return lastError();
    const int previousFd = fd_;
    fd_ = fd;
    std::optional<JournalFault> fault;
    // Locked before it gets the journal's name, so that no other run can take the lock once the
    // name leads here.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) fault = lastError();
    if (!fault) fault = append(fresh);
    // Whole on the disk before it takes the journal's name.
    if (!fault && ::fsync(fd_) != 0) fault = lastError();
    if (!fault && ::renameat(dirFd_, newName.c_str(), dirFd_, name_.c_str()) != 0)
        fault = lastError();
    if (fault) {
        ::unlinkat(dirFd_, newName.c_str(), 0);
        ::close(fd_);
        fd_ = previousFd;
        return fault;
    }
    ::close(previousFd);
    entryChanged_ = true;
    bytes_.assign(fresh.begin(), fresh.end());
    contents_ = journal::parse(bytes_);
    return std::nullopt;
}

// A write may take only part, so it goes on with the rest. A failure can leave part of a record in
// the file, which the next reader sees as a torn tail. bytes_ and contents_ are not brought up to
// date here.
std::optional<JournalFault> JournalFile::append(std::string_view records) {
    while (!records.empty()) {
        const ssize_t n = ::write(fd_, records.data(), records.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return lastError();
        // Only a full disk takes less than all.
        if (n == 0) return systemFault(ENOSPC);
        records.remove_prefix(static_cast<std::size_t>(n));
        written_ = true;
    }
    return std::nullopt;
}

std::optional<JournalFault> JournalFile::flush() {
    if (written_ && ::fsync(fd_) != 0) return lastError();
    written_ = false;
    // A new or renamed file may be lost in a crash until its directory is synced too. EINVAL is
    // let pass because some file systems cannot sync a directory. Each flag is cleared only after
    // its sync, so a failed flush can be tried again.
    if (entryChanged_ && ::fsync(dirFd_) != 0 && errno != EINVAL) return lastError();
    entryChanged_ = false;
    return std::nullopt;
}

// Closing fd_ gives up the lock. The contents go back to an empty head, so holds says no until the
// next open.
void JournalFile::close() {
    if (fd_ >= 0) ::close(fd_);
    if (dirFd_ >= 0) ::close(dirFd_);
    fd_ = dirFd_ = -1;
    bytes_.clear();
    contents_ = {};
    written_ = entryChanged_ = false;
}

}  // namespace zephyra
