#include "platform/terminal/HostTerminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "platform/terminal/TerminalType.h"

namespace zephyra {

HostTerminal::HostTerminal(const TerminalModes& modes, TerminalCrashHooks crashHooks)
    : modes_(modes), crashHooks_(crashHooks) {
    if (std::string problem = loadTerminalType(); !problem.empty())
        throw std::runtime_error(problem);
    description_ = TerminalDescription::ofLoadedTerminal();
    const TerminalSize size = this->size();
    crashHooks_.keep(modes.saved(), resetBytes(size.rows));
    signals_.announceInput();
    std::string start = description_.enterAlternate;
    // The answers come while the first screen is drawn and are read with the keys; nothing
    // waits for them. The Linux console cannot report its colours and would show the question.
    if (!description_.quirks.linuxConsole) {
        start += "\x1b]11;?\x1b\\\x1b[c";
        asked_ = true;
    }
    writeRaw(start);
}

// The size is the terminal's own, whatever LINES and COLUMNS in the environment say; 80 x 25
// when it does not tell.
TerminalSize HostTerminal::size() const {
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        return {size.ws_row, size.ws_col};
    return {25, 80};
}

void HostTerminal::noteSize(int rows) {
    crashHooks_.resetWith(resetBytes(rows));
}

// What gives the terminal back after a crash: its own attributes, the whole terminal to scroll,
// the cursor, the normal screen.
std::string HostTerminal::resetBytes(int rows) const {
    return description_.plain + description_.format(description_.scrollRegion, 0, rows - 1) +
           description_.showCursor + description_.leaveAlternate;
}

void HostTerminal::suspend(std::string_view displayReset) {
    writeRaw(std::string(displayReset) + description_.leaveAlternate);
    modes_.restore();
    signals_.stop();
    takeBack();
}

void HostTerminal::takeBack() {
    // Continued in the background, the program stops here again until it is in the foreground.
    modes_.apply();
    writeRaw(description_.enterAlternate);
}

void HostTerminal::bell() {
    writeRaw(description_.audibleBell.empty() ? description_.visibleBell
                                              : description_.audibleBell);
}

HostTerminal::~HostTerminal() {
    crashHooks_.release();
    writeRaw(description_.leaveAlternate);
    releaseTerminalType();
}

void HostTerminal::writeRaw(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace zephyra
