/*
 * Turns the bytes a terminal sends into keys, one byte at a time, through a state machine. feed()
 * hands each byte to the handler of the current state, which moves to the next state, queues a
 * key, or both; take() removes keys in the order they were made. The state outlives each call, so
 * a sequence may be split over several feeds. A lone Esc looks like the start of a sequence, so
 * only time settles it: the caller reports the time passed through elapse(), and msToDeadline()
 * says how much is left.
 */
#include "platform/KeyDecoder.h"

#include <algorithm>

#include "platform/Cp437.h"

namespace zephyra {

namespace {

constexpr std::uint8_t esc = 0x1B;

// The three ranges below do not overlap and together cover 0x20 to 0x7E; a byte outside them
// breaks off a sequence.
constexpr bool isFinal(std::uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}
constexpr bool isParameter(std::uint8_t b) {
    return b >= 0x30 && b <= 0x3F;
}
constexpr bool isIntermediate(std::uint8_t b) {
    return b >= 0x20 && b <= 0x2F;
}

// Indexed from '1' for Alt and a digit, and from 'A' for the Linux console, which uses the first
// five entries only.
constexpr std::uint8_t functionKeys[] = {scan::F1, scan::F2, scan::F3, scan::F4, scan::F5,
                                         scan::F6, scan::F7, scan::F8, scan::F9};

// The final letters that xterm sends after ESC [ or ESC O, with or without modifiers.
Key letterKey(std::uint8_t final) {
    switch (final) {
        case 'A':
            return Key::extended(scan::Up);
        case 'B':
            return Key::extended(scan::Down);
        case 'C':
            return Key::extended(scan::Right);
        case 'D':
            return Key::extended(scan::Left);
        case 'H':
            return Key::extended(scan::Home);
        case 'F':
            return Key::extended(scan::End);
        case 'P':
            return Key::extended(scan::F1);
        case 'Q':
            return Key::extended(scan::F2);
        case 'R':
            return Key::extended(scan::F3);
        case 'S':
            return Key::extended(scan::F4);
        default:
            // An empty key means a sequence that is well formed but stands for nothing here; the
            // callers swallow it whole, so its bytes are not taken for typed text.
            return Key();
    }
}

// ESC [ n ~ and the rxvt forms with ^ (Ctrl), $ (Shift) and @ (both) instead of the tilde.
Key numberedKey(int number) {
    switch (number) {
        // Terminals differ in the numbers they send for Home and End, so both pairs are accepted.
        // The function key numbers have gaps at 16 and 22.
        case 1:
        case 7:
            return Key::extended(scan::Home);
        case 2:
            return Key::extended(scan::Ins);
        case 3:
            return Key::extended(scan::Del);
        case 4:
        case 8:
            return Key::extended(scan::End);
        case 5:
            return Key::extended(scan::PgUp);
        case 6:
            return Key::extended(scan::PgDn);
        case 11:
            return Key::extended(scan::F1);
        case 12:
            return Key::extended(scan::F2);
        case 13:
            return Key::extended(scan::F3);
        case 14:
            return Key::extended(scan::F4);
        case 15:
            return Key::extended(scan::F5);
        case 17:
            return Key::extended(scan::F6);
        case 18:
            return Key::extended(scan::F7);
        case 19:
            return Key::extended(scan::F8);
        case 20:
            return Key::extended(scan::F9);
        case 21:
            return Key::extended(scan::F10);
        case 23:
            return Key::extended(scan::F11);
        case 24:
            return Key::extended(scan::F12);
        default:
            return Key();
    }
}

// The numeric keypad in application mode: ESC O and a letter per key.
Key keypadKey(std::uint8_t final) {
    // 'p' to 'y' are the digits in order: 's' is three past 'p' and gives '3'.
    if (final >= 'p' && final <= 'y')
        return Key::character(static_cast<std::uint8_t>(final - 'p' + '0'));
    switch (final) {
        case 'M':
            return Key::character(keycode::Enter);
        case 'j':
            return Key::character('*');
        case 'k':
            return Key::character('+');
        case 'l':
            return Key::character(',');
        case 'm':
            return Key::character('-');
        case 'n':
            return Key::character('.');
        case 'o':
            return Key::character('/');
        case 'X':
            return Key::character('=');
        default:
            // The arrows, Home, End and F1 to F4 may also come after ESC O, with the same letters
            // as after ESC [.
            return letterKey(final);
    }
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
    for (const char c : bytes)
        byte(static_cast<std::uint8_t>(c));
}

void KeyDecoder::elapse(int ms) {
    // Time counts only directly after an Esc; a sequence that has gone further waits for its next
    // byte however long that takes.
    if (state_ != State::Escape) return;
    sinceEscMs_ += std::max(ms, 0);
    if (sinceEscMs_ < escTimeoutMs) return;
    // Back to Ground, so that a '[' arriving later is an ordinary character and not the start of a
    // sequence.
    state_ = State::Ground;
    push(Key::character(keycode::Esc));
}

int KeyDecoder::msToDeadline() const {
    // -1 means that nothing is waiting on time; 0 means that the Esc is already due and the next
    // elapse() makes it a key.
    return state_ == State::Escape ? std::max(escTimeoutMs - sinceEscMs_, 0) : -1;
}

Key KeyDecoder::take() {
    if (keys_.empty()) return Key();
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}

void KeyDecoder::byte(std::uint8_t b) {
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
        case State::Utf8:
            return utf8(b);
    }
}

void KeyDecoder::ground(std::uint8_t b) {
    if (b == esc) {
        state_ = State::Escape;
        sinceEscMs_ = 0;
    } else if (b == '\r') {
        // Only the carriage return becomes Enter; a line feed goes through below as character 10.
        push(Key::character(keycode::Enter));
    } else if (b == 0x7F || b == 0x08) {
        // Terminals send either code for the Backspace key.
        push(Key::character(keycode::Backspace));
    } else if (b == 0) {
        discard();
    } else if (b < 0x80) {
        push(Key::character(b));
    } else if (b >= 0xC2 && b <= 0xF4) {
        // A lead byte: 110xxxxx, 1110xxxx or 11110xxx, with the least value each length may carry.
        pendingBytes_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        codePoint_ = b & (0x3Fu >> pendingBytes_);
        // Kept for utf8(), which refuses a value that a shorter form could have carried.
        minimum_ = pendingBytes_ == 1 ? 0x80 : pendingBytes_ == 2 ? 0x800 : 0x10000;
        state_ = State::Utf8;
    } else {
        discard();  // a stray continuation byte or one that never starts a character
    }
}

void KeyDecoder::escape(std::uint8_t b) {
    if (b == '[') {
        state_ = State::Csi;
        firstParam_ = 0;
        inFirstParam_ = true;
        sequenceStarted_ = false;
    } else if (b == 'O') {
        state_ = State::Ss3;
    } else if (b >= '1' && b <= '9') {
        // Alt+1 to Alt+9 stand in for F1 to F9 on terminals that keep the function keys.
        state_ = State::Ground;
        // '1' is entry 0, F1, and '9' is entry 8, F9. Alt+0 has no entry and falls to the last
        // branch.
        push(Key::extended(functionKeys[b - '1']));
    } else if (b == esc) {
        // The state stays Escape, so ESC ESC [ A gives Esc and then Up.
        push(Key::character(keycode::Esc));  // the first of two Esc presses; the second waits
        sinceEscMs_ = 0;
    } else {
        state_ = State::Ground;
        // Alt with any other key gives nothing: the byte is still decoded, so that a character of
        // several bytes is consumed whole, but the key it makes is dropped in push().
        dropNext_ = true;
        ground(b);
    }
}

void KeyDecoder::csi(std::uint8_t b) {
    const bool first = !sequenceStarted_;
    sequenceStarted_ = true;
    // Only directly after ESC [ does a second '[' announce a Linux function key; it is also in the
    // final range, so later on it would end the sequence.
    if (first && b == '[') {
        state_ = State::LinuxFKey;
    } else if (b >= '0' && b <= '9') {
        // The limit stops the number at four digits, 9999 at most, so a long run of digits cannot
        // overflow it.
        if (inFirstParam_ && firstParam_ < 1000) firstParam_ = firstParam_ * 10 + (b - '0');
    } else if (isParameter(b)) {
        // Everything after the first number is passed over, modifiers included: ESC [ 1 ; 5 A is
        // Ctrl+Up and gives plain Up.
        inFirstParam_ = false;
    } else if (b == '$') {
        finishCsi(b);  // rxvt's Shift form: not an intermediate byte here but the end
    } else if (isIntermediate(b)) {
        inFirstParam_ = false;
    } else if (isFinal(b)) {
        finishCsi(b);
    } else {
        abortSequence(b);
    }
}

void KeyDecoder::linuxFKey(std::uint8_t b) {
    if (!isFinal(b)) return abortSequence(b);
    state_ = State::Ground;
    // ESC [ [ A to E are F1 to F5; any other final byte ends the sequence without a key.
    if (b >= 'A' && b <= 'E') push(Key::extended(functionKeys[b - 'A']));
}

void KeyDecoder::ss3(std::uint8_t b) {
    if (isParameter(b)) return;  // a modifier, as some terminals send in ESC O 5 A
    if (!isFinal(b)) return abortSequence(b);
    state_ = State::Ground;
    if (const Key key = keypadKey(b); !key.none()) push(key);
}

void KeyDecoder::finishCsi(std::uint8_t final) {
    state_ = State::Ground;
    const bool numbered = final == '~' || final == '^' || final == '$' || final == '@';
    // ESC [ 1 5 ~ looks up 15 and gives F5; ESC [ A has no number and goes by its letter.
    const Key key = numbered ? numberedKey(firstParam_) : letterKey(final);
    if (!key.none()) push(key);
}

// A byte that cannot belong to the sequence: what came before is dropped, the byte is a key of
// its own (or starts the next sequence).
void KeyDecoder::abortSequence(std::uint8_t b) {
    // Set before ground() runs, as ground() may itself choose the next state: in ESC [ 1 ESC [ A
    // the second ESC breaks off the first sequence and the rest still gives Up.
    state_ = State::Ground;
    ground(b);
}

void KeyDecoder::utf8(std::uint8_t b) {
    // Not a continuation byte: the unfinished character is given up and this byte is decoded
    // afresh, so a key pressed after a broken character is not lost.
    if ((b & 0xC0) != 0x80) {
        state_ = State::Ground;
        discard();
        return ground(b);
    }
    codePoint_ = (codePoint_ << 6) | (b & 0x3Fu);
    if (--pendingBytes_ > 0) return;
    state_ = State::Ground;
    // Overlong forms, surrogates and values past the end of Unicode are refused: E0 80 AF would
    // give 0x2F, below the 0x800 that three bytes must reach.
    const bool valid = codePoint_ >= minimum_ && codePoint_ <= 0x10FFFF &&
                       (codePoint_ < 0xD800 || codePoint_ > 0xDFFF);
    // "é" arrives as C3 A9, makes 0xE9 and becomes code 130. A character that code page 437 lacks
    // gives -1 and no key.
    const int code = valid ? cp437FromCodePoint(codePoint_) : -1;
    if (code > 0) {
        push(Key::character(static_cast<std::uint8_t>(code)));
    } else {
        discard();
    }
}

void KeyDecoder::push(Key key) {
    // Drops exactly one key, the one typed with Alt; the flag is cleared here so that the next key
    // gets through.
    if (dropNext_) {
        dropNext_ = false;
        return;
    }
    keys_.push_back(key);
}

}  // namespace zephyra
