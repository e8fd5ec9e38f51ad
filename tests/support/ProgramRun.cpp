#include "support/ProgramRun.h"

#include "shell/MainMenu.h"

namespace zephyra::testing_support {

std::optional<int> ProgramRun::run() {
    try {
        return runProgram(ctx());
    } catch (const scripted::ScriptEnded&) {
        return std::nullopt;
    }
}

}  // namespace zephyra::testing_support
