#pragma once

namespace zephyra {

struct Context;

// With the target settled: the extraction window, then range after range asked for and appended
// to the target until the user stops or cancels. The target is left open (targetOpen) for the
// end of the extraction to close.
void copyRanges(Context& ctx);

}  // namespace zephyra
