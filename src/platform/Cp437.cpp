/*
 * Converts between code page 437 codes and Unicode, with one glyph table as the source for both
 * directions. Going out, a code indexes the table directly; coming back, a code point is looked up
 * in a sorted reverse table that is built by decoding those same glyphs. The whole-string
 * functions apply these single-character steps in a loop. There is no shared state besides the
 * reverse table, which does not change once built.
 */
#include "platform/Cp437.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zephyra {

namespace {

// The glyph of every code, as UTF-8. Codes 0 and 255 show as blanks.
// clang-format off
constexpr const char* glyphs[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•",
    "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨",
    "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'",
    "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7",
    "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G",
    "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g",
    "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w",
    "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç",
    "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù",
    "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º",
    "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖",
    "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟",
    "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫",
    "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ",
    "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈",
    "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};
// clang-format on

char32_t decodeOne(std::string_view text, std::size_t& at) {
    // Bytes are compared unsigned: where char is signed, a lead byte such as 0xC3 would be
    // negative and pass for ASCII.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    unsigned extra = lead < 0x80 ? 0U : lead < 0xE0 ? 1U : lead < 0xF0 ? 2U : 3U;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three following
    // bytes. For "é", C3 A9, that gives 3, then 3 * 64 + 0x29 = 0xE9.
    char32_t value = extra == 0 ? lead : lead & (0x3FU >> extra);
    ++at;
    // A character cut short by the end of the text ends there, so at never passes text.size().
    for (; extra > 0 && at < text.size(); --extra, ++at)
        value = (value << 6U) | (byte(at) & 0x3FU);
    return value;
}

// Code points back to codes, sorted for lookup. Blanks map to 32, never to 0 or 255; the no-break
// space, code page 437's own character for 255 (shown here as a blank), maps to 255, so that it
// can be typed.
const std::vector<std::pair<char32_t, std::uint8_t>>& reverseTable() {
    // Built on the first call and kept for the rest of the run.
    static const auto table = [] {
        std::vector<std::pair<char32_t, std::uint8_t>> entries;
        for (int code = 1; code < 255; ++code) {
            const auto c = static_cast<std::uint8_t>(code);
            entries.emplace_back(cp437CodePoint(c), c);
        }
        entries.emplace_back(U'\u00A0', std::uint8_t{255});
        // Pairs sort by code point first, which the binary search in cp437FromCodePoint relies on.
        std::sort(entries.begin(), entries.end());
        return entries;
    }();
    return table;
}

}  // namespace

std::string_view cp437Glyph(std::uint8_t code) {
    // The view refers to a string literal, so it stays valid for the whole run.
    return glyphs[code];
}

char32_t cp437CodePoint(std::uint8_t code) {
    std::size_t at = 0;
    return decodeOne(glyphs[code], at);
}

int cp437FromCodePoint(char32_t codePoint) {
    // ASCII, control characters included, is its own code: 10 stays 10, although the character
    // drawn for code 10 is ◙, which the table also maps to 10.
    if (codePoint < 0x80) return static_cast<int>(codePoint);
    const auto& table = reverseTable();
    // The probe carries code 0, lower than any code in the table, so the search stops at the first
    // entry for the code point and not past it.
    const auto found = std::lower_bound(table.begin(), table.end(),
                                        std::pair<char32_t, std::uint8_t>{codePoint, 0});
    if (found == table.end() || found->first != codePoint) return -1;
    return found->second;
}

std::string cp437FromUtf8(std::string_view text) {
    std::string codes;
    // Enough for any text, as each character takes at least one byte and gives exactly one code.
    codes.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const int code = cp437FromCodePoint(decodeOne(text, at));
        codes.push_back(static_cast<char>(code < 0 ? '?' : code));
    }
    return codes;
}

std::string utf8FromCp437(std::string_view codes) {
    std::string text;
    // Not an exact inverse of cp437FromUtf8: codes 0 and 255 both come out as plain spaces, and
    // code 10 as ◙.
    for (const char code : codes)
        text += glyphs[static_cast<unsigned char>(code)];
    return text;
}

}  // namespace zephyra
