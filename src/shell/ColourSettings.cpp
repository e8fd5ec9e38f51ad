#include "shell/ColourSettings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "context/Context.h"
#include "platform/FileSystem.h"

namespace zephyra {

namespace {

// A decimal field: an optional sign and at least one digit, with blanks before and after and
// nothing else. Anything else in the field is no number at all.
std::optional<long> fieldValue(std::string_view field) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!field.empty() && blank(field.front()))
        field.remove_prefix(1);
    while (!field.empty() && blank(field.back()))
        field.remove_suffix(1);
    bool negative = false;
    if (!field.empty() && (field.front() == '-' || field.front() == '+')) {
        negative = field.front() == '-';
        field.remove_prefix(1);
    }
    if (field.empty()) return std::nullopt;
    long value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

int wrap(long value, int modulus) {
    const long rest = value % modulus;
    return static_cast<int>(rest < 0 ? rest + modulus : rest);
}

std::string_view field(std::string_view line, std::size_t column) {
    return column < line.size() ? line.substr(column, 4) : std::string_view{};
}

// The first line as far as the settings need it; nothing when the file cannot be opened or
// read, or holds no line at all.
std::optional<std::string> readSettingsLine(FileSystem& files) {
    const FileResult<FileHandle> opened = files.open(settingsFileName, OpenMode::Read);
    if (!opened.ok()) return std::nullopt;
    std::array<std::uint8_t, settingsColumns> buffer{};
    const FileResult<std::size_t> got = files.read(opened.value, buffer);
    files.close(opened.value);
    if (!got.ok() || got.value == 0) return std::nullopt;
    std::string line(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got.value));
    return line.substr(0, line.find_first_of("\r\n"));
}

}  // namespace

ColourSettings parseSettingsLine(std::string_view line) {
    line = line.substr(0, line.find_first_of("\r\n"));
    if (line.substr(0, 4) == "MONO") return {.monochrome = true};
    const std::optional<long> combined = fieldValue(field(line, 0));
    const std::optional<long> data = fieldValue(field(line, 4));
    const std::optional<long> outline = fieldValue(field(line, 8));
    // A line that is not three numbers (blank, garbage, a byte-order mark) would otherwise draw
    // every text black on black: it counts as no settings at all.
    if (!combined || !data || !outline) return {};
    // Values beyond a byte or a colour number wrap round, as they would in the registers.
    return {.monochrome = false,
            .combined = wrap(*combined, 256),
            .data = wrap(*data, 16),
            .outline = wrap(*outline, 16)};
}

void loadColourSettings(Context& ctx) {
    // Equipment bits 4-5 both set: the machine started on the monochrome adapter.
    if ((ctx.platform.equipment.equipmentWord() & 0x30) == 0x30) {
        applyMonochromeScheme(ctx.colours);
        return;
    }
    ColourSettings settings;
    if (const auto line = readSettingsLine(ctx.platform.files)) settings = parseSettingsLine(*line);
    if (settings.monochrome) {
        applyMonochromeScheme(ctx.colours);
        return;
    }
    applyColourNumbers(ctx.colours, settings.combined, settings.data, settings.outline);
}

void applyColourNumbers(ColourScheme& scheme, int combined, int data, int outline) {
    const auto combinedAttr = static_cast<char>(combined);
    scheme.colourDisplay = true;
    scheme.windowFore = data;
    scheme.windowBack = outline;
    scheme.dataFore = data;
    scheme.frameFore = outline;
    scheme.helpAttr = static_cast<std::uint8_t>(combined);
    scheme.asciiFrameAttrs.assign(18 * 51, static_cast<char>(outline));
    scheme.hexFrameAttrs.assign(18 * 56, static_cast<char>(outline));
    scheme.helpLineAttrs.assign(80, combinedAttr);
    scheme.driveBoxEdgeAttrs.assign(28, combinedAttr);
    scheme.driveBoxListAttrs =
        combinedAttr + std::string(26, static_cast<char>(data)) + combinedAttr;
    // Text in the outline colour on the outline colour would vanish: black text instead.
    if (outline == data) scheme.windowFore = colour::Black;
}

void applyMonochromeScheme(ColourScheme& scheme) {
    scheme.colourDisplay = false;
    scheme.windowFore = colour::Black;
    scheme.windowBack = colour::LightGrey;
    scheme.dataFore = colour::LightGrey;
    scheme.frameFore = colour::LightGrey;
    scheme.helpAttr = 0x70;
    scheme.helpLineAttrs.assign(80, '\x70');
    scheme.asciiFrameAttrs.assign(18 * 51, '\x07');
    scheme.hexFrameAttrs.assign(18 * 56, '\x07');
    scheme.driveBoxEdgeAttrs.assign(28, '\x70');
    scheme.driveBoxListAttrs = "\x70" + std::string(26, '\x07') + "\x70";
}

}  // namespace zephyra
