#pragma once

namespace zephyra {

struct Context;

enum class StartOutcome { Accepted, Cancelled };

// The start-position prompt: the entry of a byte position in the current mode's notation, with
// its range test. Accepted sets pageStart and leaves the window open (the view screen is drawn
// over it); Cancelled has closed the window.
StartOutcome startPositionPrompt(Context& ctx);

}  // namespace zephyra
