/*
 * Prints a key readably: a printable character in quotes, another character as its number, such as
 * <13>, and an extended key as <0+59>.
 */
#include "platform/Key.h"

namespace zephyra {

std::ostream& operator<<(std::ostream& out, const Key& key) {
    switch (key.kind()) {
        case Key::Kind::None:
            return out << "<no key>";
        case Key::Kind::Extended:
            // Without int, the 8-bit code would be written as a raw character.
            return out << "<0+" << int{key.code()} << ">";
        case Key::Kind::Char:
            if (key.code() >= 32 && key.code() < 127) return out << "'" << char(key.code()) << "'";
            return out << "<" << int{key.code()} << ">";
    }
    return out;
}

}  // namespace zephyra
