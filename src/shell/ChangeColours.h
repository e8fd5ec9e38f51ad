#pragma once

#include "context/Control.h"

namespace zephyra {

struct Context;

// F3 on the main menu, only while a colour scheme is in use: the outline colour and the data
// colour chosen by letter. Title when the colours changed (the whole screen is drawn again in
// them), MenuLoop when they are the ones in use, the window closed over the menu. The choice
// lasts for the run; the settings file is never written.
Resume changeColours(Context& ctx);

}  // namespace zephyra
