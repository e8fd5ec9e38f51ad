#pragma once

#include <chrono>
#include <string_view>

#include "platform/Platform.h"
#include "platform/terminal/HostDisplay.h"
#include "platform/terminal/HostTerminal.h"
#include "platform/terminal/KeyDecoder.h"

namespace zephyra {

// The keyboard on the terminal's standard input: bytes are read as they come and decoded into a
// queue of keys, so that keys typed ahead wait for the next poll.
class HostKeyboard final : public Keyboard {
  public:
    // Keys typed before the terminal was taken over come first; the terminal's own key strings
    // are read from its description.
    HostKeyboard(HostTerminal& terminal, HostDisplay& display, std::string_view typedAhead);

    // Both throw HostSignal once the host asked the program to end, or the user asked to leave
    // at the notice of a terminal too small (Ctrl-C or Ctrl-\).
    Key poll() override;
    // Shows what was presented first: the work that polls between two steps shows its progress.
    Key pollNow() override;
    void checkEndSignal() override { checkSignals(); }
    // Shows what was presented, then sleeps in poll() on the terminal and the signal pipe;
    // returns early on a resize or after a stop, so that the screen can be shown again.
    void waitForKey(int timeoutMs) override;

  private:
    using Clock = std::chrono::steady_clock;

    bool checkSignals();
    void readInput();
    Key readKey();
    void noteIdle();

    HostTerminal& terminal_;
    HostDisplay& display_;
    KeyDecoder decoder_;
    Clock::time_point counted_;  // up to where the decoder has been told the time
    // The decoder holds no key and no sequence that waits on time: only input or a signal can
    // bring a key.
    bool idle_ = false;
};

}  // namespace zephyra
