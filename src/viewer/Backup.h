#pragma once

#include <string>
#include <string_view>

namespace zephyra {

struct Context;

enum class BackupOutcome { Done, GivenUp };

// Before edit mode comes on. While the file has no backup yet, the question: Y copies the file to
// a backup beside it, N goes without. Either way, and at once once a backup was made, the file
// itself must then take writes. Done: edit mode may come on (backupDone is set after a copy);
// GivenUp: it stays off. Every window it opened is closed on return.
BackupOutcome backupBeforeEditing(Context& ctx);

// The file's name (up to its first blank) with its extension, if any, replaced by ".KVB".
std::string backupNameOf(std::string_view fileName);

}  // namespace zephyra
