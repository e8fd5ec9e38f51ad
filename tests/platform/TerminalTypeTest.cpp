#include "platform/terminal/TerminalType.h"

#include "platform/terminal/TerminalDescription.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zephyra {
namespace {

// TERM as the test sets it, and as it was again afterwards.
class TermVariable {
  public:
    TermVariable() {
        if (const char* term = std::getenv("TERM")) saved_ = term;
    }
    ~TermVariable() {
        if (saved_) {
            ::setenv("TERM", saved_->c_str(), 1);
        } else {
            ::unsetenv("TERM");
        }
    }
    void set(const char* term) { ::setenv("TERM", term, 1); }

  private:
    std::optional<std::string> saved_;
};

// Each refused terminal leaves nothing of the terminal library behind, and an accepted one nothing
// once let go, which the leak checker of the sanitizer build confirms when the test program ends.
TEST(TerminalType, RefusesUnknownAndCursorlessTerminals) {
    TermVariable term;
    term.set("no-such-terminal-type");
    EXPECT_EQ(loadTerminalType(), "the terminal type 'no-such-terminal-type' is not known");
    term.set("");
    EXPECT_EQ(loadTerminalType(), "the terminal type '' is not known");
    term.set("dumb");
    EXPECT_EQ(loadTerminalType(), "the terminal type 'dumb' cannot place the cursor");
    term.set("xterm");
    EXPECT_EQ(loadTerminalType(), "");
    releaseTerminalType();
}

// The usual cursor and scrolling strings are filled in directly, the others by the terminfo
// library; either way as the description means them.
TEST(TerminalDescription, FillsInParameters) {
    const std::optional<TerminalDescription> tmux = TerminalDescription::ofType("tmux-256color");
    const std::optional<TerminalDescription> console = TerminalDescription::ofType("linux");
    ASSERT_TRUE(tmux && console);
    struct Case {
        const std::string& capability;
        int first, second;
        const char* filled;
    };
    const Case cases[] = {
        {tmux->cursorAddress, 19, 13, "\x1b[20;14H"},  {tmux->columnAddress, 0, 0, "\x1b[1G"},
        {tmux->rowAddress, 24, 0, "\x1b[25d"},         {tmux->right, 9, 0, "\x1b[9C"},
        {tmux->scrollRegion, 7, 21, "\x1b[8;22r"},     {tmux->scrollUp, 3, 0, "\x1b[3S"},
        {tmux->foreground, 12, 0, "\x1b[94m"},         {tmux->foreground, 3, 0, "\x1b[33m"},
        {tmux->background, 4, 0, "\x1b[44m"},          {console->foreground, 6, 0, "\x1b[36m"},
        {console->cursorAddress, 0, 79, "\x1b[1;80H"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerminalDescription::format(c.capability, c.first, c.second), c.filled);
}

}  // namespace
}  // namespace zephyra
