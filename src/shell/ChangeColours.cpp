#include "shell/ChangeColours.h"

#include <string>

#include "context/Context.h"
#include "shell/ColourSettings.h"

namespace zephyra {

namespace {

constexpr int chartWidth = 63;
constexpr int chartHeight = 6;
constexpr int letterColumn = 68;
constexpr char firstLetter = 'A';
constexpr char lastLetter = 'O';  // colour 15; black cannot be chosen

// The colour chart: four blank rows, the letters A to O every fourth column, and under each
// letter a block of three full cells in its colour on black.
struct ColourChart {
    std::string chars;
    std::string attrs;
};

const ColourChart& colourChart() {
    static const ColourChart chart = [] {
        ColourChart c;
        c.chars.assign(4 * chartWidth, ' ');
        c.attrs.assign(4 * chartWidth, '\x07');
        std::string letters = "   ";
        std::string blocks = "  ";
        std::string blockAttrs(2, '\x07');
        for (char letter = firstLetter; letter <= lastLetter; ++letter) {
            letters += std::string(1, letter) + "   ";
            blocks += "\xDB\xDB\xDB ";
            blockAttrs += std::string(3, static_cast<char>(letter - '@')) + '\x07';
        }
        blocks += ' ';
        blockAttrs += '\x07';
        c.chars += letters + blocks;
        c.attrs += std::string(chartWidth, '\x0E') + blockAttrs;
        return c;
    }();
    return chart;
}

// Waits for a letter A to O (either case) and shows it at the end of the prompt row.
char takeLetter(Context& ctx, int promptRow) {
    Screen& screen = ctx.screen;
    for (;;) {
        screen.setColours(ctx.colours.dataFore, colour::Black);
        screen.showCursorAt(promptRow, letterColumn);
        const Key key = screen.waitKey();
        if (!key.isChar() || key.upper() < firstLetter || key.upper() > lastLetter) continue;
        const auto letter = static_cast<char>(key.upper());
        screen.setColours(ctx.colours.dataFore, colour::Black);
        screen.printAt(promptRow, letterColumn, std::string(1, letter));
        return letter;
    }
}

struct ColourPair {
    char outline;
    char data;
};

// A data colour that is the dark form of the outline colour would hardly show on it: it becomes
// the outline colour itself. Dark grey with itself or with white becomes dark grey on light grey.
ColourPair corrected(ColourPair pair) {
    if (pair.outline >= 'I' && pair.data == pair.outline - 8) pair.data = pair.outline;
    const bool grey = (pair.outline == 'H' && (pair.data == 'H' || pair.data == 'O')) ||
                      (pair.outline == 'O' && pair.data == 'H');
    if (grey) pair = {'G', 'H'};
    return pair;
}

}  // namespace

Resume changeColours(Context& ctx) {
    if (!ctx.colours.colourDisplay) return Resume::MenuLoop;
    Screen& screen = ctx.screen;
    screen.openWindow(7, 7, 8, 65);
    const ColourChart& chart = colourChart();
    screen.putScreenRect(8, 8, chartHeight, chartWidth, chart.chars, chart.attrs);
    screen.setColours(ctx.colours.dataFore, colour::Black);
    screen.printAt(9, 10, "PRESS THE LETTER KEY OF THE COLOR FOR THE SCREEN OUTLINE:");
    const char outline = takeLetter(ctx, 9);
    screen.setColours(ctx.colours.dataFore, colour::Black);
    screen.printAt(10, 10, "   PRESS THE LETTER KEY OF THE COLOR FOR THE SCREEN DATA:");
    const ColourPair pair = corrected({outline, takeLetter(ctx, 10)});
    screen.hideCursor();

    const int o = pair.outline - '@';
    const int d = pair.data - '@';
    ColourScheme& colours = ctx.colours;
    if (colours.windowFore == d && colours.windowBack == o) {
        screen.closeWindow();
        return Resume::MenuLoop;
    }
    const int back = o > 7 ? o - 8 : o;
    // Equal colours would hide the text of windows and help lines: black on the outline colour.
    const int combined = pair.outline == pair.data ? 16 * back : 16 * back + d;
    applyColourNumbers(colours, combined, d, o);
    return Resume::Title;
}

}  // namespace zephyra
