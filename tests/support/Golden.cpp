/*
 * Turns a screen into text, characters first and attributes below, and compares it byte for byte
 * with a stored file, or writes that file when ZEPHYRA_GENERATE starts with 1.
 */
#include "support/Golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/scripted/ScriptedPlatform.h"

namespace zephyra::testing_support {

namespace {

// 25 lines of text, then 25 lines of attributes as two hexadecimal digits per cell.
std::string render(const VideoMemory& cells) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out = scripted::screenDump(cells) + "\n";
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            const std::uint8_t attr = scripted::attrAt(cells, row, column);
            // Attribute 0x1E becomes 1E: the shift gives 1 and the mask below gives 14, digit E.
            out += digits[attr >> 4];
            out += digits[attr & 15];
        }
        out += "\n";
    }
    return out;
}

}  // namespace

void expectGoldenScreen(const VideoMemory& cells, const std::string& name) {
    const std::string path = std::string(ZEPHYRA_GOLDEN_DIR) + "/" + name + ".txt";
    const std::string actual = render(cells);
    // Only the first character of the variable counts; after writing, the function returns without
    // comparing anything.
    if (const char* generate = std::getenv("ZEPHYRA_GENERATE"); generate && *generate == '1') {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    // A failed assert returns from this function only; the calling test goes on.
    ASSERT_TRUE(in) << "no golden screen " << path << " (run with ZEPHYRA_GENERATE=1)";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str()) << "screen differs from " << path;
}

}  // namespace zephyra::testing_support
