#pragma once

namespace zephyra {

struct Context;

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

// The viewer's features that stand above it: the shell hands them to the viewer, whose key table
// calls them without knowing them. A feature left empty is a key the viewer ignores.
struct ViewerFeatures {
    void (*printRange)(Context&) = nullptr;        // F2
    void (*find)(Context&) = nullptr;              // F4
    void (*findAgain)(Context&) = nullptr;         // F5
    void (*extract)(Context&) = nullptr;           // F9
    void (*showFoundMessage)(Context&) = nullptr;  // a find that succeeded, once its page is shown
};

}  // namespace zephyra
