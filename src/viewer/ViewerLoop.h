#pragma once

#include "context/Control.h"

namespace zephyra {

struct Context;

// The viewer's key loop, with a page on screen. Returns when the viewer is left with End and Y,
// with the file closed and its attribute given back: the main menu is to be shown.
Resume viewerLoop(Context& ctx);

// The quit question of the viewer; Y leaves it.
enum class LeaveAnswer { Stay, Leave };
LeaveAnswer confirmLeave(Context& ctx);
// Ends the viewing: the file closed, a cleared attribute given back, the name cut back to its
// directory when the last prompt was for creating or extracting.
void leaveViewer(Context& ctx);

}  // namespace zephyra
