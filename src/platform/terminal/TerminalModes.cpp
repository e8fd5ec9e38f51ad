/*
 * Puts standard input into raw modes, collects the input already queued, and restores the saved
 * modes on destruction; if the modes cannot be read, later mode changes do nothing.
 */
#include "platform/terminal/TerminalModes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace zephyra {

TerminalModes::TerminalModes() {
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    valid_ = true;
    raw_ = saved_;
    raw_.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw_.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
    // Reads return at once with whatever is there, so the keyboard never blocks in read().
    raw_.c_cc[VMIN] = 0;
    raw_.c_cc[VTIME] = 0;
    // Must come before the reads: in canonical mode a read could block until a whole line was
    // typed.
    apply();
    char bytes[256];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        typedAhead_.append(bytes, static_cast<std::size_t>(count));
    }
    // A queued "ab\n" becomes "ab\r"; a line feed typed as such changes too, being
    // indistinguishable by now.
    if ((saved_.c_iflag & ICRNL) != 0 && (saved_.c_iflag & INLCR) == 0)
        std::replace(typedAhead_.begin(), typedAhead_.end(), '\n', '\r');
}

TerminalModes::~TerminalModes() {
    restore();
}

void TerminalModes::restore() const {
    // TCSADRAIN lets written output finish first and, unlike TCSAFLUSH, keeps unread keys.
    if (valid_) tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
}

void TerminalModes::apply() const {
    if (valid_) tcsetattr(STDIN_FILENO, TCSADRAIN, &raw_);
}

std::string TerminalModes::takeTypedAhead() {
    return std::exchange(typedAhead_, {});
}

}  // namespace zephyra
