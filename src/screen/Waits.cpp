#include "screen/Screen.h"

namespace zephyra {

void Screen::present() {
    display_.present(memory_, cursor());
}

void Screen::presentNow() {
    present();
    display_.showNow();
}

// Polls; while no key is waiting the clock runs (unless stopped) and the wait sleeps until a key
// arrives or the second changes. Keys typed ahead are taken one by one, without presenting in
// between.
Key Screen::nextKey(ClockWhileWaiting clock) {
    for (;;) {
        const Key key = keyboard_.poll();
        if (!key.none()) return key;
        if (clock == ClockWhileWaiting::Runs) {
            showWhileWaiting();
        } else {
            present();
        }
        keyboard_.waitForKey(clock_.millisToNextSecond());
    }
}

void Screen::showWhileWaiting() {
    const ConsoleState wanted = console_;
    refreshClock();
    console_ = wanted;
    present();
}

Key Screen::waitKey() {
    return nextKey(ClockWhileWaiting::Runs);
}

Key Screen::waitCommandKey() {
    constexpr std::uint8_t ctrlL = 0x0C;
    constexpr std::uint8_t ctrlZ = 0x1A;
    for (;;) {
        const Key key = waitKey();
        if (key.is(ctrlL)) {
            display_.redraw();
        } else if (key.is(ctrlZ)) {
            display_.suspend();
        } else {
            return key;
        }
    }
}

void Screen::waitAnyKey() {
    waitKey();
}

void Screen::waitAnyKeyWithoutClock() {
    nextKey(ClockWhileWaiting::Stopped);
}

bool Screen::askYesNo() {
    for (;;) {
        const Key key = waitCommandKey();
        if (key.isYes()) return true;
        if (key.isNo()) return false;
    }
}

bool Screen::waitRetryKey() {
    for (;;) {
        const Key key = waitKey();
        if (key.is(keycode::Enter)) return true;
        if (key.is(keycode::Esc)) return false;
    }
}

void Screen::playTone(int frequencyHz, double ticks) {
    // Rounded to the nearest millisecond without the maths library, which the program would
    // otherwise load at start-up for this alone; a tone's length is never negative.
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    speaker_.tone(frequencyHz, static_cast<int>(ticks * 1000.0 / ticksPerSecond + 0.5));
}

// The warning beep: about 800 Hz for a quarter of a second.
void Screen::beep() {
    speaker_.tone(800, 250);
}

}  // namespace zephyra
