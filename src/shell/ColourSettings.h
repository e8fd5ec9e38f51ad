#pragma once

#include <string_view>

#include "screen/ColourScheme.h"

namespace zephyra {

struct Context;

// What the first line of the settings file asks for.
struct ColourSettings {
    bool monochrome = false;
    int combined = 30;
    int data = 14;
    int outline = 9;
    friend bool operator==(const ColourSettings&, const ColourSettings&) = default;
};

inline constexpr std::string_view settingsFileName = "DIRMAINC.CLR";
// Only the first 12 columns of the file matter, so no more is ever read.
inline constexpr int settingsColumns = 12;

// "MONO", or three 4-column decimal fields: combined attribute, data colour, outline colour.
ColourSettings parseSettingsLine(std::string_view line);

void loadColourSettings(Context& ctx);
void applyColourNumbers(ColourScheme& scheme, int combined, int data, int outline);
void applyMonochromeScheme(ColourScheme& scheme);

}  // namespace zephyra
