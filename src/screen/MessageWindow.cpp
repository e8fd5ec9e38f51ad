/*
 * Puts up a framed message in a fixed order, window, lines, sound, wait, and hands the outcome of
 * the wait back as a bool.
 */
#include "screen/MessageWindow.h"

#include "screen/Screen.h"

namespace zephyra {

namespace {

// There is no default case, so a tone added without its own case stays silent.
void sound(Screen& screen, MessageTone tone) {
    switch (tone) {
        case MessageTone::None:
            return;
        case MessageTone::Short:
            screen.playTone(0.5);
            return;
        case MessageTone::Long:
            screen.playTone(1);
            return;
        case MessageTone::Beep:
            screen.beep();
            return;
    }
}

}  // namespace

bool showMessage(Screen& screen, WindowArea area, std::initializer_list<MessageLine> lines,
                 MessageTone tone, MessageWait wait) {
    // The window opens in the window colours and with the cursor hidden.
    screen.openWindow(area.top, area.left, area.height, area.width);
    // Positions count from the screen's origin, not the window's: with top 14 and left 15, the
    // first place inside the frame is 15, 16.
    for (const MessageLine& line : lines)
        screen.printAt(line.row, line.column, line.text);
    sound(screen, tone);
    switch (wait) {
        case MessageWait::None:
            return true;
        case MessageWait::AnyKey:
            screen.waitAnyKey();
            screen.closeWindow();
            return true;
        case MessageWait::RetryOrCancel:
            return screen.waitRetryKey();
        case MessageWait::YesNo:
            return screen.askYesNo();
    }
    // Reached only by a value outside the enumerators, since every case above returns.
    return true;
}

}  // namespace zephyra
