#pragma once

#include <termios.h>

#include <csignal>
#include <string>
#include <string_view>

#include "platform/terminal/SignalPipe.h"
#include "platform/terminal/TerminalDescription.h"
#include "platform/terminal/TerminalModes.h"

namespace zephyra {

// Told what gives the terminal back should the program crash: its modes and the bytes that reset
// it when it is taken over, new bytes at each new size, and that there is nothing to give back once
// it has been given back: the crash guard's keepTerminal, resetTerminalWith and releaseTerminal in
// the program.
struct TerminalCrashHooks {
    void (*keep)(const struct termios& saved, std::string_view reset);
    void (*resetWith)(std::string_view reset);
    void (*release)();
};

struct TerminalSize {
    int rows = 0;
    int columns = 0;
};

// The terminal for the whole run: its description, the alternate screen over the raw keyboard
// modes (every control key is a key, never a signal or flow control), the signals. Everything is
// put back as it was when the object goes, whichever way the program ends, and while the program
// is stopped.
class HostTerminal {
  public:
    HostTerminal(const TerminalModes& modes, TerminalCrashHooks crashHooks);
    ~HostTerminal();
    HostTerminal(const HostTerminal&) = delete;
    HostTerminal& operator=(const HostTerminal&) = delete;

    SignalPipe& signals() { return signals_; }
    const TerminalDescription& description() const { return description_; }
    TerminalSize size() const;
    // The terminal has this many rows now, which a crash gives back to scrolling.
    void noteSize(int rows);
    void bell();
    // Bytes for the terminal, sent at once.
    void writeRaw(std::string_view bytes);
    // Gives the terminal back, the display's own reset bytes first, stops the program until the
    // shell continues it, and takes the terminal again. Only when signals().canStop().
    void suspend(std::string_view displayReset);
    // The raw modes and the alternate screen again, after a stop the program did not ask for.
    void takeBack();
    // Whether the terminal was asked for its background colour and its device attributes.
    bool asked() const { return asked_; }

  private:
    std::string resetBytes(int rows) const;

    const TerminalModes& modes_;
    TerminalCrashHooks crashHooks_;
    SignalPipe signals_;
    TerminalDescription description_;
    bool asked_ = false;
};

}  // namespace zephyra
