#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "viewer/ViewerFixture.h"

namespace zephyra::testing_support {

// The number of screen cells a UTF-8 text takes.
inline int cellsOf(std::string_view text) {
    int cells = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++cells;
    return cells;
}

inline std::string shownAt(ProgramRun& run, int row, int column, std::string_view text) {
    return run.text(row, column, cellsOf(text));
}

inline std::string hostBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// F9, a name typed in the name field, then the path field's keys and Enter (on its "C:\" when
// no keys are given).
inline void typeTarget(ProgramRun& run, std::string_view name, std::string_view pathKeys = "") {
    run.host.keyboard.pressScan(scan::F9)
        .type(name)
        .press(keycode::Enter)
        .type(pathKeys)
        .press(keycode::Enter);
}

// The digits typed after the leading zeros of both byte-number fields, each ended with Enter.
inline void typeRange(ProgramRun& run, std::string_view first, std::string_view last) {
    run.host.keyboard.type(first).press(keycode::Enter).type(last).press(keycode::Enter);
}

inline bool extractionWindowShown(ProgramRun& run) {
    return shownAt(run, 6, 9, "E X T R A C T I O N") == "E X T R A C T I O N";
}

inline bool processCompleteShown(ProgramRun& run) {
    constexpr std::string_view text = "PROCESS COMPLETE - CONTINUE EXTRACTION (Y/N)?";
    return shownAt(run, 20, 26, text) == text;
}

inline const std::string copyErrorLine = "DISK NOT READY OR IS WRITE PROTECTED";

inline bool copyErrorShown(ProgramRun& run) {
    return shownAt(run, 20, 22, copyErrorLine) == copyErrorLine &&
           shownAt(run, 21, 15, "PRESS ◄─┘ WHEN CORRECTED OR 'Esc' TO CANCEL EXTRACT") ==
               "PRESS ◄─┘ WHEN CORRECTED OR 'Esc' TO CANCEL EXTRACT";
}

inline const scripted::Tone messageTone{600, 27}, shortTone{600, 11};

}  // namespace zephyra::testing_support
