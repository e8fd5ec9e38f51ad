#pragma once

#include <string>

namespace zephyra {

// The search string and where the last search stood, kept across searches of one file; the main
// menu empties it.
struct FindState {
    static constexpr int maxLength = 16;

    std::string searchBytes;  // 1 to 16 bytes once a search has started
    // The start of the search, then of the chunk being read, and after a success the match.
    long long searchPos = 0;
    long long matchRowStart = 0;  // the first byte of the row that held the last match
    // 0 nothing pending, 1 the found message is to be shown, 2 it is open and the next viewer key
    // closes it.
    int findState = 0;
};

}  // namespace zephyra
