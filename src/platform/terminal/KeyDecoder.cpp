#include "platform/terminal/KeyDecoder.h"

#include <algorithm>
#include <span>

#include "platform/Cp437.h"

namespace zephyra {

namespace {

constexpr std::uint8_t esc = 0x1B;
constexpr std::uint8_t bell = 0x07;
// Longer than any colour report; a string that runs on is no report but keys typed after ESC ].
constexpr std::size_t oscLimit = 64;

constexpr bool isFinal(std::uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}
constexpr bool isParameter(std::uint8_t b) {
    return b >= 0x30 && b <= 0x3F;
}
constexpr bool isIntermediate(std::uint8_t b) {
    return b >= 0x20 && b <= 0x2F;
}

constexpr std::uint8_t functionKeys[] = {scan::F1, scan::F2, scan::F3, scan::F4, scan::F5,
                                         scan::F6, scan::F7, scan::F8, scan::F9};

// A key by the final byte of its sequence, or by the number the sequence carries.
struct CodedKey {
    int code;
    Key key;
};

Key keyOf(std::span<const CodedKey> keys, int code) {
    const auto found = std::find_if(keys.begin(), keys.end(),
                                    [code](const CodedKey& k) { return k.code == code; });
    return found == keys.end() ? Key() : found->key;
}

// The final letters that xterm sends after ESC [ or ESC O, with or without modifiers.
constexpr CodedKey letterKeys[] = {
    {'A', Key::extended(scan::Up)},    {'B', Key::extended(scan::Down)},
    {'C', Key::extended(scan::Right)}, {'D', Key::extended(scan::Left)},
    {'H', Key::extended(scan::Home)},  {'F', Key::extended(scan::End)},
    {'P', Key::extended(scan::F1)},    {'Q', Key::extended(scan::F2)},
    {'R', Key::extended(scan::F3)},    {'S', Key::extended(scan::F4)},
};

// ESC [ n ~ and the rxvt forms with ^ (Ctrl), $ (Shift) and @ (both) instead of the tilde.
constexpr CodedKey numberedKeys[] = {
    {1, Key::extended(scan::Home)}, {2, Key::extended(scan::Ins)},  {3, Key::extended(scan::Del)},
    {4, Key::extended(scan::End)},  {5, Key::extended(scan::PgUp)}, {6, Key::extended(scan::PgDn)},
    {7, Key::extended(scan::Home)}, {8, Key::extended(scan::End)},  {11, Key::extended(scan::F1)},
    {12, Key::extended(scan::F2)},  {13, Key::extended(scan::F3)},  {14, Key::extended(scan::F4)},
    {15, Key::extended(scan::F5)},  {17, Key::extended(scan::F6)},  {18, Key::extended(scan::F7)},
    {19, Key::extended(scan::F8)},  {20, Key::extended(scan::F9)},  {21, Key::extended(scan::F10)},
    {23, Key::extended(scan::F11)}, {24, Key::extended(scan::F12)},
};

// The numeric keypad in application mode: ESC O and a letter per key, p to y the digits.
constexpr CodedKey keypadKeys[] = {
    {'M', Key::character(keycode::Enter)},
    {'j', Key::character('*')},
    {'k', Key::character('+')},
    {'l', Key::character(',')},
    {'m', Key::character('-')},
    {'n', Key::character('.')},
    {'o', Key::character('/')},
    {'X', Key::character('=')},
};

Key keypadKey(std::uint8_t final) {
    if (final >= 'p' && final <= 'y')
        return Key::character(static_cast<std::uint8_t>(final - 'p' + '0'));
    const Key key = keyOf(keypadKeys, final);
    return key.none() ? keyOf(letterKeys, final) : key;
}

// Whether an OSC 11 answer ("11;rgb:RRRR/GGGG/BBBB", one to four hex digits a component) gives
// black; anything else it gives, or that cannot be read, is another colour.
bool reportsBlack(std::string_view text) {
    constexpr std::string_view prefix = "11;rgb:";
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    int components = 0;
    int digits = 0;
    for (const char c : text) {
        if (c == '/') {
            if (digits == 0) return false;
            ++components;
            digits = 0;
        } else if (c == '0') {
            ++digits;
        } else {
            return false;  // a non-zero digit, or no colour at all
        }
    }
    return digits > 0 && components == 2;
}

}  // namespace

void KeyDecoder::addSequence(std::string_view bytes, Key key) {
    if (bytes.size() < 2 || static_cast<std::uint8_t>(bytes[0]) != esc || key.none()) return;
    sequences_.push_back({std::string(bytes), key});
}

void KeyDecoder::expectAnswers() {
    awaitingAnswers_ = true;
}

void KeyDecoder::feed(std::string_view bytes) {
    for (const char c : bytes)
        byte(static_cast<std::uint8_t>(c));
}

bool KeyDecoder::waitsOnTime() const {
    if (!candidate_.empty() || state_ == State::Escape || state_ == State::LinuxFKey) return true;
    return (state_ == State::Csi || state_ == State::Ss3) && !sequenceStarted_;
}

void KeyDecoder::elapse(int ms) {
    if (!waitsOnTime()) return;
    sinceEscMs_ += std::max(ms, 0);
    if (sinceEscMs_ < escTimeoutMs) return;
    // A candidate that stopped short is read as the common sequences would read it.
    if (!candidate_.empty()) replayCandidate();
    if (!waitsOnTime()) return;
    // Nothing came after ESC, ESC [ or ESC O in time: no key sent them, they were typed.
    const std::string_view typed = state_ == State::Escape      ? ""
                                   : state_ == State::Ss3       ? "O"
                                   : state_ == State::LinuxFKey ? "[["
                                                                : "[";
    state_ = State::Ground;
    if (dropNext_) {
        dropNext_ = false;  // a discard wanted none of them
        return;
    }
    push(Key::character(keycode::Esc));
    for (const char c : typed)
        push(Key::character(static_cast<std::uint8_t>(c)));
}

int KeyDecoder::msToDeadline() const {
    return waitsOnTime() ? std::max(escTimeoutMs - sinceEscMs_, 0) : -1;
}

void KeyDecoder::discardKeys() {
    keys_.clear();
    dropNext_ = !candidate_.empty() || state_ != State::Ground;
}

Key KeyDecoder::take() {
    if (keys_.empty()) return Key();
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}

void KeyDecoder::byte(std::uint8_t b) {
    if (!candidate_.empty() || (state_ == State::Ground && b == esc && !sequences_.empty())) {
        matchSequence(b);
    } else {
        common(b);
    }
    // Bytes that made no key leave nothing for a discard to drop.
    if (state_ == State::Ground && candidate_.empty()) dropNext_ = false;
}

void KeyDecoder::matchSequence(std::uint8_t b) {
    if (b == esc && !candidate_.empty()) {
        // The candidate ends unfinished; its bytes read as usual, and this ESC starts anew.
        replayCandidate();
        if (state_ == State::Osc || state_ == State::OscEscape) return common(b);
        if (state_ == State::Escape) push(Key::character(keycode::Esc));
        state_ = State::Ground;
    }
    candidate_.push_back(static_cast<char>(b));
    sinceEscMs_ = 0;
    bool prefix = false;
    for (const Sequence& sequence : sequences_) {
        if (sequence.bytes == candidate_) {
            candidate_.clear();
            return push(sequence.key);
        }
        prefix = prefix || std::string_view(sequence.bytes).starts_with(candidate_);
    }
    if (!prefix) replayCandidate();
}

void KeyDecoder::replayCandidate() {
    const std::string bytes = std::move(candidate_);
    candidate_.clear();
    for (const char c : bytes)
        common(static_cast<std::uint8_t>(c));
}

void KeyDecoder::common(std::uint8_t b) {
    switch (state_) {
        case State::Ground:
            return ground(b);
        case State::Escape:
            return escape(b);
        case State::Csi:
            return csi(b);
        case State::LinuxFKey:
            return linuxFKey(b);
        case State::Ss3:
            return ss3(b);
        case State::Osc:
        case State::OscEscape:
            return osc(b);
        case State::Utf8:
            return utf8(b);
    }
}

void KeyDecoder::ground(std::uint8_t b) {
    if (b == esc) {
        state_ = State::Escape;
        sinceEscMs_ = 0;
    } else if (b == '\r') {
        push(Key::character(keycode::Enter));
    } else if (b == 0x7F || b == 0x08) {
        push(Key::character(keycode::Backspace));
    } else if (b == 0) {
        return;  // NUL is no key
    } else if (b < 0x80) {
        push(Key::character(b));
    } else if (b >= 0xC2 && b <= 0xF4) {
        // A lead byte: 110xxxxx, 1110xxxx or 11110xxx, with the least value each length may carry.
        pendingBytes_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        codePoint_ = b & (0x3Fu >> pendingBytes_);
        minimum_ = pendingBytes_ == 1 ? 0x80 : pendingBytes_ == 2 ? 0x800 : 0x10000;
        state_ = State::Utf8;
    }
    // Anything else is a stray continuation byte or one that never starts a character.
}

void KeyDecoder::escape(std::uint8_t b) {
    if (b == '[') {
        state_ = State::Csi;
        firstParam_ = 0;
        inFirstParam_ = true;
        sequenceStarted_ = false;
        privateMarker_ = false;
    } else if (b == 'O') {
        state_ = State::Ss3;
        sequenceStarted_ = false;
    } else if (b == ']' && awaitingAnswers_) {
        state_ = State::Osc;
        oscText_.clear();
    } else if (b >= '1' && b <= '9') {
        // Alt+1 to Alt+9 stand in for F1 to F9 on terminals that keep the function keys.
        state_ = State::Ground;
        push(Key::extended(functionKeys[b - '1']));
    } else if (b == esc) {
        push(Key::character(keycode::Esc));  // the first of two Esc presses; the second waits
        sinceEscMs_ = 0;
    } else {
        // Esc typed quickly before another key: both keys, in order.
        state_ = State::Ground;
        push(Key::character(keycode::Esc));
        ground(b);
    }
}

void KeyDecoder::csi(std::uint8_t b) {
    const bool first = !sequenceStarted_;
    sequenceStarted_ = true;
    if (first && b == '[') {
        state_ = State::LinuxFKey;
    } else if (b >= '0' && b <= '9') {
        if (inFirstParam_ && firstParam_ < 1000) firstParam_ = firstParam_ * 10 + (b - '0');
    } else if (isParameter(b)) {
        privateMarker_ = privateMarker_ || (first && b == '?');
        inFirstParam_ = false;
    } else if (isFinal(b) || b == '$') {
        finishCsi(b);  // '$' is rxvt's Shift form: not an intermediate byte here but the end
    } else if (isIntermediate(b)) {
        inFirstParam_ = false;
    } else {
        abortSequence(b);
    }
}

void KeyDecoder::linuxFKey(std::uint8_t b) {
    if (!isFinal(b)) return abortSequence(b);
    state_ = State::Ground;
    if (b >= 'A' && b <= 'E') push(Key::extended(functionKeys[b - 'A']));
}

void KeyDecoder::ss3(std::uint8_t b) {
    sequenceStarted_ = true;
    if (isParameter(b)) return;  // a modifier, as some terminals send in ESC O 5 A
    if (!isFinal(b)) return abortSequence(b);
    state_ = State::Ground;
    if (const Key key = keypadKey(b); !key.none()) push(key);
}

// An OSC string ends with BEL or ESC backslash; a control byte or a string too long for a colour
// report ends it as no report, and the byte is a key of its own.
void KeyDecoder::osc(std::uint8_t b) {
    if (state_ == State::OscEscape) {
        if (b == '\\') {
            state_ = State::Ground;
            return finishOsc();
        }
        state_ = State::Escape;  // the ESC began something new
        sinceEscMs_ = 0;
        return escape(b);
    }
    if (b == bell) {
        state_ = State::Ground;
        return finishOsc();
    }
    if (b == esc) {
        state_ = State::OscEscape;
    } else if (b < 0x20 || oscText_.size() >= oscLimit) {
        abortSequence(b);
    } else {
        oscText_.push_back(static_cast<char>(b));
    }
}

void KeyDecoder::finishOsc() {
    if (oscText_.starts_with("11;"))
        answer(reportsBlack(oscText_) ? TerminalAnswer::BlackBackground
                                      : TerminalAnswer::OtherBackground);
}

void KeyDecoder::finishCsi(std::uint8_t final) {
    state_ = State::Ground;
    if (privateMarker_) {
        // The terminal's device attributes, its last answer to the start-up queries.
        if (final == 'c' && awaitingAnswers_) {
            answer(TerminalAnswer::NoBackground);
            awaitingAnswers_ = false;
        }
        return;
    }
    const bool numbered = final == '~' || final == '^' || final == '$' || final == '@';
    const Key key = numbered ? keyOf(numberedKeys, firstParam_) : keyOf(letterKeys, final);
    if (!key.none()) push(key);
}

void KeyDecoder::answer(TerminalAnswer given) {
    if (answer_ == TerminalAnswer::None) answer_ = given;
}

// A byte that cannot belong to the sequence: what came before is dropped, the byte is a key of
// its own (or starts the next sequence).
void KeyDecoder::abortSequence(std::uint8_t b) {
    state_ = State::Ground;
    dropNext_ = false;
    ground(b);
}

void KeyDecoder::utf8(std::uint8_t b) {
    if ((b & 0xC0) != 0x80) {
        state_ = State::Ground;
        dropNext_ = false;
        return ground(b);
    }
    codePoint_ = (codePoint_ << 6) | (b & 0x3Fu);
    if (--pendingBytes_ > 0) return;
    state_ = State::Ground;
    const bool valid = codePoint_ >= minimum_ && codePoint_ <= 0x10FFFF &&
                       (codePoint_ < 0xD800 || codePoint_ > 0xDFFF);
    const int code = valid ? cp437FromCodePoint(codePoint_) : -1;
    if (code > 0) push(Key::character(static_cast<std::uint8_t>(code)));
}

void KeyDecoder::push(Key key) {
    if (dropNext_) {
        dropNext_ = false;
        return;
    }
    keys_.push_back(key);
}

}  // namespace zephyra
