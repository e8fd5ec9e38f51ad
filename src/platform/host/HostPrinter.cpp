#include "platform/host/HostPrinter.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/Cp437.h"

// Declared by the program, as the system's headers need not declare it.
// NOLINTNEXTLINE(readability-redundant-declaration,cppcoreguidelines-avoid-non-const-global-variables)
extern char** environ;

namespace zephyra {

namespace {

// The directories of a PATH-like list that name a place of their own: an empty or a relative
// entry would look in whatever directory the program runs in, where anybody may have put an lp.
std::vector<std::string_view> absoluteDirectories(std::string_view searchPath) {
    std::vector<std::string_view> dirs;
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = searchPath.find(':', from);
        const std::string_view dir = searchPath.substr(from, colon - from);
        if (dir.starts_with('/')) dirs.push_back(dir);
        if (colon == std::string_view::npos) return dirs;
        from = colon + 1;
    }
}

// The first executable file called name in those directories.
std::string findProgram(std::string_view name, std::string_view searchPath) {
    for (const std::string_view dir : absoluteDirectories(searchPath)) {
        const std::string candidate = std::string(dir) + "/" + std::string(name);
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// A file of nobody's name in dir, gone with its last descriptor; -1 when none can be made there.
int anonymousFileIn(const char* dir) {
    const int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string pattern = std::string(dir) + "/zephyra-print-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named >= 0) ::unlink(pattern.c_str());
    return named;
}

// In TMPDIR; in the system's temporary directory when TMPDIR is not set, or names no directory
// where a file can be made (missing, a file, not writable).
int anonymousFile() {
    const char* tmpdir = std::getenv("TMPDIR");
    for (const char* dir : {tmpdir, "/tmp", P_tmpdir}) {
        if (dir == nullptr || *dir == '\0') continue;
        if (const int fd = anonymousFileIn(dir); fd >= 0) return fd;
    }
    return -1;
}

// A pipe or FIFO whose reader went away fails the write with EPIPE instead of ending the program:
// SIGPIPE is held back during the write and the one the write raised is taken off again, so that
// a SIGPIPE sent to the program from outside still ends it the orderly way.
ssize_t writeWithoutPipeSignal(int fd, const char* data, std::size_t size) {
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    const ssize_t written = ::write(fd, data, size);
    const int error = errno;
    if (written < 0 && error == EPIPE) {
        const struct timespec noWait {};
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return written;
}

// A print as the spooler's text: each code from 127 up as the character the screen shows for it.
// Below 127 a print holds nothing but ASCII, line ends and form feeds, which stay as they are, so
// that the header's texts are unchanged and only the file's bytes in the character column change.
void makeSpoolerText(std::string_view output, std::string& text) {
    text.clear();
    for (const char c : output) {
        const auto code = static_cast<std::uint8_t>(c);
        if (code < 127) {
            text.push_back(c);
        } else {
            text.append(cp437Glyph(code));
        }
    }
}

}  // namespace

std::string programSearchPath(const char* pathVariable) {
    std::string kept;
    for (const std::string_view dir : absoluteDirectories(pathVariable ? pathVariable : ""))
        kept.append(kept.empty() ? "" : ":").append(dir);
    if (!kept.empty()) return kept;
    std::string path(::confstr(_CS_PATH, nullptr, 0), '\0');
    if (path.empty()) return "/bin:/usr/bin";
    ::confstr(_CS_PATH, path.data(), path.size());
    path.pop_back();  // the terminating null confstr counts in
    return path;
}

PrinterDestination printerDestination(const std::optional<std::string>& option) {
    if (!option) return {};
    if (option->starts_with("|")) return {PrinterDestination::Kind::Command, option->substr(1)};
    return {PrinterDestination::Kind::File, *option};
}

HostPrinter::HostPrinter(PrinterDestination destination, std::string searchPath, int wakeFd,
                         int deviceWaitMs)
    : destination_(std::move(destination)),
      searchPath_(std::move(searchPath)),
      wakeFd_(wakeFd),
      deviceWaitMs_(deviceWaitMs) {}

HostPrinter::~HostPrinter() {
    cancel();
}

bool HostPrinter::openOutput() {
    if (destination_.kind == PrinterDestination::Kind::File) {
        // Non-blocking, so that neither a FIFO nobody reads nor a printer device that stopped
        // taking output can hold the program for ever: both count as not ready.
        output_ = ::open(destination_.target.c_str(),
                         O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
        struct stat info {};
        pipeSignalPossible_ = output_ < 0 || ::fstat(output_, &info) != 0 || !S_ISREG(info.st_mode);
        return output_ >= 0;
    }
    if (destination_.kind == PrinterDestination::Kind::Spooler) {
        program_ = findProgram("lp", searchPath_);
        if (program_.empty()) return false;
    }
    output_ = anonymousFile();
    pipeSignalPossible_ = false;
    return output_ >= 0;
}

void HostPrinter::begin(std::string_view title) {
    title_ = title;
}

// Sleeps until fd is ready for events, until the time given, or until a signal comes (the wake
// descriptor readable, or the sleep interrupted: also the terminal's note that a key came).
HostPrinter::Woken HostPrinter::waitFor(int fd, short events, Clock::time_point until) const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    struct pollfd watched[2] = {{fd, events, 0}, {wakeFd_, POLLIN, 0}};
    const int ready =
        ::poll(watched, wakeFd_ >= 0 ? 2 : 1,
               static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
    if (ready < 0 || (wakeFd_ >= 0 && watched[1].revents != 0)) return Woken::ByEvent;
    return ready == 0 ? Woken::ByTime : Woken::Ready;
}

Printer::Job HostPrinter::send(std::string_view output, int waitMs) {
    if (output_ < 0 && !openOutput()) return Job::Failed;
    // Made again for a piece sent again, where the write goes on from where it stopped.
    if (destination_.kind == PrinterDestination::Kind::Spooler) {
        makeSpoolerText(output, text_);
        output = text_;
    }
    // Set at the first wait, so that a piece taken at once costs no look at the clock.
    std::optional<Clock::time_point> waitEnds;
    while (sentOfPiece_ < output.size()) {
        const char* const data = output.data() + sentOfPiece_;
        const std::size_t size = output.size() - sentOfPiece_;
        const ssize_t written = pipeSignalPossible_ ? writeWithoutPipeSignal(output_, data, size)
                                                    : ::write(output_, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) {
            const Clock::time_point now = Clock::now();
            if (!waitEnds) waitEnds = now + std::chrono::milliseconds(waitMs);
            if (!stalledSince_) stalledSince_ = now;
            const Clock::time_point notReady =
                *stalledSince_ + std::chrono::milliseconds(deviceWaitMs_);
            if (now >= notReady) {
                stalledSince_.reset();
                return Job::Failed;
            }
            if (now >= *waitEnds) return Job::Sending;
            if (waitFor(output_, POLLOUT, std::min(notReady, *waitEnds)) == Woken::ByEvent)
                return Job::Sending;
            continue;
        }
        if (written <= 0) return Job::Failed;
        sentOfPiece_ += static_cast<std::size_t>(written);
        stalledSince_.reset();
    }
    sentOfPiece_ = 0;
    return Job::Done;
}

bool HostPrinter::startJob() {
    if (::lseek(output_, 0, SEEK_SET) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, output_, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The job starts with the signals as a fresh process has them, in a process group of its
    // own that can be stopped whole.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signalNumber : {SIGPIPE, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGXFSZ})
        sigaddset(&defaults, signalNumber);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes,
        static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP));
    const bool spooler = destination_.kind == PrinterDestination::Kind::Spooler;
    std::string shell = "/bin/sh", sh = "sh", dashC = "-c", lp = "lp", dashT = "-t", title;
    std::vector<char*> argv;
    if (spooler) {
        // The title is an argument of its own, whatever it holds: no shell reads it.
        makeSpoolerText(title_, title);
        argv = {lp.data()};
        if (!title.empty()) argv.insert(argv.end(), {dashT.data(), title.data()});
        argv.push_back(nullptr);
    } else {
        argv = {sh.data(), dashC.data(), destination_.target.data(), nullptr};
    }
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, spooler ? program_.c_str() : shell.c_str(), &actions,
                                   &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) return false;
    job_ = pid;
    jobExit_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return true;
}

Printer::Job HostPrinter::waitForJob(int waitMs) {
    int status = 0;
    if (jobExit_ >= 0) {
        if (waitFor(jobExit_, POLLIN, Clock::now() + std::chrono::milliseconds(waitMs)) !=
            Woken::Ready)
            return Job::Sending;
        while (::waitpid(job_, &status, 0) < 0 && errno == EINTR) {
        }
    } else {
        // Without process descriptors: look, and rest a little when the job goes on.
        if (::waitpid(job_, &status, WNOHANG) == 0) {
            ::usleep(static_cast<useconds_t>(std::min(waitMs, 10)) * 1000);
            return Job::Sending;
        }
    }
    endJobProcess();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Job::Done : Job::Failed;
}

void HostPrinter::endJobProcess() {
    if (jobExit_ >= 0) ::close(jobExit_);
    jobExit_ = -1;
    job_ = -1;
}

Printer::Job HostPrinter::finish(int waitMs) {
    if (output_ < 0) return Job::Done;
    if (destination_.kind == PrinterDestination::Kind::File) {
        closeOutput();
        return Job::Done;
    }
    if (job_ < 0 && !startJob()) return Job::Failed;
    const Job job = waitForJob(waitMs);
    if (job == Job::Done) closeOutput();
    return job;
}

void HostPrinter::cancel() {
    if (job_ >= 0) {
        ::kill(-job_, SIGKILL);
        ::kill(job_, SIGKILL);
        while (::waitpid(job_, nullptr, 0) < 0 && errno == EINTR) {
        }
        endJobProcess();
    }
    closeOutput();
}

void HostPrinter::closeOutput() {
    if (output_ >= 0) ::close(output_);
    output_ = -1;
    sentOfPiece_ = 0;
    stalledSince_.reset();
}

}  // namespace zephyra
