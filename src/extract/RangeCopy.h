#pragma once

namespace zephyra {

struct Context;

enum class CopyEnd {
    Ended,        // the user stopped or cancelled; the target is left for the end to close
    CurrentFile,  // the picked target, opened at the first copy, is the viewed file: nothing was
                  // written, and the target is chosen again
};

// With the target settled: the extraction window, then range after range asked for and appended
// to the target until the user stops or cancels.
CopyEnd copyRanges(Context& ctx);

// The target is cut back to where the block that failed began, so that it holds exactly the bytes
// the total counts, whatever the earlier content. With askRetry a failure shows the copy's
// window, and Enter tries again; without it (no window can be shown) it is tried once.
void cutPartialBlock(Context& ctx, bool askRetry);

}  // namespace zephyra
