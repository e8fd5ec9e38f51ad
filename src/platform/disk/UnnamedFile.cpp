#include "platform/disk/UnnamedFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zephyra::unnamedFiles {

namespace fs = std::filesystem;

namespace {

std::string descriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// A hidden name in dir that nothing has now, random so that two runs never meet.
fs::path freshName(const fs::path& dir) {
    std::uint64_t number = 0;
    if (::getrandom(&number, sizeof number, 0) != sizeof number)
        number ^= static_cast<std::uint64_t>(::getpid()) << 20;
    static constexpr char digits[] = "0123456789abcdef";
    std::string name = ".zephyra-";
    for (int shift = 60; shift >= 0; shift -= 4)
        name.push_back(digits[(number >> shift) & 15]);
    return dir / name;
}

// Runs make with fresh names until one is free; 0 or the errno value of the last try.
template <class Make>
int withFreshName(const fs::path& dir, Make make) {
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const fs::path name = freshName(dir);
        error = make(name);
    }
    return error;
}

// A name for a file the file system made without one.
int link(int fd, const fs::path& target) {
    if (::linkat(AT_FDCWD, descriptorPath(fd).c_str(), AT_FDCWD, target.c_str(),
                 AT_SYMLINK_FOLLOW) == 0)
        return 0;
    const int error = errno;
    // Without /proc, the descriptor itself where the host lets this user link it.
    if (error == ENOENT && ::linkat(fd, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return error;
}

bool namesFile(const fs::path& path, int fd) {
    struct stat named {
    }, open{};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace

Made create(const fs::path& dir, Way way) {
    Made made;
    if (way == Way::Unnamed) {
        made.fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        // Only a file that can be named later will do.
        if (made.fd >= 0 && ::access(descriptorPath(made.fd).c_str(), F_OK) == 0) return made;
        if (made.fd >= 0) {
            ::close(made.fd);
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            made.error = errno;
            return made;
        }
    }
    made.error = withFreshName(dir, [&](const fs::path& name) {
        made.fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (made.fd < 0) return errno;
        made.ownName = name;
        return 0;
    });
    if (made.error != 0) made.fd = -1;
    return made;
}

int giveName(int fd, std::optional<fs::path>& ownName, const fs::path& target, bool replace) {
    if (!ownName && !replace) return link(fd, target);
    // A name in place of another is given in one step, from a name of the file's own.
    if (!ownName) {
        const int error = withFreshName(target.parent_path(), [&](const fs::path& name) {
            const int linked = link(fd, name);
            if (linked == 0) ownName = name;
            return linked;
        });
        if (error != 0) return error;
    }
    int result = 0;
    if (replace) {
        result = ::rename(ownName->c_str(), target.c_str());
    } else {
        result =
            ::renameat2(AT_FDCWD, ownName->c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        // A file system that cannot keep a name from being replaced: the name was free a moment
        // ago.
        if (result != 0 && errno == EINVAL) result = ::rename(ownName->c_str(), target.c_str());
    }
    if (result != 0) return errno;
    ownName.reset();
    return 0;
}

void forget(int fd, std::optional<fs::path>& ownName) {
    if (ownName && namesFile(*ownName, fd)) ::unlink(ownName->c_str());
    ownName.reset();
}

}  // namespace zephyra::unnamedFiles
