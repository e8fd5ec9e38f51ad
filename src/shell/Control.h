#pragma once

namespace zephyra {

// Where a feature started from the main menu hands control back.
enum class Resume {
    MenuLoop,  // the menu is still on screen under the closed windows
    MainMenu,  // rows 4-23 and the menu are drawn again
    Title,     // the whole screen is drawn again
    Quit,      // the program ends
};

// Ends the program from wherever it is, after the screen was left as the program wants it.
struct ProgramEnd {
    int exitCode = 0;
};

}  // namespace zephyra
