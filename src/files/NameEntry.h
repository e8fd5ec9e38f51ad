#pragma once

#include <cstdint>

namespace zephyra {

struct Context;

// Characters the path field takes after the drive letter, "\" and "." included.
bool isPathCharacter(std::uint8_t c);

// The 12-character name field for a file to create or an extract target: a fresh field in its own
// window, then its key loop. Returns with the window still open; promptResult tells how it ended.
void openNameEntry(Context& ctx);
// The name field's key loop, continuing from where it was left.
void nameEntry(Context& ctx);

// The 60-character path field on row 14 inside the path prompt. Ends on Enter, Esc or F1, with
// lastKey set; on Enter fileName is trimmed and, for a directory wanted, ends in "\".
void pathEntry(Context& ctx);

}  // namespace zephyra
