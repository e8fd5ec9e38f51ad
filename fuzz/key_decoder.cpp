// Terminal bytes through the key decoder: whatever the bytes, and wherever a read splits them
// (with less than the Esc timeout between the halves), the keys are the same.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "platform/terminal/KeyDecoder.h"

namespace {

using zephyra::Key;
using zephyra::KeyDecoder;

std::vector<Key> drain(KeyDecoder& decoder) {
    std::vector<Key> keys;
    while (decoder.hasKey())
        keys.push_back(decoder.take());
    FUZZ_CHECK(decoder.take().none());
    return keys;
}

std::vector<Key> decode(std::string_view bytes, std::size_t split) {
    KeyDecoder decoder;
    decoder.feed(bytes.substr(0, split));
    decoder.elapse(KeyDecoder::escTimeoutMs - 1);
    decoder.feed(bytes.substr(split));
    // Long enough for a last lone ESC to count as the Esc key.
    decoder.elapse(KeyDecoder::escTimeoutMs);
    FUZZ_CHECK(decoder.msToDeadline() == -1);
    return drain(decoder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 512) return -1;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<Key> whole = decode(bytes, size);
    FUZZ_CHECK(whole.size() <= size);
    for (const Key& key : whole) {
        FUZZ_CHECK(!key.none());
        // Character 0 never arrives as a character: it is the mark of an extended key.
        FUZZ_CHECK(!key.isChar() || key.code() != 0);
    }
    for (std::size_t split = 0; split < size; ++split)
        FUZZ_CHECK(decode(bytes, split) == whole);

    // Byte by byte, with time passing in steps, a deadline is never negative.
    KeyDecoder stepped;
    for (const char b : bytes) {
        stepped.feed(std::string_view(&b, 1));
        const int deadline = stepped.msToDeadline();
        FUZZ_CHECK(deadline >= -1 && deadline <= KeyDecoder::escTimeoutMs);
        stepped.elapse(static_cast<unsigned char>(b) % 7);
    }
    return 0;
}
