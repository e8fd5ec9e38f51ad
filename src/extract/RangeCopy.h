#pragma once

namespace zephyra {

struct Context;

// With the target settled: the extraction window, then range after range asked for and appended
// to the target until the user stops or cancels. The target is left open (targetOpen) for the
// end of the extraction to close.
void copyRanges(Context& ctx);

// The target is cut back to where the block that failed began, so that it holds exactly the bytes
// the total counts, whatever the earlier content. With askRetry a failure shows the copy's
// window, and Enter tries again; without it (no window can be shown) it is tried once.
void cutPartialBlock(Context& ctx, bool askRetry);

}  // namespace zephyra
