#include "platform/terminal/HostKeyboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/HostSignal.h"
#include "platform/terminal/TerminalDescription.h"

namespace zephyra {

namespace {

// The keys whose strings the terminal's description gives.
constexpr struct {
    const char* capability;
    std::uint8_t scanCode;
} describedKeys[] = {
    {"kf1", scan::F1},    {"kf2", scan::F2},     {"kf3", scan::F3},     {"kf4", scan::F4},
    {"kf5", scan::F5},    {"kf6", scan::F6},     {"kf7", scan::F7},     {"kf8", scan::F8},
    {"kf9", scan::F9},    {"kf10", scan::F10},   {"kf11", scan::F11},   {"kf12", scan::F12},
    {"kcuu1", scan::Up},  {"kcud1", scan::Down}, {"kcub1", scan::Left}, {"kcuf1", scan::Right},
    {"kpp", scan::PgUp},  {"knp", scan::PgDn},   {"khome", scan::Home}, {"kend", scan::End},
    {"kich1", scan::Ins}, {"kdch1", scan::Del},
};

constexpr std::uint8_t ctrlC = 0x03;
constexpr std::uint8_t ctrlBackslash = 0x1C;

}  // namespace

HostKeyboard::HostKeyboard(HostTerminal& terminal, HostDisplay& display,
                           std::string_view typedAhead)
    : terminal_(terminal), display_(display), counted_(Clock::now()) {
    if (terminal.asked()) decoder_.expectAnswers();
    for (const auto& described : describedKeys) {
        const std::string bytes = loadedCapability(described.capability);
        if (!bytes.empty()) decoder_.addSequence(bytes, Key::extended(described.scanCode));
    }
    decoder_.feed(typedAhead);
    noteIdle();
}

void HostKeyboard::noteIdle() {
    idle_ = !decoder_.hasKey() && decoder_.msToDeadline() < 0;
}

// Throws when the host asked the program to end; true when the screen is to be shown anew: the
// terminal was just resized, or the program went on after a stop. A stop asked from outside gives
// the terminal back as Ctrl-Z does.
bool HostKeyboard::checkSignals() {
    SignalPipe& signals = terminal_.signals();
    const bool resized = signals.drain();
    if (const int signalNumber = signals.endSignal(); signalNumber != 0)
        throw HostSignal{signalNumber};
    if (signals.takeStop()) {
        display_.suspend();
        return true;
    }
    if (signals.takeContinued()) {
        display_.continued();
        return true;
    }
    return resized;
}

// Tells the decoder the whole milliseconds passed, keeping the rest for the next time, then
// hands it every byte waiting on the terminal.
void HostKeyboard::readInput() {
    const auto passed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - counted_);
    counted_ += passed;
    decoder_.elapse(
        static_cast<int>(std::min<std::chrono::milliseconds::rep>(passed.count(), 1000)));
    char bytes[256];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(count)));
    }
    display_.noteAnswer(decoder_.firstAnswer());
    // Keys typed while the terminal is too small act on nothing the user can see, but Ctrl-C and
    // Ctrl-\ leave, as the notice says.
    if (display_.noticeShown()) {
        while (decoder_.hasKey()) {
            if (const Key key = decoder_.take(); key.is(ctrlC) || key.is(ctrlBackslash))
                throw HostSignal{HostSignal::userQuit};
        }
        decoder_.discardKeys();
    }
    noteIdle();
}

Key HostKeyboard::readKey() {
    checkSignals();
    readInput();
    const Key key = decoder_.take();
    noteIdle();
    return key;
}

// Polled once a printed row: with nothing come since the last look, the system is not asked.
Key HostKeyboard::poll() {
    if (idle_ && !terminal_.signals().takeEvents()) return Key{};
    return readKey();
}

Key HostKeyboard::pollNow() {
    if (idle_ && display_.current() && !terminal_.signals().takeEvents()) return Key{};
    display_.flush();
    const Key key = readKey();
    if (!key.none() || decoder_.msToDeadline() < 0) return key;
    decoder_.elapse(KeyDecoder::escTimeoutMs);
    const Key typed = decoder_.take();
    noteIdle();
    return typed;
}

void HostKeyboard::waitForKey(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        if (checkSignals()) return;
        readInput();
        if (decoder_.hasKey()) return;
        display_.flush();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return;
        int sleepMs = static_cast<int>(left.count());
        // A lone ESC waits no longer than its own deadline before it counts as Esc.
        if (const int escMs = decoder_.msToDeadline(); escMs >= 0)
            sleepMs = std::min(sleepMs, std::max(escMs, 1));

        struct pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0},
                                    {terminal_.signals().readEnd(), POLLIN, 0}};
        if (::poll(watched, 2, sleepMs) < 0 && errno != EINTR) return;
        // A terminal that went away stays ready with nothing to read; waiting on it would spin.
        if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) throw HostSignal{SIGHUP};
    }
}

}  // namespace zephyra
