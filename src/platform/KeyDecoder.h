#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/Key.h"

namespace zephyra {

// Turns the bytes a terminal sends into the keys of a PC keyboard. It never reads a clock or a
// device: the keyboard feeds it what was read and tells it how much time passed, which is all it
// needs to tell a lone Esc from the start of an escape sequence.
class KeyDecoder {
  public:
    // A lone ESC counts as the Esc key once no further byte arrived for this long.
    static constexpr int escTimeoutMs = 25;

    // Decodes bytes that arrived together, in order; a sequence may end in a later call.
    void feed(std::string_view bytes);
    // Time passed since the last feed or elapse; settles a pending ESC at its deadline.
    void elapse(int ms);
    // Milliseconds until a pending ESC settles, or -1 when nothing waits on time.
    int msToDeadline() const;

    bool hasKey() const { return !keys_.empty(); }
    // The oldest decoded key, or Key() when none is waiting.
    Key take();

  private:
    enum class State : std::uint8_t {
        Ground,
        Escape,     // ESC seen
        Csi,        // ESC [ and its parameters
        LinuxFKey,  // ESC [ [ : one letter for F1-F5 follows
        Ss3,        // ESC O and its parameters
        Utf8,       // inside a multibyte character
    };

    void byte(std::uint8_t b);
    void ground(std::uint8_t b);
    void escape(std::uint8_t b);
    void csi(std::uint8_t b);
    void ss3(std::uint8_t b);
    void utf8(std::uint8_t b);
    void linuxFKey(std::uint8_t b);
    void abortSequence(std::uint8_t b);
    void finishCsi(std::uint8_t final);
    void push(Key key);
    void discard() { dropNext_ = false; }

    std::deque<Key> keys_;
    State state_ = State::Ground;
    int sinceEscMs_ = 0;
    // The first numeric parameter of a CSI sequence (0 when none), capped to stay small.
    int firstParam_ = 0;
    bool inFirstParam_ = true;
    bool sequenceStarted_ = false;  // a byte followed ESC [
    // ESC before an ordinary key is Alt with that key, which the program has no use for.
    bool dropNext_ = false;
    // The UTF-8 character being collected.
    char32_t codePoint_ = 0;
    char32_t minimum_ = 0;
    int pendingBytes_ = 0;
};

}  // namespace zephyra
