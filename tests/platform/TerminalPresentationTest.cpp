/*
 * Checks how a PC text screen is carried over to a terminal: attribute bytes become colours and
 * styles, character codes become ASCII or line drawing symbols, and the host's equipment is
 * reported as a PC program expects it. Those conversions are compared with small tables of input
 * and expected result, each local to its test. The notice for a terminal that is too small is
 * first compared literally at five sizes, then tested by its properties at each size up to 80 x
 * 25. For that sweep wordsOf splits the notice and the permitted wordings, and wholeWordsOf
 * compares the two lists.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/host/HostDevices.h"
#include "platform/terminal/GlyphFallback.h"
#include "platform/terminal/HostDisplay.h"
#include "platform/terminal/TermStyle.h"

namespace zephyra {
namespace {

// The two numberings swap the red and blue bits, while green and the bright bit keep their places:
// PC 1 (blue) is ANSI 4, PC 6 (brown) is ANSI 3, and PC 9 is ANSI 12.
TEST(CellStyle, PcColoursBecomeTheirAnsiColours) {
    // PC order: black, blue, green, cyan, red, magenta, brown, light grey, then the bright ones.
    constexpr int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc)
        EXPECT_EQ(ansiColour(pc), ansi[pc]) << "PC colour " << pc;
}

TEST(CellStyle, AttributesAtEachColourDepth) {
    struct Case {
        std::uint8_t attr;
        ColourDepth depth;
        // Initialised in the order fore, back, bold, blink, reverse; a colour of -1 means that
        // none is set.
        TermStyle style;
    };
    // The low four bits give the foreground, the next three the background and the top bit the
    // blinking. 0x1E is thus PC colour 14 on 1, or ANSI 11 on 4; with eight colours, 11 becomes 3
    // and bold carries the brightness. Monochrome has reverse for 0x70, and 0xF0 adds blinking to
    // it.
    const Case cases[] = {
        {0x1E, ColourDepth::Sixteen, {11, 4, false, false, false}},  // yellow on blue
        {0x09, ColourDepth::Sixteen, {12, 0, false, false, false}},  // light blue on black
        {0x87, ColourDepth::Sixteen, {7, 0, false, true, false}},    // blinking
        {0x6F, ColourDepth::Sixteen, {15, 3, false, false, false}},  // white on brown
        {0x1E, ColourDepth::Eight, {3, 4, true, false, false}},      // yellow by bold brown
        {0x08, ColourDepth::Eight, {0, 0, true, false, false}},      // dark grey by bold black
        {0x70, ColourDepth::Eight, {0, 7, false, false, false}},
        {0x07, ColourDepth::Monochrome, {-1, -1, false, false, false}},
        {0x70, ColourDepth::Monochrome, {-1, -1, false, false, true}},
        {0x0F, ColourDepth::Monochrome, {-1, -1, true, false, false}},
        {0xF0, ColourDepth::Monochrome, {-1, -1, false, true, true}},
    };
    for (const Case& c : cases) {
        const TermStyle got = cellStyle(c.attr, c.depth);
        // The attribute is widened to int because a std::uint8_t would be streamed as a character.
        EXPECT_EQ(got, c.style) << "attribute " << int{c.attr} << " at depth "
                                << static_cast<int>(c.depth) << ": " << got.fore << " on "
                                << got.back << " bold " << got.bold << " blink " << got.blink
                                << " reverse " << got.reverse;
    }
}

TEST(GlyphFallback, EveryCodeHasAPrintableLookAlike) {
    for (int code = 0; code < 256; ++code) {
        const char c = asciiLookAlike(static_cast<std::uint8_t>(code));
        // Both bounds matter whether char is signed or not: a byte above 127 is negative in one
        // case and too large in the other.
        EXPECT_TRUE(c >= 32 && c <= 126) << "code " << code;
        // Printable ASCII must come back unchanged. 127 is left out, as it is a control code and
        // needs a printable substitute.
        if (code >= 32 && code < 127) {
            EXPECT_EQ(c, code);
        }
    }
    EXPECT_EQ(asciiLookAlike(0), ' ');
    EXPECT_EQ(asciiLookAlike(255), ' ');
    EXPECT_EQ(asciiLookAlike(130), 'e');  // é
    EXPECT_EQ(asciiLookAlike(196), '-');  // ─
    EXPECT_EQ(asciiLookAlike(186), '|');  // ║
}

TEST(GlyphFallback, BoxDrawingUsesTheLineDrawingSet) {
    // Double and single frames share symbols: 201 and 218 are both the upper left corner. Letters,
    // accented ones included, must give None.
    const std::pair<std::uint8_t, LineDrawing> cases[] = {
        {201, LineDrawing::ULCorner},     {187, LineDrawing::URCorner},
        {200, LineDrawing::LLCorner},     {188, LineDrawing::LRCorner},
        {205, LineDrawing::HLine},        {186, LineDrawing::VLine},
        {218, LineDrawing::ULCorner},     {217, LineDrawing::LRCorner},
        {194, LineDrawing::TTee},         {193, LineDrawing::BTee},
        {195, LineDrawing::LTee},         {180, LineDrawing::RTee},
        {197, LineDrawing::Plus},         {219, LineDrawing::Block},
        {177, LineDrawing::CheckerBoard}, {24, LineDrawing::UpArrow},
        {25, LineDrawing::DownArrow},     {'A', LineDrawing::None},
        {130, LineDrawing::None},
    };
    for (const auto& [code, symbol] : cases)
        EXPECT_EQ(lineDrawingOf(code), symbol) << "code " << int{code};
}

TEST(HostEquipment, ReportsTheAdapterAndTheDiskDrives) {
    HostEquipment colour(false, 1);
    EXPECT_EQ(colour.videoMode(), 3);
    // Bits 4 and 5 tell the adapter: 0x20 for colour, 0x30 for monochrome.
    EXPECT_EQ(colour.equipmentWord() & 0x30, 0x20);
    EXPECT_EQ(colour.equipmentWord() & 0xC0, 0x00);

    HostEquipment mono(true, 2);
    EXPECT_EQ(mono.videoMode(), 7);
    EXPECT_EQ(mono.equipmentWord() & 0x30, 0x30);
    // Bits 6 and 7 hold the number of drives less one, so two drives read as 1 and a single drive
    // as 0.
    EXPECT_EQ((mono.equipmentWord() & 0xC0) >> 6, 1);
}

// Splits at any run of white space, so where a notice was wrapped makes no difference to the
// comparison.
std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Whether every word of part stands in whole, in order, among the words of text.
bool wholeWordsOf(const std::vector<std::string>& part, const std::vector<std::string>& text) {
    std::size_t at = 0;
    for (const std::string& word : part) {
        while (at < text.size() && text[at] != word)
            ++at;
        // Running off the end means the word was not found. Otherwise the increment steps past the
        // match, so a repeated word, such as the x in both sizes, needs its own later occurrence.
        if (at++ == text.size()) return false;
    }
    return true;
}

// The notice of a terminal too small for the screen says the size needed, the size the terminal
// has and how to leave, the longest way there is room for; at every size it fits the terminal, and
// no word or number is ever cut.
TEST(SizeNotice, SaysWhatIsNeededInWholeWordsAtEverySize) {
    const auto texts = [](int rows, int columns) {
        // Columns come first in the text, though the functions take rows first.
        const std::string has = std::to_string(columns) + " x " + std::to_string(rows);
        return std::vector<std::string>{
            "This program needs a terminal of at least 80 x 25 characters; this one has " + has +
                ". Make it larger to go on, or press Ctrl-C to leave.",
            "Needs 80 x 25, has " + has + ". Make it larger, or press Ctrl-C to leave.",
            "Need 80 x 25, have " + has + "; ^C to quit",
        };
    };
    // A size stays on one line where the text is long enough to read.
    EXPECT_EQ(sizeNotice(24, 80, 80),
              (std::vector<std::string>{
                  "This program needs a terminal of at least 80 x 25 characters; this one has",
                  "80 x 24. Make it larger to go on, or press Ctrl-C to leave."}));
    EXPECT_EQ(sizeNotice(20, 40, 40),
              (std::vector<std::string>{
                  "This program needs a terminal of at", "least 80 x 25 characters; this one has",
                  "40 x 20. Make it larger to go on, or", "press Ctrl-C to leave."}));
    EXPECT_EQ(sizeNotice(1, 80, 80),
              std::vector<std::string>{
                  "Needs 80 x 25, has 80 x 1. Make it larger, or press Ctrl-C to leave."});
    // Two lines of 40 cannot hold the longest wording, so the second one is used.
    EXPECT_EQ(sizeNotice(2, 40, 40),
              (std::vector<std::string>{"Needs 80 x 25, has 40 x 2. Make it",
                                        "larger, or press Ctrl-C to leave."}));
    // The second wording needs more than 40 characters here; the shortest takes 37.
    EXPECT_EQ(sizeNotice(1, 40, 40),
              std::vector<std::string>{"Need 80 x 25, have 40 x 1; ^C to quit"});
    for (int rows = 1; rows <= 25; ++rows) {
        for (int columns = 1; columns <= 80; ++columns) {
            // This size is large enough, so no notice is due.
            if (rows == 25 && columns == 80) continue;
            SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
            const std::vector<std::string> lines = sizeNotice(rows, columns, columns);
            ASSERT_LE(lines.size(), static_cast<std::size_t>(rows));
            std::string shown;
            for (const std::string& line : lines) {
                EXPECT_LE(line.size(), static_cast<std::size_t>(columns)) << line;
                EXPECT_FALSE(line.empty() || line.front() == ' ' || line.back() == ' ') << line;
                // Lines are joined with one space, so a size or phrase broken across lines can
                // still be found below.
                shown += (shown.empty() ? "" : " ") + line;
            }
            const std::vector<std::string> words = wordsOf(shown);
            // One wording must account for all the words shown, in order. Words may be missing,
            // since a tiny terminal has no room for them all.
            bool whole = false;
            for (const std::string& text : texts(rows, columns))
                whole = whole || wholeWordsOf(words, wordsOf(text));
            EXPECT_TRUE(whole) << shown;
            // Where the shortest text fits, nothing is left out of it.
            if (columns >= 40 || (columns >= 4 && rows >= 9)) {
                // The shortest wording takes at most 38 characters on one line. At 4 columns it
                // takes nine lines: Need, 80 x, 25, have, 4 x, the row count, ^C, to, quit.
                EXPECT_NE(shown.find("80 x 25"), std::string::npos) << shown;
                EXPECT_NE(shown.find(std::to_string(columns) + " x " + std::to_string(rows)),
                          std::string::npos)
                    << shown;
                EXPECT_TRUE(shown.find("Ctrl-C") != std::string::npos ||
                            shown.find("^C to quit") != std::string::npos)
                    << shown;
            }
        }
    }
}

}  // namespace
}  // namespace zephyra
