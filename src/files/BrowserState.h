#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zephyra {

// The directory browser's list and where it stands, kept while its window is open so that its
// key loop can be entered again, and read by the load for a picked file's size and attribute.
struct BrowserState {
    static constexpr int maxEntries = 500;
    static constexpr int entryWidth = 21;

    // 500 entries of 21 characters, blank at start-up and never cleared.
    std::string dirList = std::string(maxEntries * entryWidth, ' ');
    std::array<std::uint32_t, maxEntries + 1> dirListSize{};  // 1-based
    std::array<std::uint8_t, maxEntries + 1> dirListAttr{};   // 1-based
    std::string browseDir;
    int entryCount = 0;
    bool listEnded = false;
    int topEntry = 1;
    int highlightRow = 1;
    bool windowDrawn = false;
    int pickedIndex = 0;
    std::string browseResult;
};

// The read-only test of a file to load, and the attribute to give back when it is closed.
struct ReadOnlyState {
    int readOnlyState = 0;  // 0 not read-only, 1 cleared for editing, 9 cancel the load
    std::uint8_t savedAttr = 0;
};

}  // namespace zephyra
