// The settings file's first line: "MONO", three numbers taken as they stand (wrapped into a
// byte and two colour numbers), or else the default colours; never anything in between.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "shell/ColourSettings.h"

namespace {

// Accepts blanks, one optional sign, at least one digit and blanks up to the end: " +7 " passes,
// "-" and "1 2" do not.
bool isNumberField(std::string_view field) {
    std::size_t at = 0;
    while (at < field.size() && (field[at] == ' ' || field[at] == '\t'))
        ++at;
    if (at < field.size() && (field[at] == '+' || field[at] == '-')) ++at;
    const std::size_t digits = at;
    // isdigit is undefined for negative values, which a plain char above 0x7F can have.
    while (at < field.size() && std::isdigit(static_cast<unsigned char>(field[at])))
        ++at;
    if (at == digits) return false;
    while (at < field.size() && (field[at] == ' ' || field[at] == '\t'))
        ++at;
    return at == field.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const zephyra::ColourSettings settings = zephyra::parseSettingsLine(text);
    // Without a line break find_first_of gives npos, and substr then takes the whole text.
    const std::string_view line = text.substr(0, text.find_first_of("\r\n"));
    FUZZ_CHECK(settings == zephyra::parseSettingsLine(line));
    if (line.substr(0, 4) == "MONO") {
        FUZZ_CHECK(settings.monochrome);
        return 0;
    }
    FUZZ_CHECK(!settings.monochrome);
    FUZZ_CHECK(settings.combined >= 0 && settings.combined <= 255);
    FUZZ_CHECK(settings.data >= 0 && settings.data <= 15);
    FUZZ_CHECK(settings.outline >= 0 && settings.outline <= 15);
    // Fields are four columns wide. A line of "12  7" has no column 8, and substr would throw
    // there, so a missing field is empty.
    const auto field = [&](std::size_t column) {
        return column < line.size() ? line.substr(column, 4) : std::string_view{};
    };
    // One bad field must reset all the colours, not just its own.
    if (!isNumberField(field(0)) || !isNumberField(field(4)) || !isNumberField(field(8)))
        FUZZ_CHECK(settings == zephyra::ColourSettings{});
    return 0;
}
