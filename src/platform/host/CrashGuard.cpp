#include "platform/host/CrashGuard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <string_view>

namespace zephyra::crashGuard {

namespace {

// A signal handler can reach nothing but globals: what it restores is kept here, written before
// the descriptor or flag that makes it visible.
struct ReadOnlySlot {
    std::uint64_t device = 0, inode = 0;
    mode_t mode = 0;
    std::atomic<int> fd{-1};
};
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): the crash handler's state
std::array<ReadOnlySlot, 4> readOnlySlots;

struct termios savedModes {};
std::array<char, 256> resetBytes{};
std::atomic<std::size_t> resetLength{0};
std::atomic<bool> terminalKept{false};

constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
std::array<struct sigaction, std::size(crashSignals)> previous{};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

extern "C" void onCrash(int signalNumber) {
    for (ReadOnlySlot& slot : readOnlySlots) {
        if (const int fd = slot.fd.load(); fd >= 0) ::fchmod(fd, slot.mode);
    }
    if (terminalKept.load()) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
        [[maybe_unused]] const ssize_t written =
            ::write(STDOUT_FILENO, resetBytes.data(), resetLength.load());
    }
    // The handler that was there before (the default, or a sanitizer's) takes the signal: raised
    // again it is delivered when this handler returns, and a fault repeats at its instruction.
    for (std::size_t i = 0; i < std::size(crashSignals); ++i) {
        if (crashSignals[i] == signalNumber) ::sigaction(signalNumber, &previous[i], nullptr);
    }
    ::raise(signalNumber);
}

}  // namespace

void keepTerminal(const struct termios& saved, std::string_view reset) {
    savedModes = saved;
    resetTerminalWith(reset);
    terminalKept = true;
    struct sigaction action {};
    action.sa_handler = onCrash;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(crashSignals); ++i)
        ::sigaction(crashSignals[i], &action, &previous[i]);
}

void resetTerminalWith(std::string_view reset) {
    // A reset too long for the room is left out rather than sent cut short.
    resetLength = 0;
    if (reset.size() > resetBytes.size()) return;
    std::memcpy(resetBytes.data(), reset.data(), reset.size());
    resetLength = reset.size();
}

void releaseTerminal() {
    for (std::size_t i = 0; i < std::size(crashSignals); ++i)
        ::sigaction(crashSignals[i], &previous[i], nullptr);
    terminalKept = false;
}

void armReadOnly(const std::filesystem::path& file, std::uint64_t device, std::uint64_t inode,
                 mode_t savedMode) {
    disarmReadOnly(device, inode);
    for (ReadOnlySlot& slot : readOnlySlots) {
        if (slot.fd.load() >= 0) continue;
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return;
        slot.device = device;
        slot.inode = inode;
        slot.mode = savedMode;
        slot.fd = fd;
        return;
    }
}

void disarmReadOnly(std::uint64_t device, std::uint64_t inode) {
    for (ReadOnlySlot& slot : readOnlySlots) {
        const int fd = slot.fd.load();
        if (fd < 0 || slot.device != device || slot.inode != inode) continue;
        slot.fd = -1;
        ::close(fd);
    }
}

}  // namespace zephyra::crashGuard
