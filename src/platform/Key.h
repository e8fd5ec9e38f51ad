#pragma once

#include <cstdint>
#include <ostream>

namespace zephyra {

// Scan codes of the extended keys, as the keyboard delivers them after a character 0.
namespace scan {
inline constexpr std::uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65,
                              F8 = 66, F9 = 67, F10 = 68, Home = 71, Up = 72, PgUp = 73, Left = 75,
                              Right = 77, End = 79, Down = 80, PgDn = 81, Ins = 82, Del = 83,
                              F11 = 133, F12 = 134;
}  // namespace scan

// Character codes of the ordinary keys the program names.
namespace keycode {
inline constexpr std::uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27;
}

// One polled key: nothing, one character, or character 0 followed by a scan code.
class Key {
  public:
    enum class Kind : std::uint8_t { None, Char, Extended };

    constexpr Key() = default;
    static constexpr Key character(std::uint8_t code) { return Key(Kind::Char, code); }
    static constexpr Key extended(std::uint8_t scanCode) { return Key(Kind::Extended, scanCode); }

    constexpr Kind kind() const { return kind_; }
    constexpr bool none() const { return kind_ == Kind::None; }
    constexpr bool isChar() const { return kind_ == Kind::Char; }
    constexpr bool isExtended() const { return kind_ == Kind::Extended; }
    constexpr bool is(std::uint8_t code) const { return isChar() && code_ == code; }
    constexpr bool isScan(std::uint8_t scanCode) const { return isExtended() && code_ == scanCode; }
    // The character of a one-character key, or the scan code of an extended key.
    constexpr std::uint8_t code() const { return code_; }
    // The character folded to upper case (letters a-z only).
    constexpr std::uint8_t upper() const {
        return (code_ >= 'a' && code_ <= 'z') ? static_cast<std::uint8_t>(code_ - 32) : code_;
    }
    constexpr bool isYes() const { return isChar() && upper() == 'Y'; }
    constexpr bool isNo() const { return isChar() && upper() == 'N'; }

    friend constexpr bool operator==(const Key&, const Key&) = default;

  private:
    constexpr Key(Kind kind, std::uint8_t code) : kind_(kind), code_(code) {}

    Kind kind_ = Kind::None;
    std::uint8_t code_ = 0;
};

std::ostream& operator<<(std::ostream& out, const Key& key);

}  // namespace zephyra
