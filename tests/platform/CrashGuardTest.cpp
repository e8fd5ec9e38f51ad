#include "platform/host/CrashGuard.h"

#include <gtest/gtest.h>

#include <csignal>

#include "HostFilesFixture.h"

namespace zephyra {
namespace {

using CrashGuard = HostFilesTest;

// A crash while a read-only file has its attribute cleared gives the attribute back before the
// program dies of its signal; once given back in the ordinary way, a crash leaves it alone.
TEST_F(CrashGuard, ACrashGivesBackAClearedReadOnlyAttribute) {
    const std::filesystem::path file = make("RO.BIN", "protected");
    std::filesystem::permissions(file, std::filesystem::perms(0440));
    EXPECT_EXIT(
        {
            files->setFileAttributes("C:\\RO.BIN", 0);
            if ((modeOf(file) & S_IWUSR) == 0) std::_Exit(3);  // never cleared: no test
            crashGuard::keepTerminal(termios{}, "");
            std::raise(SIGABRT);
        },
        testing::KilledBySignal(SIGABRT), "");
    EXPECT_EQ(modeOf(file), 0440u);

    const std::filesystem::path other = make("OTHER.BIN", "open");
    std::filesystem::permissions(other, std::filesystem::perms(0444));
    EXPECT_EXIT(
        {
            files->setFileAttributes("C:\\OTHER.BIN", 0);
            files->setFileAttributes("C:\\OTHER.BIN", attr::ReadOnly);
            // Writable again by someone else's hand: a crash has no business with it now.
            std::filesystem::permissions(other, std::filesystem::perms(0644));
            crashGuard::keepTerminal(termios{}, "");
            std::raise(SIGILL);
        },
        testing::KilledBySignal(SIGILL), "");
    EXPECT_EQ(modeOf(other), 0644u);
}

}  // namespace
}  // namespace zephyra
