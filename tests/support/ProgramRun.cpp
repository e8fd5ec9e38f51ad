/*
 * Turns the scripted keyboard's ScriptEnded exception into an empty result, and proves that a
 * script was used up by queuing one last checkpoint behind it.
 */
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include "shell/MainMenu.h"

namespace zephyra::testing_support {

std::optional<int> ProgramRun::run() {
    try {
        return runProgram(ctx());
    } catch (const scripted::ScriptEnded&) {
        return std::nullopt;
    }
}

void ProgramRun::runWholeScript() {
    bool reached = false;
    host.keyboard.checkpoint([&reached] { reached = true; });
    run();
    EXPECT_TRUE(reached) << "the program ended before the end of its key script";
}

}  // namespace zephyra::testing_support
