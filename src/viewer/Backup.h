#pragma once

#include <string>
#include <string_view>

namespace zephyra {

struct Context;

enum class BackupOutcome { Done, GivenUp };

// Asked before edit mode comes on while the file has no backup yet: Y copies the file to a
// backup beside it, N makes sure the file itself can be written. Done: edit mode may come on
// (backupDone is set after a copy); GivenUp: it stays off. Every window it opened is closed on
// return.
BackupOutcome backupBeforeEditing(Context& ctx);

// The file's name (up to its first blank) with its extension, if any, replaced by ".KVB".
std::string backupNameOf(std::string_view fileName);

}  // namespace zephyra
