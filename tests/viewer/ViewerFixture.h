#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/ProgramRun.h"
#include "viewer/CellGeometry.h"

namespace zephyra::testing_support {

// Bytes 0, 1, 2, ... wrapping round after 255.
inline std::string countingBytes(std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(i % 256);
    return bytes;
}

// A run that loads C:\DATA.BIN from the command line and answers the start-position prompt with
// the text given (after Enter at the notice of a file longer than the viewer handles); the test
// goes on with more keys.
inline std::filesystem::path loadFromCommandLine(ProgramRun& run, std::string_view content,
                                                 std::string_view start = "") {
    const auto path = run.host.writeFile('C', "DATA.BIN", content);
    run.host.setCommandTail("C:\\DATA.BIN");
    if (content.size() > static_cast<std::size_t>(Viewing::maxLength))
        run.host.keyboard.press(keycode::Enter);
    run.host.keyboard.type(start).press(keycode::Enter);
    return path;
}

// What the grid shows for cell i of the current mode.
inline std::string cellValue(ProgramRun& run, int i) {
    const DisplayMode mode = run.ctx().grid.displayMode;
    return run.text(grid::cellRow(mode, i) + 1, grid::cellColumn(mode, i),
                    mode == DisplayMode::Ascii ? 3 : 2);
}
inline std::uint8_t cellChar(ProgramRun& run, int i) {
    const DisplayMode mode = run.ctx().grid.displayMode;
    return scripted::charAt(run.cells(), grid::cellRow(mode, i), grid::cellCharColumn(mode, i));
}
// The offset label of grid row 1 to 5.
inline std::string rowLabel(ProgramRun& run, int gridRow) {
    const bool ascii = run.ctx().grid.displayMode == DisplayMode::Ascii;
    return run.text(grid::firstCharRow + 3 * (gridRow - 1) + 1, ascii ? 15 : 14, ascii ? 9 : 6);
}

// The tone that refuses a move, and the error beep.
inline const scripted::Tone refusalTone{600, 55};
inline const scripted::Tone errorBeep{800, 250};

}  // namespace zephyra::testing_support
