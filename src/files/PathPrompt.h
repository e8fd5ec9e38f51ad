#pragma once

#include <cstdint>

#include "context/NameState.h"
#include "platform/FileSystem.h"

namespace zephyra {

struct Context;

// The path prompt for ctx.names.namePurpose, starting from ctx.names.fileName. It ends Accepted or
// Cancelled (Esc), as ctx.names.promptResult then says too. Accepted: the path is in fileName and
// pickedFromList tells whether the browser gave it; the prompt's window (and after a pick the
// drive box and browser windows above it) stay open.
PromptResult pathPrompt(Context& ctx);
// After the caller refused the prompt's result and closed its own window: back into the path
// field with the name kept (prepared as at the start: padded, a blank text offers C:), or for a
// picked name into the browser's key loop, and on from there exactly as the prompt goes on.
PromptResult reenterPathPrompt(Context& ctx);

// A read-only file: the read-only bit set and the directory bit clear.
bool isReadOnlyFile(std::uint8_t attributes);
// The read-only test for loading: sets ctx.readOnly (its outcome and the attribute to restore).
// On CancelLoad its last window is still open.
void readOnlyTestForLoading(Context& ctx);
// Changes the attributes of the file chosen for loading or viewed: through the viewed file while
// it is open, else by its name when that still reaches the file chosen (ctx.viewing's identity),
// or by the name alone when no file was chosen yet. Returns 0 or a DOS error code.
DosError changeFileAttributes(Context& ctx, int attributes);
// Clears the file's attribute before it is shown; giving up sets readOnlyState to CancelLoad.
void clearAttribute(Context& ctx);
// Gives the file back its saved attribute, retrying until it succeeds.
void restoreAttribute(Context& ctx);

}  // namespace zephyra
