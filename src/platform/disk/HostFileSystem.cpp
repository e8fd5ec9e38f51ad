#include "platform/disk/HostFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <vector>

#include "platform/disk/DosNames.h"

namespace zephyra {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t largestSize = std::numeric_limits<std::uint32_t>::max();

// How far a DOS path could be followed on the host.
enum class PathFault { None, NoDrive, NoPath, Unreadable };

struct Resolved {
    PathFault fault = PathFault::None;
    int error = 0;                    // the errno value of an unreadable directory
    fs::path root;                    // the drive's directory, which no path may leave
    fs::path dir;                     // the host directory holding the last component
    bool subdirectory = false;        // dir lies below the drive's root
    std::string last;                 // the last component in upper case; empty when the path
                                      // names a directory itself
    std::optional<std::string> host;  // the host name of the last component, when it exists
};

bool isDirectory(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The host name of the entry of dir whose DOS name is dosName. error is set when dir cannot be
// read.
std::optional<std::string> findHostName(const fs::path& dir, const std::string& dosName,
                                        int& error) {
    error = 0;
    if (!dosNames::isValid(dosName)) return std::nullopt;
    // A host name already in upper case is the DOS name of its entry (it comes first of all the
    // names differing from it only in case), so the common case needs no listing.
    struct stat st {};
    if (::lstat((dir / dosName).c_str(), &st) == 0) return dosName;
    dosNames::Listing listing;
    error = dosNames::listDirectory(dir, listing);
    if (error != 0) return std::nullopt;
    const std::optional<std::string_view> host = listing.hostName(dosName);
    if (!host) return std::nullopt;
    return std::string(*host);
}

// Whether path is a symbolic link that leads out of the tree below root. Such a link counts as a
// dangling one: nothing outside a drive is ever listed, entered, opened or created through it.
bool leadsOutside(const fs::path& path, const fs::path& root) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    const std::optional<fs::path> target = dosNames::resolvedPath(path);
    if (!target) return true;
    const std::optional<fs::path> top = dosNames::resolvedPath(root);
    if (!top) return true;
    return std::mismatch(top->begin(), top->end(), target->begin(), target->end()).first !=
           top->end();
}

// Follows a DOS path component by component. ".." never leaves the drive's root; names without a
// drive are looked up in the current directory.
Resolved resolve(const DriveMap& drives, std::string_view name) {
    Resolved r;
    fs::path base = drives.currentDirectory;
    if (name.size() >= 2 && name[1] == ':') {
        const char letter = dosNames::upper(name.substr(0, 1))[0];
        if (letter < 'A' || letter > 'Z' || !drives.mounted(letter)) {
            r.fault = PathFault::NoDrive;
            return r;
        }
        base = *drives.roots[static_cast<std::size_t>(letter - 'A')];
        name.remove_prefix(2);
    }
    r.root = base;
    std::vector<std::string> components;
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t end = std::min(name.find('\\', start), name.size());
        if (end > start) components.push_back(dosNames::upper(name.substr(start, end - start)));
        start = end + 1;
    }
    const bool namesDirectory = name.empty() || name.back() == '\\';
    fs::path here = base;
    std::vector<std::string> hostParts;
    const auto rebuild = [&] {
        here = base;
        for (const std::string& part : hostParts)
            here /= part;
    };
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::string& component = components[i];
        if (component == ".") continue;
        if (component == "..") {
            if (!hostParts.empty()) hostParts.pop_back();
            rebuild();
            continue;
        }
        int error = 0;
        std::optional<std::string> host = findHostName(here, component, error);
        if (error != 0) {
            r.fault =
                error == ENOENT || error == ENOTDIR ? PathFault::NoPath : PathFault::Unreadable;
            r.error = error;
            return r;
        }
        if (i + 1 == components.size() && !namesDirectory) {
            r.last = component;
            r.host = std::move(host);
            break;
        }
        if (!host || !isDirectory(here / *host) || leadsOutside(here / *host, base)) {
            r.fault = PathFault::NoPath;
            return r;
        }
        hostParts.push_back(std::move(*host));
        here /= hostParts.back();
    }
    r.dir = here;
    r.subdirectory = !hostParts.empty();
    return r;
}

struct EntryInfo {
    std::uint8_t attributes = 0;
    std::uint64_t size = 0;
    std::uint64_t device = 0, inode = 0;
    bool locked = false;  // the owner's write permission is clear: read-only for every user
};

// Whether this user could give the file its write permission back: only its owner (or the
// superuser) may, and nobody on a read-only mount.
bool attributeChangeable(int dirFd, const char* name, const struct stat& st) {
    const uid_t user = ::geteuid();
    if (user != 0 && user != st.st_uid) return false;
    const int fd = ::openat(dirFd, name, O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    struct statvfs vfs {};
    const bool readOnlyMount = ::fstatvfs(fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
    ::close(fd);
    return !readOnlyMount;
}

// The DOS view of a host entry, following symbolic links; a dangling link is a system entry.
std::optional<EntryInfo> inspect(int dirFd, const char* name, bool hidden) {
    EntryInfo info;
    if (hidden) info.attributes |= attr::Hidden;
    struct stat st {};
    if (::fstatat(dirFd, name, &st, 0) != 0) {
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        info.attributes |= attr::System;
        return info;
    }
    if (S_ISDIR(st.st_mode)) {
        info.attributes |= attr::Directory;
    } else if (S_ISREG(st.st_mode)) {
        info.attributes |= attr::Archive;
        info.size = static_cast<std::uint64_t>(st.st_size);
    } else {
        info.attributes |= attr::System;
    }
    // A file this user cannot make writable is shown as on a write-protected disk: it opens at
    // once for viewing and refuses writing, instead of asking for an attribute change that must
    // fail.
    info.locked = (st.st_mode & S_IWUSR) == 0;
    if (info.locked && attributeChangeable(dirFd, name, st)) info.attributes |= attr::ReadOnly;
    info.device = st.st_dev;
    info.inode = st.st_ino;
    return info;
}

// An entry that is a link leading out of the drive shows as a dangling link.
std::optional<EntryInfo> confined(std::optional<EntryInfo> info, const fs::path& path,
                                  const fs::path& root) {
    if (info && (info->attributes & attr::System) == 0 && leadsOutside(path, root))
        return EntryInfo{.attributes = static_cast<std::uint8_t>(
                             attr::System | (info->attributes & attr::Hidden))};
    return info;
}

std::optional<EntryInfo> inspect(const Resolved& r) {
    const fs::path path = r.dir / *r.host;
    return confined(inspect(AT_FDCWD, path.c_str(), r.host->front() == '.'), path, r.root);
}

bool isSystem(const EntryInfo& info) {
    return (info.attributes & attr::System) != 0;
}
bool isLocked(const EntryInfo& info) {
    return info.locked;
}
bool isDirectory(const EntryInfo& info) {
    return (info.attributes & attr::Directory) != 0;
}

enum class Access { Reading, Writing };

FileError kindOf(int error, Access access) {
    switch (error) {
        case ENOENT:
            return FileError::NotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return FileError::PathNotFound;
        case EISDIR:
        case ETXTBSY:
        case EBUSY:
            return FileError::AccessError;
        case EACCES:
        case EPERM:
            return access == Access::Writing ? FileError::PermissionDenied : FileError::AccessError;
        case EROFS:
            return FileError::PermissionDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return FileError::DiskFull;
        case EMFILE:
        case ENFILE:
            return FileError::TooManyFiles;
        case EEXIST:
            return FileError::FileExists;
        default:
            return FileError::NotReady;
    }
}

// A refused write open: whatever the reason the host gives, it is a write-protected disk.
FileError writeRefusal(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            return FileError::PermissionDenied;
        default:
            return kindOf(error, Access::Writing);
    }
}

struct Opened {
    int fd = -1;
    int error = 0;  // the errno value when nothing was opened; 0 when what opened was no file
    struct stat st {};
};

// Opens path without waiting: a pipe or a device that has taken the name since it was looked at
// cannot hold the open, and is closed again at once.
Opened openOrdinary(const char* path, int flags, mode_t mode = 0) {
    Opened o;
    o.fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    if (o.fd < 0) {
        o.error = errno;
        return o;
    }
    if (::fstat(o.fd, &o.st) != 0 || !S_ISREG(o.st.st_mode)) {
        ::close(o.fd);
        o.fd = -1;
        return o;
    }
    ::fcntl(o.fd, F_SETFL, ::fcntl(o.fd, F_GETFL) & ~O_NONBLOCK);
    return o;
}

bool sameFile(const struct stat& st, const FileIdentity& identity) {
    return st.st_dev == identity.device && st.st_ino == identity.inode;
}

// The path through which a descriptor reaches its own file, whatever its name is now.
std::string descriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

FileError kindOf(const Resolved& r) {
    switch (r.fault) {
        case PathFault::None:
            return FileError::None;
        case PathFault::NoDrive:
        case PathFault::NoPath:
            return FileError::PathNotFound;
        case PathFault::Unreadable:
            break;
    }
    return kindOf(r.error, Access::Reading);
}

// A directory that cannot be read, as a search or an attribute change reports it.
template <class Status>
Status unreadableStatus(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return Status::PathNotFound;
        case EACCES:
        case EPERM:
            return Status::AccessDenied;
        default:
            return Status::NotReady;
    }
}

FindStatus searchStatus(const Resolved& r) {
    switch (r.fault) {
        case PathFault::None:
            return FindStatus::Found;
        case PathFault::NoDrive:
            return FindStatus::NotReady;
        case PathFault::NoPath:
            return FindStatus::PathNotFound;
        case PathFault::Unreadable:
            break;
    }
    return unreadableStatus<FindStatus>(r.error);
}

}  // namespace

// One directory read by find first and continued by find next: the names are read and sorted at
// once, each entry is looked at only when its turn comes.
struct HostFileSystem::Search {
    fs::path dir, root;  // the directory searched and its drive's
    std::string pattern;
    int searchAttr = 0;
    std::size_t dotsLeft = 0;   // "." and ".." still to come in a subdirectory
    dosNames::Listing listing;  // holds the directory open
    std::size_t next = 0;
};

HostFileSystem::HostFileSystem(DriveMap drives, ReadOnlyCrashHooks crashHooks)
    : drives_(std::move(drives)), crashHooks_(crashHooks) {}

HostFileSystem::~HostFileSystem() {
    for (const auto& [handle, file] : files_)
        ::close(file.fd);
    for (const auto& [id, mode] : clearedModes_)
        disarm(id);
}

void HostFileSystem::disarm(FileId id) const {
    if (crashHooks_.disarm != nullptr) crashHooks_.disarm(id.device, id.inode);
}

FindStatus HostFileSystem::findEntry(std::string_view searchPath, int searchAttr, DirEntry& entry) {
    if (searchPath.empty()) {
        if (!search_) return FindStatus::NoMoreEntries;
        return nextSearchEntry(entry);
    }
    search_.reset();

    // The directory ends at the last "\\" or after the drive letter; the pattern follows it.
    std::size_t patternStart = searchPath.rfind('\\');
    if (patternStart != std::string_view::npos) {
        ++patternStart;
    } else {
        patternStart = searchPath.size() >= 2 && searchPath[1] == ':' ? 2 : 0;
    }
    const std::string_view dirPart = searchPath.substr(0, patternStart);
    const std::string pattern = dosNames::upper(searchPath.substr(patternStart));
    const Resolved dir = resolve(drives_, dirPart);
    if (dir.fault != PathFault::None) return searchStatus(dir);
    if (pattern.empty()) return FindStatus::FileNotFound;

    auto search = std::make_unique<Search>();
    search->listing.dirFd = ::open(dir.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (search->listing.dirFd < 0) return unreadableStatus<FindStatus>(errno);
    search->dir = dir.dir;
    search->root = dir.root;
    search->pattern = pattern;
    search->searchAttr = searchAttr;
    const bool wildcard = dosNames::hasWildcard(pattern);
    if (wildcard) {
        if (const int error = dosNames::readHostNames(search->listing.dirFd, search->listing.hosts))
            return unreadableStatus<FindStatus>(error);
        search->listing.nameEntries();
        if (dir.subdirectory) search->dotsLeft = 2;
    } else {
        int error = 0;
        if (std::optional<std::string> host = findHostName(dir.dir, pattern, error)) {
            search->listing.hosts.add(*host);
            search->listing.entries.push_back({dosNames::DosName(pattern), 0});
        } else if (error != 0) {
            return unreadableStatus<FindStatus>(error);
        }
    }
    search_ = std::move(search);
    const FindStatus status = nextSearchEntry(entry);
    return status == FindStatus::NoMoreEntries && !wildcard ? FindStatus::FileNotFound : status;
}

FindStatus HostFileSystem::nextSearchEntry(DirEntry& entry) {
    Search& s = *search_;
    const int unwanted = (attr::Hidden | attr::System | attr::Directory) & ~s.searchAttr;
    while (s.dotsLeft > 0) {
        const std::string name = s.dotsLeft-- == 2 ? "." : "..";
        if (!dosNames::matches(s.pattern, name) || (attr::Directory & unwanted) != 0) continue;
        entry = {name, attr::Directory, 0, {}};
        return FindStatus::Found;
    }
    while (s.next < s.listing.entries.size()) {
        const dosNames::NamedEntry& candidate = s.listing.entries[s.next++];
        const std::string name = candidate.dos.text();
        if (!dosNames::matches(s.pattern, name)) continue;
        const std::string host(s.listing.hosts[s.listing.hostIndex(candidate)]);
        const std::optional<EntryInfo> info = confined(
            inspect(s.listing.dirFd, host.c_str(), host.front() == '.'), s.dir / host, s.root);
        if (!info) continue;  // gone since the names were read
        if ((info->attributes & unwanted) != 0) continue;
        entry = {name,
                 info->attributes,
                 static_cast<std::uint32_t>(std::min(info->size, largestSize)),
                 {info->device, info->inode}};
        return FindStatus::Found;
    }
    return FindStatus::NoMoreEntries;
}

DosError HostFileSystem::setFileAttributes(std::string_view name, int attributes) {
    const Resolved r = resolve(drives_, name);
    if (r.fault != PathFault::None) {
        return r.fault == PathFault::Unreadable ? unreadableStatus<DosError>(r.error)
                                                : DosError::PathNotFound;
    }
    if (r.last.empty()) return DosError::AccessDenied;
    if (!r.host) return DosError::FileNotFound;
    const std::optional<EntryInfo> info = inspect(r);
    if (!info) return DosError::FileNotFound;
    if (isDirectory(*info) || isSystem(*info)) return DosError::AccessDenied;
    return changeCheckedAttributes(r.dir / *r.host, attributes,
                                   FileIdentity{info->device, info->inode});
}

DosError HostFileSystem::setFileAttributes(std::string_view name, int attributes,
                                           const FileIdentity& expected) {
    const Resolved r = resolve(drives_, name);
    if (r.fault != PathFault::None) {
        return r.fault == PathFault::Unreadable ? unreadableStatus<DosError>(r.error)
                                                : DosError::PathNotFound;
    }
    if (r.last.empty() || !r.host) return DosError::FileNotFound;
    return changeCheckedAttributes(r.dir / *r.host, attributes, expected);
}

DosError HostFileSystem::setFileAttributes(FileHandle file, int attributes) {
    const OpenFile* f = openFile(file);
    if (f == nullptr) return DosError::FileNotFound;
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return DosError::NotReady;
    return changeAttributes(f->fd, FileId{st.st_dev, st.st_ino}, st.st_mode & 07777, attributes);
}

DosError HostFileSystem::changeCheckedAttributes(const std::filesystem::path& path, int attributes,
                                                 const FileIdentity& expected) {
    // A path-only descriptor opens nothing (no pipe, no device) and needs no read permission.
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return DosError::FileNotFound;
    struct stat st {};
    DosError status = DosError::FileNotFound;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && sameFile(st, expected)) {
        status = changeAttributes(fd, FileId{st.st_dev, st.st_ino}, st.st_mode & 07777, attributes);
    }
    ::close(fd);
    return status;
}

DosError HostFileSystem::changeAttributes(int fd, FileId id, std::uint32_t permissions,
                                          int attributes) {
    const bool locked = (permissions & S_IWUSR) == 0;
    std::uint32_t wanted = permissions;
    if ((attributes & attr::ReadOnly) != 0) {
        if (locked) return DosError::None;
        const auto saved = clearedModes_.find(id);
        if (saved != clearedModes_.end()) {
            wanted = saved->second;
            clearedModes_.erase(saved);
            disarm(id);
        } else {
            wanted &= ~std::uint32_t{S_IWUSR};
        }
    } else {
        if (!locked) return DosError::None;
        clearedModes_[id] = permissions;
        if (crashHooks_.arm != nullptr)
            crashHooks_.arm(descriptorPath(fd), id.device, id.inode, permissions);
        wanted |= S_IWUSR;
    }
    int result = ::fchmod(fd, static_cast<mode_t>(wanted));
    // A path-only descriptor is changed through the link to its file.
    if (result != 0 && errno == EBADF)
        result = ::chmod(descriptorPath(fd).c_str(), static_cast<mode_t>(wanted));
    if (result != 0) {
        const int error = errno;
        return error == ENOENT ? DosError::FileNotFound : DosError::AccessDenied;
    }
    return DosError::None;
}

FileError HostFileSystem::deleteFile(std::string_view name) {
    const Resolved r = resolve(drives_, name);
    if (r.fault != PathFault::None) return kindOf(r);
    // Only ordinary files are deleted: directories, hidden and system entries are not seen.
    if (r.last.empty() || !r.host || r.host->front() == '.') return FileError::NotFound;
    const std::optional<EntryInfo> info = inspect(r);
    if (!info || isDirectory(*info) || isSystem(*info)) return FileError::NotFound;
    if (isLocked(*info)) return FileError::AccessError;
    if (::unlink((r.dir / *r.host).c_str()) != 0) return kindOf(errno, Access::Writing);
    clearedModes_.erase(FileId{info->device, info->inode});
    disarm(FileId{info->device, info->inode});
    return FileError::None;
}

FileResult<FileHandle> HostFileSystem::open(std::string_view name, OpenMode mode) {
    const Resolved r = resolve(drives_, name);
    if (r.fault != PathFault::None) return {0, kindOf(r)};
    if (r.last.empty()) return {0, FileError::AccessError};
    const Access access = mode == OpenMode::Read ? Access::Reading : Access::Writing;
    fs::path path;
    // Whatever the name reaches, a file, a directory or a link, is never touched by a new file.
    if (r.host && mode == OpenMode::CreateNew) return {0, FileError::FileExists};
    if (r.host) {
        const std::optional<EntryInfo> info = inspect(r);
        // Devices, pipes and dangling links are never opened, so no open can block or create a
        // file outside the tree.
        if (!info || isDirectory(*info) || isSystem(*info)) return {0, FileError::AccessError};
        // Read-only holds for every user, the superuser too.
        if (access == Access::Writing && isLocked(*info)) return {0, FileError::AccessError};
        path = r.dir / *r.host;
    } else {
        if (mode == OpenMode::Read) return {0, FileError::NotFound};
        if (!dosNames::isValid(r.last)) return {0, FileError::AccessError};
        path = r.dir / r.last;
    }
    int flags = 0;
    switch (mode) {
        case OpenMode::Read:
            flags = O_RDONLY;
            break;
        case OpenMode::ReadWrite:
            flags = O_RDWR | O_CREAT;
            break;
        case OpenMode::Output:
            flags = O_RDWR | O_CREAT | O_TRUNC;
            break;
        case OpenMode::CreateNew:
            flags |= O_RDWR | O_CREAT | O_EXCL;
            break;
    }
    Opened o = openOrdinary(path.c_str(), flags, 0666);
    bool writable = mode != OpenMode::Read;
    // An existing file the host will not let this user write (another owner, a read-only mount)
    // still opens, as a file on a write-protected disk does: it can be read, and writing it is
    // refused when it is tried.
    if (o.fd < 0 && r.host && mode == OpenMode::ReadWrite &&
        (o.error == EACCES || o.error == EPERM || o.error == EROFS)) {
        o = openOrdinary(path.c_str(), O_RDONLY);
        writable = false;
    }
    if (o.fd < 0) return {0, o.error != 0 ? kindOf(o.error, access) : FileError::AccessError};
    return {addOpenFile(OpenFile{o.fd, r.dir, path, writable}), FileError::None};
}

FileResult<FileHandle> HostFileSystem::open(std::string_view name, const FileIdentity& expected) {
    const Resolved r = resolve(drives_, name);
    if (r.fault != PathFault::None) return {0, kindOf(r)};
    if (r.last.empty() || !r.host) return {0, FileError::NotFound};
    const fs::path path = r.dir / *r.host;
    // Looked at before it is opened, so that nothing else there is opened at all.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {0, kindOf(errno, Access::Reading)};
    if (!S_ISREG(st.st_mode) || !sameFile(st, expected)) return {0, FileError::NotFound};
    const Opened o = openOrdinary(path.c_str(), O_RDONLY);
    if (o.fd < 0) return {0, o.error != 0 ? kindOf(o.error, Access::Reading) : FileError::NotFound};
    if (!sameFile(o.st, expected)) {
        ::close(o.fd);
        return {0, FileError::NotFound};
    }
    return {addOpenFile(OpenFile{o.fd, r.dir, path, false}), FileError::None};
}

FileHandle HostFileSystem::addOpenFile(OpenFile file) {
    const FileHandle handle = nextHandle_++;
    files_.emplace(handle, std::move(file));
    return handle;
}

FileError HostFileSystem::allowWriting(FileHandle file) {
    const auto found = files_.find(file);
    if (found == files_.end()) return FileError::NotReady;
    OpenFile& f = found->second;
    if (f.writable) return FileError::None;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return kindOf(errno, Access::Reading);
    // Read-only holds for every user, the superuser too.
    if ((st.st_mode & S_IWUSR) == 0) return FileError::PermissionDenied;
    Opened o = openOrdinary(descriptorPath(f.fd).c_str(), O_RDWR);
    // Without /proc the host path is opened, and taken only when it still is the same file.
    if (o.fd < 0 && o.error == ENOENT) o = openOrdinary(f.path.c_str(), O_RDWR);
    if (o.fd < 0) return o.error != 0 ? writeRefusal(o.error) : FileError::NotFound;
    if (o.st.st_dev != st.st_dev || o.st.st_ino != st.st_ino) {
        ::close(o.fd);
        return FileError::NotFound;
    }
    const off_t position = ::lseek(f.fd, 0, SEEK_CUR);
    if (position > 0) ::lseek(o.fd, position, SEEK_SET);
    ::close(f.fd);
    f.fd = o.fd;
    f.writable = true;
    return FileError::None;
}

const HostFileSystem::OpenFile* HostFileSystem::openFile(FileHandle file) const {
    const auto found = files_.find(file);
    return found == files_.end() ? nullptr : &found->second;
}

FileResult<std::uint64_t> HostFileSystem::length(FileHandle file) {
    const OpenFile* f = openFile(file);
    if (f == nullptr) return {0, FileError::NotReady};
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return {0, kindOf(errno, Access::Reading)};
    return {static_cast<std::uint64_t>(st.st_size), FileError::None};
}

FileError HostFileSystem::seek(FileHandle file, std::uint64_t offset) {
    const OpenFile* f = openFile(file);
    if (f == nullptr) return FileError::NotReady;
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        return FileError::AccessError;
    }
    if (::lseek(f->fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        return kindOf(errno, Access::Reading);
    }
    return FileError::None;
}

FileResult<std::size_t> HostFileSystem::read(FileHandle file, std::span<std::uint8_t> buffer) {
    const OpenFile* f = openFile(file);
    if (f == nullptr) return {0, FileError::NotReady};
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::read(f->fd, buffer.data() + done, buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return {done, kindOf(errno, Access::Reading)};
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return {done, FileError::None};
}

// One system call where the other way takes two, and the file's position stays.
FileResult<std::size_t> HostFileSystem::readAt(FileHandle file, std::uint64_t offset,
                                               std::span<std::uint8_t> buffer) {
    const OpenFile* f = openFile(file);
    if (f == nullptr) return {0, FileError::NotReady};
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return {0, FileError::AccessError};
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::pread(f->fd, buffer.data() + done, buffer.size() - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return {done, kindOf(errno, Access::Reading)};
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return {done, FileError::None};
}

FileError HostFileSystem::write(FileHandle file, std::span<const std::uint8_t> bytes) {
    const OpenFile* f = openFile(file);
    if (f == nullptr) return FileError::NotReady;
    if (!f->writable) return FileError::PermissionDenied;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(f->fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return kindOf(errno, Access::Writing);
        }
        if (n == 0) return FileError::DiskFull;
        done += static_cast<std::size_t>(n);
    }
    return FileError::None;
}

FileError HostFileSystem::flush(FileHandle file) {
    const OpenFile* f = openFile(file);
    if (f == nullptr) return FileError::NotReady;
    if (::fsync(f->fd) != 0) return kindOf(errno, Access::Writing);
    const int dirFd = ::open(f->dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return kindOf(errno, Access::Reading);
    // A directory on a file system that cannot flush it has nothing more to give.
    const bool flushed = ::fsync(dirFd) == 0 || errno == EINVAL || errno == EROFS;
    const int error = errno;
    ::close(dirFd);
    return flushed ? FileError::None : kindOf(error, Access::Writing);
}

void HostFileSystem::close(FileHandle file) {
    const auto found = files_.find(file);
    if (found == files_.end()) return;
    ::close(found->second.fd);
    files_.erase(found);
}

std::optional<FileIdentity> HostFileSystem::identify(std::string_view name) {
    const Resolved r = resolve(drives_, name);
    if (r.fault != PathFault::None || r.last.empty() || !r.host) return std::nullopt;
    struct stat st {};
    if (::stat((r.dir / *r.host).c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<FileIdentity> HostFileSystem::identify(FileHandle file) {
    const OpenFile* f = openFile(file);
    struct stat st {};
    if (f == nullptr || ::fstat(f->fd, &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

}  // namespace zephyra
