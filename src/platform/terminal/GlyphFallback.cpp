/*
 * Works out, once per terminal, what to send for each of the 256 character codes. glyphTable tries
 * three sources in order and stops at the first that succeeds: the locale's encoding, the
 * terminal's line-drawing set, then a plain ASCII look-alike. The first two can fail and then
 * leave the glyph untouched, while the last has an answer for every code. The constant tables
 * behind the later two are fixed at compile time.
 */
#include "platform/terminal/GlyphFallback.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <string_view>

#include "platform/Cp437.h"

namespace zephyra {

namespace {

// Codes 0-31, then 127-255; the codes between are ASCII and stand for themselves.
constexpr std::string_view controlLookAlikes = " oo*****#o#o+dd*><|!PS_|^v><L-^v";
// The lone first character is code 127; each row after it covers 16 codes, starting at 128.
constexpr std::string_view upperLookAlikes =
    "^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";

// Keeps every index in asciiLookAlike in range: 32 codes from 0 to 31, and 129 from 127 to 255.
static_assert(controlLookAlikes.size() == 32 && upperLookAlikes.size() == 129);

// Each symbol of the standard line-drawing set: the character that selects it in the set, which the
// terminal's description maps to the character it shows it with, and the codes whose glyphs look
// like it.
struct LineSymbol {
    LineDrawing symbol;
    char key;
    std::array<std::uint8_t, 4> codes;  // 0 after the last
};
constexpr LineSymbol lineSymbols[] = {
    {LineDrawing::HLine, 'q', {196, 205}},
    {LineDrawing::VLine, 'x', {179, 186}},
    {LineDrawing::ULCorner, 'l', {218, 201, 213, 214}},
    {LineDrawing::URCorner, 'k', {191, 187, 183, 184}},
    {LineDrawing::LLCorner, 'm', {192, 200, 211, 212}},
    {LineDrawing::LRCorner, 'j', {217, 188, 189, 190}},
    {LineDrawing::LTee, 't', {195, 204, 198, 199}},
    {LineDrawing::RTee, 'u', {180, 185, 181, 182}},
    {LineDrawing::TTee, 'w', {194, 203, 209, 210}},
    {LineDrawing::BTee, 'v', {193, 202, 207, 208}},
    {LineDrawing::Plus, 'n', {197, 206, 215, 216}},
    {LineDrawing::Board, 'h', {176}},
    {LineDrawing::CheckerBoard, 'a', {177, 178}},
    {LineDrawing::Block, '0', {219}},
    {LineDrawing::UpArrow, '-', {24, 30}},
    {LineDrawing::DownArrow, '.', {25, 31}},
    {LineDrawing::LeftArrow, ',', {27, 17}},
    {LineDrawing::RightArrow, '+', {26, 16}},
    {LineDrawing::Diamond, '`', {4}},
    {LineDrawing::Bullet, '~', {7, 249, 250, 254}},
    {LineDrawing::Degree, 'f', {248}},
    {LineDrawing::PlusMinus, 'g', {241}},
    {LineDrawing::GreaterEqual, 'z', {242}},
    {LineDrawing::LessEqual, 'y', {243}},
    {LineDrawing::Pi, '{', {227}},
    {LineDrawing::Sterling, '}', {156}},
};

// Inverts lineSymbols for lookup by code. Codes not listed stay LineDrawing::None, the enumerator
// with value zero. Code 0 marks unused slots, so it can't be given a symbol itself.
constexpr std::array<LineDrawing, 256> symbolOfCode = [] {
    std::array<LineDrawing, 256> symbols{};
    for (const LineSymbol& line : lineSymbols) {
        for (const std::uint8_t code : line.codes) {
            if (code != 0) symbols[code] = line.symbol;
        }
    }
    return symbols;
}();

// The glyph in the locale's own encoding, when the locale has it.
bool inLocale(char32_t ch, Glyph& glyph) {
    // wcrtomb may write more bytes than a Glyph holds, so it writes here first and the length is
    // checked before copying.
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(ch), &state);
    if (length == static_cast<std::size_t>(-1) || length == 0 || length > glyph.bytes.size())
        return false;
    std::copy_n(bytes, length, glyph.bytes.begin());
    glyph.length = static_cast<std::uint8_t>(length);
    return true;
}

// LineDrawing::None has no entry in lineSymbols, so codes without a symbol fail here.
bool inLineDrawingSet(LineDrawing symbol, const TerminalDescription& terminal, Glyph& glyph) {
    const auto* const line =
        std::find_if(std::begin(lineSymbols), std::end(lineSymbols),
                     [symbol](const LineSymbol& s) { return s.symbol == symbol; });
    const std::string& pairs = terminal.lineDrawingChars;
    if (line == std::end(lineSymbols) || terminal.lineDrawingOn.empty()) return false;
    // The string holds pairs of key and character to send: with "qDxC", code 196 has key 'q' and
    // is sent as 'D'. An odd character at the end is ignored.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] != line->key) continue;
        glyph.bytes[0] = pairs[i + 1];
        glyph.length = 1;
        glyph.lineDrawing = true;
        return true;
    }
    return false;
}

}  // namespace

char asciiLookAlike(std::uint8_t code) {
    if (code < 32) return controlLookAlikes[code];
    if (code < 127) return static_cast<char>(code);
    // Code 205 gives index 78, which is '='.
    return upperLookAlikes[code - 127u];
}

LineDrawing lineDrawingOf(std::uint8_t code) {
    return symbolOfCode[code];
}

GlyphTable glyphTable(const TerminalDescription& terminal) {
    GlyphTable glyphs{};
    // An int counter, since a std::uint8_t would wrap from 255 to 0 and never end the loop.
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        Glyph& glyph = glyphs[c];
        if (inLocale(cp437CodePoint(c), glyph)) continue;
        if (inLineDrawingSet(lineDrawingOf(c), terminal, glyph)) continue;
        glyph.bytes[0] = asciiLookAlike(c);
        glyph.length = 1;
    }
    return glyphs;
}

}  // namespace zephyra
