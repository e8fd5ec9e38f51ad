/*
 * Checks the text screen layer through a scripted run of the program: cell runs, video mode, the
 * window stack, the status clock, key waits, sound cues and message windows. A ProgramRun owns the
 * context whose Screen is under test and the fake host with its clock, keyboard, speaker and
 * display. A test first queues keys or sets the clock, then calls the screen, and afterwards reads
 * back cells, attributes, cursor or tones. Key waits consume the queued script, so it has to be
 * complete before the call that waits.
 */
#include <gtest/gtest.h>

#include "screen/MessageWindow.h"
#include "support/ProgramRun.h"

namespace zephyra {
namespace {

using testing_support::ProgramRun;

// A screen with something different in every cell, box characters and code 0 included.
void paintPattern(Screen& screen) {
    // Both values depend on i modulo 256, so the pattern repeats every 256 cells; cell 300 gets
    // character 44 and attribute 52. Adjacent cells and adjacent rows still differ, which makes a
    // shifted or misplaced run show up.
    for (int i = 0; i < screenCells; ++i) {
        const std::string ch(1, static_cast<char>(i % 256));
        const std::string at(1, static_cast<char>((i * 7) % 256));
        screen.writeCellRun(1, ch, at, 0, i);
    }
}

TEST(CellRuns, ReadAndWriteBackLeaveEveryCellUnchanged) {
    ProgramRun run;
    Screen& screen = run.ctx().screen;
    paintPattern(screen);
    const VideoMemory before = screen.cells();
    // The runs are a single cell, a full row and the last row, 1920 + 80 = 2000, so the end of
    // screen memory is covered.
    for (const auto& [index, count] : {std::pair{0, 1}, {80, 80}, {1920, 80}}) {
        // The strings are sized up front, with three spare places so that the run starts at offset
        // 3 rather than at the beginning.
        std::string chars(static_cast<std::size_t>(count) + 3, 'x');
        std::string attrs(chars.size(), 'x');
        screen.readCellRun(count, chars, attrs, 3, index);
        EXPECT_EQ(chars.substr(0, 3), "xxx") << "cells before start are untouched";
        screen.writeCellRun(count, chars, attrs, 3, index);
        EXPECT_EQ(screen.cells(), before) << "run at " << index << " of " << count;
    }
    EXPECT_EQ(screen.cells()[1999], before[1999]);
}

TEST(CellRuns, VideoModeChoosesSegmentAndRetraceSync) {
    ProgramRun run;
    Screen& screen = run.ctx().screen;
    for (const auto& [mode, segment, sync] :
         {std::tuple{2, 0xB800, -1}, {3, 0xB800, -1}, {7, 0xB000, 0}}) {
        // Modes 2 and 3 must give the same segment and sync value; only mode 7 differs in both.
        screen.detectVideo(mode);
        EXPECT_EQ(screen.video().videoSegment, segment) << "mode " << mode;
        EXPECT_EQ(screen.video().syncToRetrace, sync) << "mode " << mode;
    }
}

// Starts each window test on a patterned screen, so a cell that is cleared or restored wrongly
// differs from its surroundings.
class WindowStackTest : public ::testing::Test {
  protected:
    WindowStackTest() : screen(run.ctx().screen) { paintPattern(screen); }
    // Must stay declared before screen: members are initialised in declaration order, and the
    // reference is bound to an object inside run.
    ProgramRun run;
    Screen& screen;
};

TEST_F(WindowStackTest, WindowIsFramedInWindowColoursWithItsInteriorCleared) {
    // The arguments are row, column, height and width: rows 11 to 13 and columns 25 to 58, leaving
    // 32 cells between the side borders.
    screen.openWindow(11, 25, 3, 34);
    EXPECT_EQ(
        run.text(11, 25, 34), "╔" + [] {
            std::string line;
            // The border character takes several bytes in UTF-8, so the line is built by appending
            // a string; std::string(32, c) repeats only a single char.
            for (int i = 0; i < 32; ++i)
                line += "═";
            return line;
        }() + "╗");
    EXPECT_EQ(run.text(12, 25, 34), "║" + std::string(32, ' ') + "║");
    EXPECT_EQ(run.text(13, 25, 1), "╚");
    EXPECT_EQ(run.attr(12, 30), attribute(14, 9));
    EXPECT_EQ(screen.windowDepth(), 1);
    EXPECT_FALSE(screen.cursor().visible);
}

TEST_F(WindowStackTest, NestedWindowsCloseNewestFirstAndRestoreEveryCell) {
    const VideoMemory original = screen.cells();
    screen.openWindow(5, 2, 10, 40);
    const VideoMemory afterFirst = screen.cells();
    screen.openWindow(8, 10, 8, 30);
    const VideoMemory afterSecond = screen.cells();
    // The three windows overlap, so restoring their images in any order but newest first would
    // leave wrong cells behind.
    screen.openWindow(12, 20, 5, 50);
    EXPECT_EQ(screen.windowDepth(), 3);

    screen.closeWindow();
    EXPECT_EQ(screen.cells(), afterSecond);
    screen.closeWindow();
    EXPECT_EQ(screen.cells(), afterFirst);
    screen.closeWindow();
    EXPECT_EQ(screen.cells(), original);
    EXPECT_EQ(screen.windowDepth(), 0);

    screen.closeWindow();
    EXPECT_EQ(screen.cells(), original) << "closing with an empty stack changes nothing";
}

TEST_F(WindowStackTest, CloseAllRestoresInOneCall) {
    const VideoMemory original = screen.cells();
    screen.openWindow(5, 2, 10, 40);
    screen.openWindow(8, 10, 8, 30);
    screen.openWindow(12, 20, 5, 50);
    screen.closeAllWindows();
    EXPECT_EQ(screen.cells(), original);
    EXPECT_EQ(screen.windowDepth(), 0);
    screen.closeAllWindows();
    EXPECT_EQ(screen.cells(), original);
}

TEST_F(WindowStackTest, EleventhWindowLosesOnlyTheOldestImage) {
    std::vector<VideoMemory> beneath;
    for (int i = 0; i < 11; ++i) {
        // beneath[i] is the screen just before window i opens, hence what closing window i should
        // bring back.
        beneath.push_back(screen.cells());
        screen.openWindow(5 + i, 2 + i, 4, 20);
    }
    EXPECT_EQ(screen.windowDepth(), 10);
    // Nine closes undo windows 10 down to 2. The tenth, after the loop, undoes window 1 and
    // empties the stack, so beneath[0] is never reached again.
    for (int i = 10; i >= 2; --i) {
        screen.closeWindow();
        EXPECT_EQ(screen.cells(), beneath[static_cast<std::size_t>(i)]);
    }
    screen.closeWindow();
    EXPECT_EQ(screen.cells(), beneath[1]) << "the oldest window stays drawn";
    EXPECT_EQ(screen.windowDepth(), 0);
}

TEST_F(WindowStackTest, ForgottenWindowsAreNeverRestored) {
    screen.openWindow(5, 2, 10, 40);
    const VideoMemory withWindow = screen.cells();
    // Drops the saved images without touching the screen, so the closeAllWindows that follows has
    // nothing to put back.
    screen.forgetWindows();
    screen.closeAllWindows();
    EXPECT_EQ(screen.cells(), withWindow);
}

TEST(StatusClock, ShowsTwelveHourTimeAndShortDate) {
    struct Case {
        const char* time;
        const char* shown;
    };
    // Covers both twelve o'clock cases: hour 00 shows as 12 am and hour 12 as 12 pm, while 13
    // becomes 1. One-digit hours are padded with a space, keeping the text 13 cells wide.
    for (const Case& c : {Case{"00:05:09", " 12:05:09 am "},
                          {"12:00:00", " 12:00:00 pm "},
                          {"13:30:00", "  1:30:00 pm "},
                          {"09:59:59", "  9:59:59 am "},
                          {"23:59:59", " 11:59:59 pm "},
                          {"01:00:00", "  1:00:00 am "}}) {
        ProgramRun run;
        run.host.clock.set("03-01-1990", c.time);
        run.ctx().screen.refreshClock();
        EXPECT_EQ(run.text(2, 66, 13), c.shown) << c.time;
        EXPECT_EQ(run.text(2, 3, 10), " 03-01-90 ");
        EXPECT_EQ(run.attr(2, 66), attribute(14, 9));
        EXPECT_EQ(run.attr(2, 3), attribute(14, 9));
    }
}

TEST(StatusClock, PaintsOnlyWhenTheSecondChanges) {
    ProgramRun run;
    Screen& screen = run.ctx().screen;
    run.host.clock.setTime("10:00:00");
    screen.refreshClock();
    // Overwrites the clock so that a repaint is visible: the x cells survive a refresh within the
    // same second and vanish at the next one.
    screen.fill(2, 66, 13, 'x', 7);
    screen.refreshClock();
    EXPECT_EQ(run.text(2, 66, 13), std::string(13, 'x')) << "same second: nothing painted";
    run.host.clock.setTime("10:00:01");
    screen.refreshClock();
    EXPECT_EQ(run.text(2, 66, 13), " 10:00:01 am ");
}

TEST(KeyWaits, IdlePollsRunTheClockAndKeepTheCursor) {
    ProgramRun run;
    Screen& screen = run.ctx().screen;
    // The time changes between two idle polls, so the wait still has an empty poll in which to
    // paint it before q arrives.
    run.host.keyboard.idle()
        .checkpoint([&] { run.host.clock.setTime("14:15:16"); })
        .idle()
        .press('q');
    screen.showCursorAt(14, 10);
    EXPECT_TRUE(screen.waitKey().is('q'));
    EXPECT_EQ(run.text(2, 66, 13), "  2:15:16 pm ");
    // The clock is painted in row 2, yet the cursor has to remain visible at row 14, column 10.
    EXPECT_EQ(run.host.display.lastCursor, (CursorState{14, 10, true}));
}

TEST(KeyWaits, YesNoQuestionTakesOnlyYAndN) {
    for (const auto& [answer, yes] :
         {std::pair{'y', true}, {'Y', true}, {'n', false}, {'N', false}}) {
        ProgramRun run;
        // Five keys that are no answer come first, then the answer as the sixth. The final z must
        // stay in the queue.
        run.host.keyboard.press(keycode::Enter)
            .press(keycode::Esc)
            .pressScan(scan::Up)
            .type("x ")
            .press(static_cast<std::uint8_t>(answer))
            .press('z');
        EXPECT_EQ(run.ctx().screen.askYesNo(), yes) << answer;
        EXPECT_EQ(run.host.keyboard.keysTaken(), 6) << "the answer ends the wait at once";
    }
}

TEST(KeyWaits, ScriptThatRunsOutEndsTheWait) {
    ProgramRun run;
    // An exhausted script throws, so a test that queues too few keys fails instead of hanging.
    EXPECT_THROW(run.ctx().screen.waitAnyKey(), scripted::ScriptEnded);
}

TEST(SoundCues, TicksBecomeMilliseconds) {
    ProgramRun run;
    Screen& screen = run.ctx().screen;
    // One tick gives 55 ms, half a tick 27 (27.5 loses its fraction) and 0.2 ticks 11. The beep
    // has its own fixed pitch and length.
    screen.playTone(1);
    screen.playTone(0.5);
    screen.playTone(0.2);
    screen.beep();
    EXPECT_EQ(run.host.speaker.tones,
              (std::vector<scripted::Tone>{{600, 55}, {600, 27}, {600, 11}, {800, 250}}));
}

TEST(MessageWindows, LinesStandInTheFrameInWindowColoursWithTheirTone) {
    struct Case {
        MessageTone tone;
        std::vector<scripted::Tone> sounded;
    };
    for (const Case& c : {Case{MessageTone::None, {}},
                          {MessageTone::Short, {{600, 27}}},
                          {MessageTone::Long, {{600, 55}}},
                          {MessageTone::Beep, {{800, 250}}}}) {
        ProgramRun run;
        Screen& screen = run.ctx().screen;
        // A different current attribute and a visible cursor are set first, to prove that
        // showMessage applies the window colours and hides the cursor itself.
        screen.setAttr(0x07);
        screen.showCursorAt(1, 1);
        showMessage(screen, {10, 20, 4, 30}, {{11, 22, "FIRST ◄─┘"}, {12, 25, "SECOND"}}, c.tone,
                    MessageWait::None);
        EXPECT_EQ(run.text(10, 20, 1), "╔");
        // Line positions are screen coordinates, not offsets in the frame: column 21 is blank, the
        // nine characters fill 22 to 30, and two blanks follow.
        EXPECT_EQ(run.text(11, 21, 12), " FIRST ◄─┘  ");
        EXPECT_EQ(run.text(12, 25, 6), "SECOND");
        EXPECT_EQ(run.attr(11, 22), attribute(14, 9));
        EXPECT_EQ(run.attr(12, 30), attribute(14, 9));
        EXPECT_FALSE(screen.cursor().visible);
        EXPECT_EQ(screen.windowDepth(), 1);
        EXPECT_EQ(run.host.speaker.tones, c.sounded);
    }
}

TEST(MessageWindows, EachWaitTakesItsKeysAndOnlyAnyKeyCloses) {
    struct Case {
        MessageWait wait;
        std::string keys;  // typed; \r is Enter, \x1b Esc
        bool answer;
        int keysTaken, depthAfter;
    };
    // RetryOrCancel skips y and n and takes Enter or Esc; YesNo does the reverse. Apart from
    // AnyKey, the window is still open on return, so closing it is left to the caller.
    const Case cases[] = {
        {MessageWait::None, "", true, 0, 1},
        {MessageWait::AnyKey, "x", true, 1, 0},
        {MessageWait::AnyKey, "\x1b", true, 1, 0},
        {MessageWait::RetryOrCancel, "yn\r", true, 3, 1},
        {MessageWait::RetryOrCancel, "y\x1b", false, 2, 1},
        {MessageWait::YesNo, "\r\x1bY", true, 3, 1},
        {MessageWait::YesNo, "xn", false, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.wait) << " " << c.keys);
        ProgramRun run;
        Screen& screen = run.ctx().screen;
        const VideoMemory before = screen.cells();
        for (const char key : c.keys)
            run.host.keyboard.press(static_cast<std::uint8_t>(key));
        // A spare key lets a wait that reads too far show up as a wrong count, not as an ended
        // script.
        run.host.keyboard.press('z');
        EXPECT_EQ(
            showMessage(screen, {10, 20, 3, 30}, {{11, 22, "MESSAGE"}}, MessageTone::None, c.wait),
            c.answer);
        EXPECT_EQ(run.host.keyboard.keysTaken(), c.keysTaken);
        EXPECT_EQ(screen.windowDepth(), c.depthAfter);
        if (c.depthAfter == 0) {
            EXPECT_EQ(screen.cells(), before);
        }
    }
}

TEST(MessageWindows, OperationIsRetriedWhileTheQuestionSaysSo) {
    struct Case {
        std::vector<FileError> results;  // of the operation, attempt by attempt
        std::vector<bool> answers;       // of the question, failure by failure
        bool done;
        int attempts;
    };
    // Each case needs a result for every attempt and an answer for every failure, since both are
    // read by index without a bounds check.
    const Case cases[] = {
        {{FileError::None}, {}, true, 1},
        {{FileError::NotReady, FileError::DiskFull, FileError::None}, {true, true}, true, 3},
        {{FileError::NotReady, FileError::PermissionDenied}, {true, false}, false, 2},
    };
    for (const Case& c : cases) {
        std::size_t attempts = 0;
        std::vector<FileError> asked;
        const bool done = retryUntilDone(
            [&](FileError error) {
                // Recorded before the answer is looked up: after the first failure the size is 1,
                // which selects answers[0].
                asked.push_back(error);
                return c.answers[asked.size() - 1];
            },
            [&] { return c.results[attempts++]; });
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(attempts, static_cast<std::size_t>(c.attempts));
        // With one answer per failure, the first answers.size() results are exactly the failures;
        // the second case expects NotReady, then DiskFull.
        const std::vector<FileError> failures(
            c.results.begin(), c.results.begin() + static_cast<std::ptrdiff_t>(c.answers.size()));
        EXPECT_EQ(asked, failures) << "the question is asked after every failure, with its error";
    }
}

}  // namespace
}  // namespace zephyra
