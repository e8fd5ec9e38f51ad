/*
 * Keeps a stack of the screen areas that windows cover, the newest in entries[0]. Opening shifts
 * the older images down, saves the area and draws a frame over it; closing puts the image back and
 * shifts the rest up, so windows come off newest first. Callers print the contents themselves.
 */
#include <string>

#include "screen/Screen.h"

namespace zephyra {

void Screen::openWindow(int top, int left, int height, int width) {
    auto& entries = stack_.entries;
    if (stack_.windowDepth != 0) {
        // With ten saved, the oldest image is overwritten by the shift.
        if (stack_.windowDepth > WindowStack::capacity - 1)
            stack_.windowDepth = WindowStack::capacity - 1;
        // Starts at the deep end so that no image is overwritten before it has moved: at depth 2,
        // entry 1 goes to 2, then 0 to 1.
        for (int k = stack_.windowDepth + 1; k >= 2; --k) {
            auto& to = entries[static_cast<std::size_t>(k - 1)];
            auto& from = entries[static_cast<std::size_t>(k - 2)];
            to = std::move(from);
            from = SavedWindow{};
        }
    }
    useWindowColours();
    SavedWindow& saved = entries[0];
    // Must precede the frame, or closing would bring the frame back.
    saveScreenRect(top, left, height, width, saved.chars, saved.attrs);

    // Double-line frame in code page 437: corners C9 BB C8 BC, lines CD and BA.
    hideCursor();
    const auto inner = static_cast<std::size_t>(width - 2);
    locate(top, left);
    printCodes("\xC9" + std::string(inner, '\xCD') + "\xBB");
    const std::string middle = "\xBA" + std::string(inner, ' ') + "\xBA";
    for (int r = top + 1; r <= top + height - 2; ++r) {
        locate(r, left);
        printCodes(middle);
    }
    locate(top + height - 1, left);
    printCodes("\xC8" + std::string(inner, '\xCD') + "\xBC");

    saved.top = top;
    saved.left = left;
    saved.height = height;
    saved.width = width;
    ++stack_.windowDepth;
}

void Screen::closeWindow() {
    if (stack_.windowDepth == 0) return;
    auto& entries = stack_.entries;
    const SavedWindow& top = entries[0];
    // top refers to entries[0], so the image is used before the shift replaces it.
    putScreenRect(top.top, top.left, top.height, top.width, top.chars, top.attrs);
    for (int k = 1; k <= stack_.windowDepth; ++k) {
        entries[static_cast<std::size_t>(k - 1)] = std::move(entries[static_cast<std::size_t>(k)]);
        entries[static_cast<std::size_t>(k)] = SavedWindow{};
    }
    --stack_.windowDepth;
}

void Screen::closeAllWindows() {
    for (int n = stack_.windowDepth; n > 0; --n)
        closeWindow();
}

}  // namespace zephyra
