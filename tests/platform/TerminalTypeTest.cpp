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
        const TerminalDescription& description;
        const std::string& capability;
        int first, second;
        const char* filled;
    };
    const Case cases[] = {
        {*tmux, tmux->cursorAddress, 19, 13, "\x1b[20;14H"},
        {*tmux, tmux->columnAddress, 0, 0, "\x1b[1G"},
        {*tmux, tmux->rowAddress, 24, 0, "\x1b[25d"},
        {*tmux, tmux->right, 9, 0, "\x1b[9C"},
        {*tmux, tmux->scrollRegion, 7, 21, "\x1b[8;22r"},
        {*tmux, tmux->scrollUp, 3, 0, "\x1b[3S"},
        {*tmux, tmux->foreground, 12, 0, "\x1b[94m"},
        {*tmux, tmux->foreground, 3, 0, "\x1b[33m"},
        {*tmux, tmux->background, 4, 0, "\x1b[44m"},
        {*console, console->foreground, 6, 0, "\x1b[36m"},
        {*console, console->cursorAddress, 0, 79, "\x1b[1;80H"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.description.format(c.capability, c.first, c.second), c.filled);
}

// NCURSES_NO_PADDING as the test sets it, and as it was again afterwards.
class NoPaddingVariable {
  public:
    NoPaddingVariable() {
        if (const char* value = std::getenv("NCURSES_NO_PADDING")) saved_ = value;
        ::unsetenv("NCURSES_NO_PADDING");
    }
    ~NoPaddingVariable() {
        if (saved_) {
            ::setenv("NCURSES_NO_PADDING", saved_->c_str(), 1);
        } else {
            ::unsetenv("NCURSES_NO_PADDING");
        }
    }
    void set() { ::setenv("NCURSES_NO_PADDING", "1", 1); }

  private:
    std::optional<std::string> saved_;
};

// A delay in a description is sent as padding characters enough for it at the terminal's speed
// where the terminal needs them, and never as its text: not on a terminal that paces itself, not
// below the speed from which the description wants padding, not when the environment asks for
// none; a mandatory delay and the bell's are made on every terminal with a pad character.
TEST(TerminalDescription, MakesDelaysAsTheTerminalNeedsThem) {
    NoPaddingVariable noPadding;
    const std::string nul(1, '\0');
    const auto times = [](std::size_t count, char c) { return std::string(count, c); };
    struct Case {
        const char* term;
        int baudRate;
        bool suppressed;
        std::string TerminalDescription::*capability;
        int first, second;  // -1: sent as it stands
        std::string sent;
    };
    const Case cases[] = {
        // Flow control: the description's delays are only weights.
        {"vt100", 38400, false, &TerminalDescription::clear, -1, 0, "\x1b[H\x1b[J"},
        {"vt100", 38400, false, &TerminalDescription::cursorAddress, 4, 9, "\x1b[5;10H"},
        {"vt220", 9600, false, &TerminalDescription::lineDrawingOn, -1, 0, "\x1b(0"},
        // 50 ms at 19,200 baud, nine bits a character: 106 characters; none below 9,600 baud.
        {"hp2648", 19200, false, &TerminalDescription::clear, -1, 0,
         "\x1bH\x1bJ" + times(106, '\0')},
        {"hp2648", 19200, false, &TerminalDescription::cursorAddress, 2, 7,
         "\x1b&a7c2Y" + times(42, '\0')},
        {"hp2648", 4800, false, &TerminalDescription::clear, -1, 0, "\x1bH\x1bJ"},
        {"hp2648", 19200, true, &TerminalDescription::clear, -1, 0, "\x1bH\x1bJ"},
        // The description's own pad character.
        {"dtc382", 9600, false, &TerminalDescription::clear, -1, 0, "\x10\x1d" + times(21, '\x7f')},
        // Mandatory, even where the environment asks for no padding; \0 in a description is 0x80.
        {"t10", 9600, true, &TerminalDescription::clear, -1, 0, "\x1bj" + times(32, '\x80')},
        // The visible bell's pause, on a terminal that paces itself too; none without a pad
        // character.
        {"vt220", 9600, false, &TerminalDescription::visibleBell, -1, 0,
         "\x1b[?5h" + times(213, '\0') + "\x1b[?5l"},
        {"xterm-256color", 38400, false, &TerminalDescription::visibleBell, -1, 0,
         "\x1b[?5h\x1b[?5l"},
        // Read before the parameters are filled in: column 4 is a $ here.
        {"coco3", 9600, false, &TerminalDescription::cursorAddress, 13, 4,
         "\x02$-" + times(2, '\0')},
        {"adm42-ns", 9600, false, &TerminalDescription::cursorAddress, 0, 1,
         "\x1b= !" + times(6, '\x7f') +
             "\x1b"
             "F \t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " at " + std::to_string(c.baudRate) + " baud" +
                     (c.suppressed ? ", NCURSES_NO_PADDING" : ""));
        if (c.suppressed) noPadding.set();
        const std::optional<TerminalDescription> description =
            TerminalDescription::ofType(c.term, c.baudRate);
        ::unsetenv("NCURSES_NO_PADDING");
        ASSERT_TRUE(description.has_value());
        const std::string& capability = (*description).*c.capability;
        EXPECT_EQ(c.first < 0 ? capability : description->format(capability, c.first, c.second),
                  c.sent);
    }
}

// The delay's text is read as the terminal library reads it; what only looks like a delay goes
// out as it stands.
TEST(TerminalPadding, ReadsDelaysAsTheLibraryDoes) {
    TerminalPadding padding;
    padding.baudRate = 9000;  // a character a millisecond
    padding.padCharacter = '.';
    const std::pair<const char*, const char*> cases[] = {
        {"a$<3>b", "a...b"}, {"a$<2.5>b", "a..b"}, {"a$<1.59>b", "a.b"}, {"a$<2*/>b", "a..b"},
        {"$<0>x", "x"},      {"a$b", "a$b"},       {"a$", "a$"},         {"a$<x>b", "a$<x>b"},
        {"a$<5b", "a$<5b"},  {"a$$<1>b", "a$.b"},  {"a$<.5>b", "ab"},    {"\x1b[m$<2>", "\x1b[m.."},
    };
    for (const auto& [capability, sent] : cases)
        EXPECT_EQ(padding.apply(capability), sent) << capability;
    padding.xonXoff = true;
    EXPECT_EQ(padding.apply("a$<3>b"), "ab");
    EXPECT_EQ(padding.apply("a$<3/>b"), "a...b");
    EXPECT_EQ(padding.apply("a$<3>b", true), "a...b");
    padding.noPadCharacter = true;
    EXPECT_EQ(padding.apply("a$<3/>b", true), "ab");
}

}  // namespace
}  // namespace zephyra
