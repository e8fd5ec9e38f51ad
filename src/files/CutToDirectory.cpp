/*
 * Truncates the file name in place after its last backslash, which is kept, or blanks it.
 */
#include "files/CutToDirectory.h"

#include "context/NameState.h"

namespace zephyra {

void cutToDirectory(NameState& names) {
    const auto last = names.fileName.rfind('\\');
    if (last == std::string::npos)
        names.fileName.assign(NameState::fieldWidth, ' ');
    else
        names.fileName.erase(last + 1);
}

}  // namespace zephyra
