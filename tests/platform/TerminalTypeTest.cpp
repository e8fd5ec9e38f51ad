#include "platform/host/TerminalType.h"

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

}  // namespace
}  // namespace zephyra
