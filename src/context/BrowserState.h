#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/FileSystem.h"

namespace zephyra {

// Files and directories to pick a file, or directories only (with the root itself) to pick a
// path.
enum class BrowserMode { Files, Directories };

// Where the drive selection box stands, kept so that its key loop can be entered again as it was
// left when the browser opened from it is cancelled.
struct DriveBoxState {
    int boxTop = 1;  // drive number on the first drive row, 1 (A:) to 23 (W:)
    int boxRow = 1;  // highlighted drive row, 1 to 4
    char bracketDrive = 'A';
};

// The directory browser's list and where it stands, kept while its window is open so that its
// key loop can be entered again, and read by the load for a picked file's size, attribute and
// identity.
struct BrowserState {
    static constexpr int maxEntries = 500;
    static constexpr int entryWidth = 21;

    // 500 entries of 21 characters, blank at start-up and never cleared.
    std::string dirList = std::string(maxEntries * entryWidth, ' ');
    std::array<std::uint32_t, maxEntries + 1> dirListSize{};  // 1-based
    std::array<std::uint8_t, maxEntries + 1> dirListAttr{};   // 1-based
    // The host file each entry was listed from, so that a pick opens that file and no other.
    std::array<FileIdentity, maxEntries + 1> dirListIdentity{};  // 1-based
    BrowserMode mode = BrowserMode::Files;
    std::string browseDir;
    // The next read's search: browseDir and "*.*" to start a listing, empty to continue it.
    std::string searchSpec;
    int entryCount = 0;
    bool listEnded = false;
    int topEntry = 1;
    int highlightRow = 1;
    bool windowDrawn = false;
    int pickedIndex = 0;
    std::string browseResult;

    DriveBoxState driveBox;
};

// How the read-only test of a file to load ended.
enum class ReadOnlyOutcome {
    NotReadOnly = 0,
    ClearForEditing = 1,  // read-only, and the user agreed to clear the attribute while viewing
    CancelLoad = 9,
};

// The read-only test of a file to load, and the attribute to give back when it is closed.
struct ReadOnlyState {
    ReadOnlyOutcome readOnlyState = ReadOnlyOutcome::NotReadOnly;
    std::uint8_t savedAttr = 0;
};

}  // namespace zephyra
