#pragma once

#include <string_view>

namespace zephyra {

// Characters a DOS file name may hold besides its point (letters in upper case only); the name
// field takes exactly these, and host names made of them keep their own name as an 8.3 name.
constexpr bool isDosNameCharacter(char c) {
    if ((c >= '0' && c <= '9') || (c >= '@' && c <= 'Z')) return true;
    return std::string_view("!#$%&'`()-_{}~").find(c) != std::string_view::npos;
}

}  // namespace zephyra
