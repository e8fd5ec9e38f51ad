#pragma once

namespace zephyra {

struct Context;

// F2 in the viewer: the range of the viewed file to print and whether its characters go with the
// values, then the pages to the printer. Back in the viewer's key loop afterwards, or after a
// cancel at any step, with the page as it was.
void printRange(Context& ctx);

}  // namespace zephyra
