#pragma once

#include <string>
#include <string_view>

#include "context/Control.h"

namespace zephyra {

struct Context;

// The whole program from start-up to the quit question; returns the exit code.
int runProgram(Context& ctx);

void startUp(Context& ctx);
Resume showTitle(Context& ctx);
Resume showMainMenu(Context& ctx);
Resume mainMenuLoop(Context& ctx);
Resume confirmQuit(Context& ctx);

// The name a command tail asks to load, or nothing when the tail is not of the form
// drive letter, ":\" and at least one more character.
std::string commandLineName(std::string_view tail);

}  // namespace zephyra
