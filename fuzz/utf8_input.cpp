// Typed UTF-8 characters become code page 437 keys. An independent strict decoder says what must
// come out: every well-formed character code page 437 has becomes its code, whose glyph is that
// character; everything else (malformed, overlong, surrogates, unknown characters) is dropped
// without taking the bytes after it along.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "platform/Cp437.h"
#include "platform/terminal/KeyDecoder.h"

namespace {

using zephyra::Key;

std::string encode(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The code points of the well-formed characters, in order.
std::vector<char32_t> strictDecode(std::string_view bytes) {
    std::vector<char32_t> out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        std::size_t length = lead < 0x80             ? 1
                             : (lead & 0xE0) == 0xC0 ? 2
                             : (lead & 0xF0) == 0xE0 ? 3
                             : (lead & 0xF8) == 0xF0 ? 4
                                                     : 0;
        if (length == 0) {
            ++at;
            continue;
        }
        char32_t cp = length == 1 ? lead : lead & (0xFF >> (length + 1));
        std::size_t i = 1;
        for (; i < length && at + i < bytes.size(); ++i) {
            const auto next = static_cast<unsigned char>(bytes[at + i]);
            if ((next & 0xC0) != 0x80) break;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (i < length) {  // cut short: the byte that cut it starts afresh
            at += i;
            continue;
        }
        at += length;
        // Exactly the shortest form of a Unicode scalar value counts.
        if (encode(cp).size() == length && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF))
            out.push_back(cp);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Only the character path: the bytes that mean keys of their own (NUL, Backspace, Enter, Esc,
    // Delete) are left out.
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        if (b != 0 && b != 0x08 && b != '\r' && b != 0x1B && b != 0x7F)
            bytes += static_cast<char>(b);
    }
    zephyra::KeyDecoder decoder;
    decoder.feed(bytes);
    std::vector<Key> expected;
    for (const char32_t cp : strictDecode(bytes)) {
        const int code = zephyra::cp437FromCodePoint(cp);
        FUZZ_CHECK(code >= -1 && code <= 255);
        if (code > 0) expected.push_back(Key::character(static_cast<std::uint8_t>(code)));
        // A character beyond ASCII reaches the code whose glyph it is (or a blank); the no-break
        // space, shown as a blank, reaches 255.
        if (cp >= 0x80 && code > 0)
            FUZZ_CHECK(zephyra::cp437Glyph(static_cast<std::uint8_t>(code)) == encode(cp) ||
                       code == ' ' || (cp == 0xA0 && code == 255));
    }
    std::vector<Key> got;
    while (decoder.hasKey())
        got.push_back(decoder.take());
    FUZZ_CHECK(got == expected);

    // The program's own texts: any codes survive the trip to UTF-8 and back.
    const std::string codes(reinterpret_cast<const char*>(data), size);
    const std::string back = zephyra::cp437FromUtf8(zephyra::utf8FromCp437(codes));
    FUZZ_CHECK(back.size() == codes.size());
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(codes[i]);
        FUZZ_CHECK(back[i] == codes[i] || ((c == 0 || c == 255) && back[i] == ' '));
    }
    FUZZ_CHECK(zephyra::cp437FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size))
                   .size() <= size);
    return 0;
}
