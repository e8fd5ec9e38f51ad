#pragma once

#include <string>

#include <termios.h>

namespace zephyra {

// The keyboard modes of the terminal for the whole run: raw from the first moment, so that keys
// typed while the program starts arrive as the keys that were pressed. What the terminal had
// queued before, it read in its cooked mode, which turned Enter's CR into LF: those bytes are
// read at once and given back as typed. The modes are put back when the object goes.
class TerminalModes {
  public:
    TerminalModes();
    ~TerminalModes();
    TerminalModes(const TerminalModes&) = delete;
    TerminalModes& operator=(const TerminalModes&) = delete;

    // The bytes typed before the raw modes, once; empty afterwards.
    std::string takeTypedAhead();
    // The modes the terminal had before the run, for the crash guard to put back.
    const struct termios& saved() const { return saved_; }
    // The raw modes again, after they were given back while the program was stopped.
    void apply() const;
    // The terminal's own modes, while the program is stopped.
    void restore() const;

  private:
    struct termios saved_ {};
    struct termios raw_ {};
    bool valid_ = false;
    std::string typedAhead_;
};

}  // namespace zephyra
