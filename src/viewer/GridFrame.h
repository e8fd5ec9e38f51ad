#pragma once

#include <string>

#include "context/GridState.h"

namespace zephyra {

struct Context;

struct FrameGeometry {
    int top, left, height, width;
};

constexpr FrameGeometry frameGeometry(DisplayMode mode) {
    return mode == DisplayMode::Ascii ? FrameGeometry{6, 14, 18, 51} : FrameGeometry{6, 13, 18, 56};
}

// The empty frame of a mode, header labels included, as code page 437 text of 18 lines.
const std::string& gridFrameText(DisplayMode mode);

// The frame of the current mode and the mode text on row 23 (without blanking first).
void drawGridFrame(Context& ctx);

}  // namespace zephyra
