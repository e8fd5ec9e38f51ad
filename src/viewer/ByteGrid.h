#pragma once

namespace zephyra {

struct Context;

enum class FileLine { Draw, Keep };
enum class FrameRedraw { Keep, Redraw };

// The fixed part of the view screen: the file line (at the start of a viewing), the blank grid
// area with the frame of the current mode and the mode text. Whatever windows were open are
// covered and forgotten.
void drawViewScreen(Context& ctx, FileLine fileLine);

// What the next showPage draws: the whole page, or one new row after the page moved by one row
// (pageStart already moved by bytesPerRow).
void prepareFullPage(Context& ctx, FrameRedraw frame);
void prepareScrollBack(Context& ctx);
void prepareScrollForward(Context& ctx);

// Reads the page at pageStart and draws it as prepared. A failed read is retried by the viewed
// file's error handler, so the same page is shown in the same way afterwards. Then the edit
// cursor: on the highlighted cell (kept within the page), or edit mode switched on for a file
// just created.
void showPage(Context& ctx);

// pageStart moved down to the start of its row.
void alignPageStart(Context& ctx);

}  // namespace zephyra
