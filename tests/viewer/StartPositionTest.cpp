/*
 * Runs the start position prompt by itself and checks how it edits the typed digits, which
 * positions it accepts and what it shows. The keys and checkpoints are queued first; runPart then
 * starts up a context, sets the mode and file length by hand and calls startPositionPrompt, which
 * consumes them. An accepted entry ends the prompt and becomes pageStart. A refused one opens a
 * message window over the prompt and leaves the entry there to be corrected.
 */
#include <gtest/gtest.h>

#include "shell/MainMenu.h"
#include "viewer/StartPosition.h"
#include "viewer/ViewerFixture.h"

namespace zephyra {
namespace {

using namespace testing_support;

// Both messages are padded to 40 places because they are compared with a 40-column cut of the
// screen.
constexpr const char* evenMessage = " EVEN NUMBER OF VALUES MUST BE ENTERED  ";
constexpr const char* greaterMessage = " VALUE ENTERED GREATER THAN FILE LENGTH ";

struct EntryCase {
    DisplayMode mode;
    long long fileLength;
    std::vector<Key> keys;
    std::string buffer;  // the seven places on row 11 from column 54 before Enter
    int cursorColumn;
    long long accepted;   // -1: refused
    const char* message;  // the refusal's text
};

std::vector<Key> typed(std::string_view text) {
    std::vector<Key> keys;
    for (const char c : text)
        keys.push_back(Key::character(static_cast<std::uint8_t>(c)));
    return keys;
}

// Joins key lists so that a key without a character, such as Left, can stand between typed texts.
// The first list is taken by value and extended.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Key> left = {Key::extended(scan::Left)};

TEST(StartPosition, EntryCases) {
    const auto Ascii = DisplayMode::Ascii;
    const auto Hex = DisplayMode::Hex;
    // The entry starts as 0 in ASCII and 00 in HEX, with typed digits added behind it. ASCII takes
    // seven digits and HEX six; once full, a further digit replaces the last one, so 12345678 ends
    // as 0123458 and HEX 0F4240 as 000F40. Keys that are no digit of the mode are ignored, and
    // Left erases like Backspace. Positions count from 0, so a length of 95 accepts 94 and refuses
    // 95. HEX also refuses an odd number of digits.
    const EntryCase cases[] = {
        {Ascii, 2000, {}, "0      ", 55, 0, nullptr},
        {Ascii, 2000, typed("1234"), "01234  ", 59, 1234, nullptr},
        {Ascii, 95, typed("95"), "095    ", 57, -1, greaterMessage},
        {Ascii, 95, typed("94"), "094    ", 57, 94, nullptr},
        {Ascii, 0, typed("1"), "01     ", 56, -1, greaterMessage},
        {Ascii, 2000, typed("1x-A 2"), "012    ", 57, 12, nullptr},
        {Ascii, 9'999'999, typed("12345678"), "0123458", 60, 123'458, nullptr},
        {Ascii, 9'999'999, typed("123456\b"), "012345 ", 60, 12345, nullptr},
        {Ascii, 9'999'999, typed("123456\b\b"), "01234  ", 59, 1234, nullptr},
        {Ascii, 9'999'999, typed("\b9999998"), "9999998", 60, 9'999'998, nullptr},
        {Ascii, 9'999'999, typed("\b\b\b5"), "5      ", 55, 5, nullptr},
        {Ascii, 2000, typed("12") + left + typed("3"), "013    ", 57, 13, nullptr},
        {Hex, 2000, {}, "00     ", 56, 0, nullptr},
        {Hex, 2000, typed("1A"), "001A   ", 58, 26, nullptr},
        {Hex, 2000, typed("1a"), "001A   ", 58, 26, nullptr},
        {Hex, 2000, typed("1"), "001    ", 57, -1, evenMessage},
        {Hex, 2000, typed("\b\b"), "0      ", 54, 0, nullptr},
        {Hex, 2000, typed("\b\bABCDEF"), "ABCDEF ", 59, -1, greaterMessage},
        {Hex, 9'999'999, typed("\b\bABCDEF"), "ABCDEF ", 59, -1, greaterMessage},
        {Hex, 2'000'000, typed("\b\b0F4240"), "0F4240 ", 59, 1'000'000, nullptr},
        {Hex, 5000, typed("0F4240"), "000F40 ", 59, 3904, nullptr},
        {Hex, 2000, typed("G1HZ2"), "0012   ", 58, 0x12, nullptr},
        {Hex, 2000, typed("\b1"), "01     ", 56, 1, nullptr},
        {Hex, 2000, typed("\b12"), "012    ", 57, -1, evenMessage},
    };
    for (const EntryCase& c : cases) {
        ProgramRun run;
        const std::string label = std::string(c.mode == Hex ? "HEX " : "ASCII ") + "buffer " +
                                  c.buffer + ", length " + std::to_string(c.fileLength);
        // Starts as Cancelled so that an accepted entry has to change it.
        StartOutcome outcome = StartOutcome::Cancelled;
        for (const Key& key : c.keys)
            run.host.keyboard.press(key);
        run.host.keyboard
            .checkpoint([&] {
                EXPECT_EQ(run.text(11, 54, 7), c.buffer) << label;
                EXPECT_EQ(run.ctx().screen.cursor(), (CursorState{11, c.cursorColumn, true}))
                    << label;
                // Sounds made while typing are dropped, so the later check sees the refusal's beep
                // alone.
                run.host.speaker.tones.clear();
            })
            .press(keycode::Enter);
        // A refusal keeps the prompt open, so the script needs one key to close the message and
        // Esc to leave. An accepted entry is finished by the Enter above.
        if (c.message) {
            run.host.keyboard
                .checkpoint([&] {
                    EXPECT_EQ(run.text(14, 16, 40), c.message) << label;
                    EXPECT_EQ(run.text(15, 16, 40), "       PRESS ANY KEY TO TRY AGAIN       ");
                    EXPECT_EQ(run.host.speaker.tones, std::vector<scripted::Tone>{errorBeep});
                })
                .press('x')
                .checkpoint([&] {
                    EXPECT_EQ(run.text(11, 54, 7), c.buffer) << label << ": kept after refusal";
                    // One window is left, the prompt; the message over it has been closed.
                    EXPECT_EQ(run.ctx().screen.windowDepth(), 1) << label;
                })
                .press(keycode::Esc);
        }
        run.runPart([&](Context& ctx) {
            startUp(ctx);
            ctx.grid.setMode(c.mode);
            ctx.viewing.fileLength = c.fileLength;
            // 77 is a value that no accepted case produces. Finding it afterwards shows that a
            // refused and cancelled entry leaves the page start alone.
            ctx.viewing.pageStart = 77;
            outcome = startPositionPrompt(ctx);
        });
        if (c.message) {
            EXPECT_EQ(outcome, StartOutcome::Cancelled) << label;
            EXPECT_EQ(run.ctx().viewing.pageStart, 77) << label;
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0) << label;
        } else {
            EXPECT_EQ(outcome, StartOutcome::Accepted) << label;
            EXPECT_EQ(run.ctx().viewing.pageStart, c.accepted) << label;
        }
    }
}

TEST(StartPosition, PromptTextsOfBothModes) {
    for (const DisplayMode mode : {DisplayMode::Ascii, DisplayMode::Hex}) {
        ProgramRun run;
        run.host.keyboard.checkpoint([&] {
            const bool hex = mode == DisplayMode::Hex;
            EXPECT_EQ(run.text(11, 11, 52),
                      hex ? " ENTER STARTING BYTE POSITION WITHIN FILE: 00       "
                          : " ENTER STARTING BYTE POSITION WITHIN FILE: 0        ");
            // With 1,000,000 bytes the last position is 999,999, which is 0F423F in hex. The range
            // is written in the notation of the mode.
            EXPECT_EQ(run.text(12, 11, 45), hex ? "   FIRST BYTE IS 00 - LAST BYTE IS 0F423F    "
                                                : "    FIRST BYTE IS 0 - LAST BYTE IS   999,999 ");
            EXPECT_EQ(run.text(13, 11, 52), "              (PRESS 'Esc' TO CANCEL)               ");
            EXPECT_EQ(run.text(10, 10, 1), "╔");
            EXPECT_EQ(run.text(14, 63, 1), "╝");
            EXPECT_EQ(run.attr(11, 54), 0x1E);
        });
        run.runPart([&](Context& ctx) {
            startUp(ctx);
            ctx.grid.setMode(mode);
            ctx.viewing.fileLength = 1'000'000;
            startPositionPrompt(ctx);
        });
        // The test sets the length and not lastByte, which must come out as one less than the
        // length.
        EXPECT_EQ(run.ctx().viewing.lastByte, 999'999);
    }
}

}  // namespace
}  // namespace zephyra
