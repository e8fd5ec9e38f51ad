#pragma once

#include <string>

namespace zephyra {

// Where the message of a search that succeeded stands.
enum class FoundMessage {
    None = 0,
    ToShow = 1,  // shown before the viewer's next key
    Open = 2,    // the viewer's next key closes it
};

// The search string and where the last search stood, kept across searches of one file; the main
// menu empties it.
struct FindState {
    static constexpr int maxLength = 16;

    std::string searchBytes;  // 1 to 16 bytes once a search has started
    // The start of the search, then of the chunk being read, and after a success the match.
    long long searchPos = 0;
    long long matchRowStart = 0;  // the first byte of the row that held the last match
    FoundMessage findState = FoundMessage::None;
};

}  // namespace zephyra
