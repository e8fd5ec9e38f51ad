#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Key.h"

namespace zephyra {

// What the terminal said first when asked for its background colour and its device attributes.
enum class TerminalAnswer : std::uint8_t {
    None,             // nothing yet
    BlackBackground,  // its default background is black
    OtherBackground,  // it reported another background colour
    NoBackground,     // it answered the device attributes without reporting a colour first
};

// Turns the bytes a terminal sends into the keys of a PC keyboard. It never reads a clock or a
// device: the keyboard feeds it what was read and tells it how much time passed, which is all it
// needs to tell a lone Esc from the start of an escape sequence. The terminal's answers to the
// start-up queries are taken here too, so that they never arrive as keys.
class KeyDecoder {
  public:
    // A lone ESC counts as the Esc key once no further byte arrived for this long.
    static constexpr int escTimeoutMs = 25;

    // A key string from the terminal's own description, matched before the common sequences.
    // Only strings that begin with ESC are taken: a single byte is an ordinary key.
    void addSequence(std::string_view bytes, Key key);

    // The start-up queries were sent: their answers are read from here on, up to the device
    // attributes, which come last.
    void expectAnswers();

    // Decodes bytes that arrived together, in order; a sequence may end in a later call.
    void feed(std::string_view bytes);
    // Time passed since the last feed or elapse; settles a pending ESC at its deadline.
    void elapse(int ms);
    // Milliseconds until a pending ESC settles, or -1 when nothing waits on time.
    int msToDeadline() const;
    // Drops every key decoded so far, and the key that bytes already fed are the start of.
    void discardKeys();

    bool hasKey() const { return !keys_.empty(); }
    // The oldest decoded key, or Key() when none is waiting.
    Key take();
    TerminalAnswer firstAnswer() const { return answer_; }

  private:
    enum class State : std::uint8_t {
        Ground,
        Escape,     // ESC seen
        Csi,        // ESC [ and its parameters
        LinuxFKey,  // ESC [ [ : one letter for F1-F5 follows
        Ss3,        // ESC O and its parameters
        Osc,        // ESC ] : a string up to BEL or ESC backslash
        OscEscape,  // ESC inside that string
        Utf8,       // inside a multibyte character
    };
    struct Sequence {
        std::string bytes;
        Key key;
    };

    // Whether the bytes so far settle at a deadline: a lone ESC, or ESC [ or ESC O (ESC [ [ too)
    // with nothing after them yet, which a quick typist sends as well as a key does.
    bool waitsOnTime() const;
    void byte(std::uint8_t b);
    void matchSequence(std::uint8_t b);
    void replayCandidate();
    void common(std::uint8_t b);
    void ground(std::uint8_t b);
    void escape(std::uint8_t b);
    void csi(std::uint8_t b);
    void ss3(std::uint8_t b);
    void osc(std::uint8_t b);
    void utf8(std::uint8_t b);
    void linuxFKey(std::uint8_t b);
    void abortSequence(std::uint8_t b);
    void finishCsi(std::uint8_t final);
    void finishOsc();
    void answer(TerminalAnswer given);
    void push(Key key);

    std::vector<Sequence> sequences_;
    // The bytes that may still become one of sequences_; empty when none is being matched.
    std::string candidate_;
    std::deque<Key> keys_;
    State state_ = State::Ground;
    // Since the ESC, or the last byte of a candidate.
    int sinceEscMs_ = 0;
    // The first numeric parameter of a CSI sequence (0 when none), capped to stay small.
    int firstParam_ = 0;
    bool inFirstParam_ = true;
    bool sequenceStarted_ = false;  // a byte followed ESC [ or ESC O
    bool privateMarker_ = false;    // the CSI sequence began with '?', as a terminal's report does
    // Set by discardKeys while a key is half read: the key it becomes is not wanted.
    bool dropNext_ = false;
    bool awaitingAnswers_ = false;
    std::string oscText_;  // the start of an OSC string, enough to read a colour report
    TerminalAnswer answer_ = TerminalAnswer::None;
    // The UTF-8 character being collected.
    char32_t codePoint_ = 0;
    char32_t minimum_ = 0;
    int pendingBytes_ = 0;
};

}  // namespace zephyra
