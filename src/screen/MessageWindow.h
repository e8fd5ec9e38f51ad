#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/FileSystem.h"

namespace zephyra {

class Screen;

// Where a message window stands on the screen, its frame included.
struct WindowArea {
    int top, left, height, width;
};

// One line of a message window, at its screen position.
struct MessageLine {
    int row, column;
    std::string_view text;  // UTF-8, shown as code page 437 glyphs
};

// The sound a message window opens with.
enum class MessageTone {
    None,
    Short,  // half a tick
    Long,   // one tick
    Beep,   // the warning beep
};

// What a message window waits for once it is shown.
enum class MessageWait {
    None,           // nothing: the caller waits, and closes the window
    AnyKey,         // any key dismisses it: the window is closed again after the key
    RetryOrCancel,  // Enter (true) or Esc (false); the window stays open
    YesNo,          // Y (true) or N (false) in either case; the window stays open
};

// A message window or question: opens the window with the cursor hidden, shows the lines in the
// window colours, sounds the tone and waits as told. True for Enter or Y, and after the waits
// that ask nothing.
bool showMessage(Screen& screen, WindowArea area, std::initializer_list<MessageLine> lines,
                 MessageTone tone, MessageWait wait);

// Runs a file operation until it succeeds (true) or the question asked after a failure gives it
// up (false). The question gets the error to choose its message by, and answers true to try again.
template <class AskRetry, class Operation>
bool retryUntilDone(AskRetry askRetry, Operation operation) {
    for (;;) {
        const FileError error = operation();
        if (error == FileError::None) return true;
        if (!askRetry(error)) return false;
    }
}

}  // namespace zephyra
