#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

#include "context/Context.h"
#include "platform/HostSignal.h"
#include "platform/disk/HostFileSystem.h"
#include "platform/disk/ReadOnlyFileSystem.h"
#include "platform/host/CommandLine.h"
#include "platform/host/CrashGuard.h"
#include "platform/host/HostDevices.h"
#include "platform/host/HostPrinter.h"
#include "platform/host/JournalCommands.h"
#include "platform/terminal/HostDisplay.h"
#include "platform/terminal/HostKeyboard.h"
#include "platform/terminal/HostTerminal.h"
#include "platform/terminal/TerminalModes.h"
#include "shell/MainMenu.h"

namespace {

constexpr int usageError = 2;

// Text that cannot be written out (a full disk, a closed file) is an error, not an answer given.
int printText(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            std::fprintf(stderr, "zephyra: cannot write to standard output: %s\n",
                         std::strerror(written < 0 ? errno : EIO));
            return 1;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// A journal action's lines, and its exit status unless its text could not be written out.
int printOutcome(const zephyra::CommandOutcome& outcome) {
    std::fputs(outcome.err.c_str(), stderr);
    const int printed = printText(outcome.out);
    return printed != 0 && outcome.status == 0 ? printed : outcome.status;
}

// The terminal is taken over only inside this function, so every way out of it, a return or an
// exception, has given the terminal back before main() goes on.
int runOnTerminal(zephyra::TerminalModes& modes, const zephyra::CommandLine& line,
                  zephyra::DriveMap drives, std::string commandTail,
                  zephyra::PrinterDestination printerDestination) {
    using namespace zephyra;
    const int diskDrives = drives.diskDrives();
    auto host = std::make_unique<HostFileSystem>(
        std::move(drives), ReadOnlyCrashHooks{crashGuard::armReadOnly, crashGuard::disarmReadOnly});
    HostFileSystem& hostFiles = *host;
    std::unique_ptr<FileSystem> files = std::move(host);
    if (line.readOnly) files = std::make_unique<ReadOnlyFileSystem>(std::move(files));
    HostTerminal terminal(modes, {crashGuard::keepTerminal, crashGuard::resetTerminalWith,
                                  crashGuard::releaseTerminal});
    HostDisplay display(terminal, line.mono);
    HostKeyboard keyboard(terminal, display, modes.takeTypedAhead());
    HostClock clock;
    HostSpeaker speaker(terminal, line.quiet);
    HostEquipment equipment(display.depth() == ColourDepth::Monochrome, diskDrives);
    HostPrinter printer(std::move(printerDestination), programSearchPath(std::getenv("PATH")),
                        terminal.signals().readEnd());
    // The journal keeps the host's own files, whichever file system the run sees.
    const std::unique_ptr<ChangeJournal> journal = journalForRun(line, hostFiles);
    Platform platform{display, keyboard, clock, speaker, equipment, *files, std::move(commandTail),
                      printer, *journal};
    Context ctx(platform);
    return runProgram(ctx);
}

}  // namespace

int main(int argc, char** argv) {
    // The locale's character set decides how characters are shown and typed, and its messages
    // how a system error reads; nothing else of it is used, and the rest is not loaded.
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const zephyra::CommandLine line = zephyra::parseCommandLine(arguments);
    switch (line.action) {
        case zephyra::CommandLine::Action::Refuse:
            std::fprintf(stderr, "%s\n", line.error.c_str());
            return usageError;
        case zephyra::CommandLine::Action::Help:
            return printText(zephyra::helpText());
        case zephyra::CommandLine::Action::Version:
            return printText(zephyra::versionText());
        case zephyra::CommandLine::Action::ListJournal:
            return printOutcome(zephyra::listJournal(line, zephyra::runJournalDirectory()));
        case zephyra::CommandLine::Action::Revert:
            return printOutcome(zephyra::revertFromJournal(line, zephyra::runJournalDirectory()));
        case zephyra::CommandLine::Action::Run:
            break;
    }
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        std::fputs("zephyra: standard input and output must be a terminal\n", stderr);
        return usageError;
    }
    // Raw at once: keys typed from here on are read as pressed, not as the cooked terminal
    // would turn them.
    zephyra::TerminalModes modes;
    zephyra::DriveMap drives;
    std::string commandTail;
    if (const std::string error = zephyra::prepareDrives(line, drives, commandTail);
        !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return usageError;
    }
    try {
        return runOnTerminal(modes, line, std::move(drives), std::move(commandTail),
                             zephyra::printerDestination(line.printer));
    } catch (const zephyra::HostSignal& signal) {
        return 128 + signal.signalNumber;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zephyra: %s\n", error.what());
    } catch (...) {
        std::fputs("zephyra: stopped by an unexpected error\n", stderr);
    }
    return 1;
}
