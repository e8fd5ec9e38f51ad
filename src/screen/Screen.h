#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Platform.h"
#include "screen/ColourScheme.h"

namespace zephyra {

// Where the cell services point, as the start-up video detection chose.
struct VideoState {
    std::uint16_t videoSegment = 0xB800;
    std::int16_t syncToRetrace = -1;
};

// One saved window: the covered rectangle and what lay beneath it.
struct SavedWindow {
    std::string chars;
    std::string attrs;
    int top = 0, left = 0, height = 0, width = 0;
};

// The pop-up window stack: entries newest first, ten in use plus the spare eleventh.
struct WindowStack {
    static constexpr int capacity = 10;
    std::array<SavedWindow, capacity + 1> entries;
    int windowDepth = 0;
};

// Positioned text output: where the next character goes and in which colours.
struct ConsoleState {
    int row = 1;
    int column = 1;
    std::uint8_t attr = 0x07;
    bool cursorVisible = false;
};

// Ticks of the PC clock, the unit of every tone length.
inline constexpr double ticksPerSecond = 18.2;

// The text screen services: video memory and its cell runs, positioned text output, the window
// stack, the status clock, the keyboard waits and the sound cues.
class Screen {
  public:
    Screen(Display& display, Keyboard& keyboard, Clock& clock, Speaker& speaker,
           ColourScheme& colours);

    // Video memory.
    void detectVideo(int videoMode);
    const VideoState& video() const { return video_; }
    const VideoMemory& cells() const { return memory_; }
    void writeCellRun(int count, std::string_view chars, std::string_view attrs, int start,
                      int cellIndex);
    void readCellRun(int count, std::string& chars, std::string& attrs, int start, int cellIndex);
    void saveScreenRect(int top, int left, int height, int width, std::string& chars,
                        std::string& attrs);
    void putScreenRect(int top, int left, int height, int width, std::string_view chars,
                       std::string_view attrs);

    // Positioned text output. Texts are UTF-8; print() shows them as code page 437 glyphs,
    // printCodes() shows character codes as they are (file bytes, prepared pieces).
    void setColours(int fore, int back) { console_.attr = attribute(fore, back); }
    void setAttr(std::uint8_t attr) { console_.attr = attr; }
    void locate(int row, int column);
    void print(std::string_view text);
    void printCodes(std::string_view codes);
    void printAt(int row, int column, std::string_view text) {
        locate(row, column);
        print(text);
    }
    void fill(int row, int column, int count, std::uint8_t ch, std::uint8_t attr);
    void clearScreen();  // every cell a blank in the current colours
    void hideCursor() { console_.cursorVisible = false; }
    void showCursorAt(int row, int column);
    CursorState cursor() const { return {console_.row, console_.column, console_.cursorVisible}; }

    // Window stack.
    void openWindow(int top, int left, int height, int width);
    void closeWindow();
    void closeAllWindows();
    int windowDepth() const { return stack_.windowDepth; }
    const WindowStack& windows() const { return stack_; }
    // The main menu and every page read drop the saved images without restoring them.
    void forgetWindows() { stack_.windowDepth = 0; }
    void useWindowColours() { setAttr(colours_.windowAttr()); }

    // Status clock.
    void refreshClock();

    // Keyboard waits. waitKey returns the next key, keeping the clock running while none is
    // waiting; the cursor shows as it was set before the call.
    Key waitKey();
    // As waitKey, for the waits where Ctrl-L and Ctrl-Z are neither a byte to write nor a character
    // to check (the main menu, the viewer without edit mode, the Y/N questions): Ctrl-L draws the
    // whole screen afresh and Ctrl-Z suspends the program, as in other terminal programs, and
    // neither is returned.
    Key waitCommandKey();
    void waitAnyKey();
    // The one wait without the clock: the last key before the program stops on a cleared screen.
    void waitAnyKeyWithoutClock();
    // One poll that does not wait, between two pieces of work: the key typed, or Key() when none.
    // A lone Esc counts at once.
    Key pollKey() { return keyboard_.pollNow(); }
    // Between two steps of long work that reads no keys: throws HostSignal once the host asked the
    // program to end.
    void checkEndSignal() { keyboard_.checkEndSignal(); }
    // Shows the screen with the clock brought up to date, for a loop that waits elsewhere.
    void showWhileWaiting();
    bool askYesNo();      // true for Y or y, false for N or n; everything else is ignored
    bool waitRetryKey();  // true for Enter, false for Esc
    void present();
    // As present(), and on the terminal before the work that follows, which reads no keys.
    void presentNow();

    // Sound cues.
    void playTone(int frequencyHz, double ticks);
    void playTone(double ticks) { playTone(600, ticks); }
    void beep();

  private:
    enum class ClockWhileWaiting { Runs, Stopped };
    Key nextKey(ClockWhileWaiting clock);
    void putCell(int index, std::uint8_t ch);

    Display& display_;
    Keyboard& keyboard_;
    Clock& clock_;
    Speaker& speaker_;
    ColourScheme& colours_;
    VideoState video_;
    VideoMemory memory_{};
    ConsoleState console_;
    WindowStack stack_;
    std::string lastClockTime_ = std::string(8, ' ');
};

}  // namespace zephyra
