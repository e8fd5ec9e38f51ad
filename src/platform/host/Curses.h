#pragma once

// ncursesw with its wide-character interface, as functions rather than macros so that names such
// as erase and move do not leak into C++ code.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#ifndef NCURSES_NOMACROS
#define NCURSES_NOMACROS
#endif
#include <curses.h>
