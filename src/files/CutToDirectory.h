#pragma once

namespace zephyra {

struct NameState;

// Cuts fileName back to its drive and directory (ending in "\"), or to 60 blanks when it has no
// "\", so that the next prompt opens on the directory used last.
void cutToDirectory(NameState& names);

}  // namespace zephyra
