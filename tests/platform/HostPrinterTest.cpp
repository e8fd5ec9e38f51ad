#include "platform/host/HostPrinter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <ranges>
#include <sstream>

#include "platform/scripted/ScriptedPlatform.h"

namespace zephyra {
namespace {

namespace fs = std::filesystem;
using Job = Printer::Job;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The temporary stream is closed at the end of its statement, so the script is complete before it
// is made executable. Without the execute permission it could not be started by name.
void writeScript(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

// Waits for the job's end; each look waits at most ten seconds on the job itself.
Job finished(HostPrinter& printer) {
    // Six looks bound the wait to about a minute. A job still running then is returned as Sending,
    // so the caller's comparison fails and the test does not hang.
    Job job = Job::Sending;
    for (int looks = 0; looks < 6 && job == Job::Sending; ++looks)
        job = printer.finish(10'000);
    return job;
}

// Every byte value, a form feed line and CR LF, as a print holds them.
std::string allBytes() {
    std::string bytes = "FILE = C:\\X.BIN\r\n\f\r\n";
    // The counter is an int because an 8-bit one would wrap and never reach 256. The result holds
    // a NUL too, so it must travel with its length.
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

// What a FIFO's reader gets while the piece is sent again and again, each time after the reader
// took what the FIFO held, until the printer has taken all of it.
std::string readWhileSending(HostPrinter& printer, int reader, const std::string& piece) {
    std::string got;
    char buffer[65536];
    const auto readAll = [&] {
        for (ssize_t n = 0; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<std::size_t>(n));
    };
    for (int round = 0; round < 1000 && got.size() < piece.size(); ++round) {
        readAll();
        if (printer.send(piece, 0) == Job::Done) break;
    }
    readAll();
    return got;
}

PrinterDestination command(const std::string& text) {
    return {PrinterDestination::Kind::Command, text};
}

// No option means the spooler, a leading bar means a command with the bar taken off, and other
// text is a file name.
TEST(HostPrinter, DestinationFromTheOption) {
    EXPECT_EQ(printerDestination(std::nullopt).kind, PrinterDestination::Kind::Spooler);
    const PrinterDestination file = printerDestination("out.prn");
    EXPECT_EQ(file.kind, PrinterDestination::Kind::File);
    EXPECT_EQ(file.target, "out.prn");
    const PrinterDestination job = printerDestination("|lpr -P x");
    EXPECT_EQ(job.kind, PrinterDestination::Kind::Command);
    EXPECT_EQ(job.target, "lpr -P x");
}

TEST(HostPrinter, FileGetsEveryPrintAppendedByteForByte) {
    scripted::TempDir dir;
    const fs::path out = dir.path() / "out.prn";
    std::ofstream(out, std::ios::binary) << "before\r\n";
    HostPrinter printer({PrinterDestination::Kind::File, out.string()}, "");
    ASSERT_EQ(printer.send(allBytes(), 0), Job::Done);
    ASSERT_EQ(printer.send("second piece\r\n", 0), Job::Done);
    EXPECT_EQ(printer.finish(0), Job::Done);
    ASSERT_EQ(printer.send("next print\r\n", 0), Job::Done);
    EXPECT_EQ(printer.finish(0), Job::Done);
    EXPECT_EQ(contents(out), "before\r\n" + allBytes() + "second piece\r\nnext print\r\n");

    const fs::path fresh = dir.path() / "fresh.prn";
    HostPrinter second({PrinterDestination::Kind::File, fresh.string()}, "");
    ASSERT_EQ(second.send("x", 0), Job::Done);
    EXPECT_EQ(second.finish(0), Job::Done);
    EXPECT_EQ(contents(fresh), "x") << "a missing file is made";
}

TEST(HostPrinter, FileThatCannotTakeTheOutputIsNotReady) {
    scripted::TempDir dir;
    HostPrinter missingDir({PrinterDestination::Kind::File, (dir.path() / "no/out").string()}, "");
    EXPECT_EQ(missingDir.send("x", 0), Job::Failed);
    EXPECT_EQ(missingDir.send("x", 0), Job::Failed) << "still not ready on the retry";
    HostPrinter full({PrinterDestination::Kind::File, "/dev/full"}, "");
    EXPECT_EQ(full.send("x", 0), Job::Failed);

    // A FIFO nobody reads fails at once instead of holding the program; one whose reader went
    // away fails the write instead of ending the program.
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    HostPrinter unread({PrinterDestination::Kind::File, fifo.string()}, "");
    EXPECT_EQ(unread.send("x", 0), Job::Failed);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(unread.send("x", 0), Job::Done);
    ::close(reader);
    EXPECT_EQ(unread.send("y", 0), Job::Failed);
    // The signal of that write is not left waiting either: one pending would end the program as a
    // SIGPIPE sent from outside does.
    sigset_t pending;
    ASSERT_EQ(sigpending(&pending), 0);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(HostPrinter, DeviceThatStopsTakingOutputIsNotReadyAndGoesOnWhereItStopped) {
    scripted::TempDir dir;
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    HostPrinter printer({PrinterDestination::Kind::File, fifo.string()}, "", -1, 0);
    std::string piece(1 << 20, 'p');  // more than the FIFO holds
    for (std::size_t i = 0; i < piece.size(); i += 1000)
        piece[i] = static_cast<char>('a' + i / 1000 % 26);
    EXPECT_EQ(printer.send(piece, 0), Job::Failed) << "the FIFO is full and nobody reads";
    EXPECT_TRUE(readWhileSending(printer, reader, piece) == piece) << "every byte once, in order";
    ::close(reader);
}

// A wait on a device that takes its time is no failure: it ends when the time given is up or a
// signal comes (the wake descriptor readable), and the piece goes on from where it stopped. A job
// on its way is waited for the same way.
TEST(HostPrinter, WaitsOnThePrinterEndWhenASignalComes) {
    scripted::TempDir dir;
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    int wake[2];
    ASSERT_EQ(::pipe(wake), 0);
    ASSERT_EQ(::write(wake[1], "s", 1), 1);
    // Every wait below would last ten minutes if the signal did not end it.
    HostPrinter printer({PrinterDestination::Kind::File, fifo.string()}, "", wake[0], 600'000);
    const std::string piece(1 << 20, 'p');  // more than the FIFO holds
    EXPECT_EQ(printer.send(piece, 600'000), Job::Sending);
    EXPECT_EQ(printer.send(piece, 600'000), Job::Sending) << "the wait goes on, not the failure";
    EXPECT_TRUE(readWhileSending(printer, reader, piece) == piece) << "every byte once, in order";
    EXPECT_EQ(printer.finish(0), Job::Done);

    HostPrinter job(command("exec sleep 600"), "", wake[0]);
    ASSERT_EQ(job.send("x", 0), Job::Done);
    EXPECT_EQ(job.finish(600'000), Job::Sending);
    job.cancel();
    ::close(reader);
    ::close(wake[0]);
    ::close(wake[1]);
}

TEST(HostPrinter, CommandTakesEachPrintAsOneJobOnItsInput) {
    scripted::TempDir dir;
    const fs::path out = dir.path() / "jobs";
    HostPrinter printer(command("cat >> '" + out.string() + "'; echo noise; echo more >&2"), "");
    ASSERT_EQ(printer.send(allBytes(), 0), Job::Done);
    ASSERT_EQ(printer.send("$(touch '" + (dir.path() / "ran").string() + "') `id` ;&|'\r\n", 0),
              Job::Done);
    EXPECT_FALSE(fs::exists(out)) << "the job goes out whole at its end";
    EXPECT_EQ(finished(printer), Job::Done);
    ASSERT_EQ(printer.send("second job\r\n", 0), Job::Done);
    EXPECT_EQ(finished(printer), Job::Done);
    EXPECT_EQ(contents(out), allBytes() + "$(touch '" + (dir.path() / "ran").string() +
                                 "') `id` ;&|'\r\nsecond job\r\n");
    EXPECT_FALSE(fs::exists(dir.path() / "ran")) << "output is data, never a command";
}

// A TMPDIR where no file can be made does not keep jobs from the printer: they are gathered in the
// system's temporary directory instead.
TEST(HostPrinter, JobsAreGatheredElsewhereWhenTmpdirHoldsNoFile) {
    scripted::TempDir dir;
    const fs::path out = dir.path() / "out";
    const fs::path plainFile = dir.path() / "file";
    std::ofstream(plainFile) << "x";
    const fs::path readOnly = dir.path() / "read-only";
    fs::create_directory(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    const char* const before = std::getenv("TMPDIR");
    const std::string kept = before ? before : "";
    const std::string tmpdirs[] = {(dir.path() / "missing").string(), plainFile.string(), "",
                                   "relative/none", readOnly.string()};
    for (const std::string& tmpdir : tmpdirs) {
        // A read-only directory holds no new file for a user who is not root.
        if (tmpdir == readOnly.string() && ::geteuid() == 0) continue;
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
        HostPrinter printer(command("cat > '" + out.string() + "'"), "");
        EXPECT_EQ(printer.send("job\r\n", 0), Job::Done) << "TMPDIR=" << tmpdir;
        EXPECT_EQ(finished(printer), Job::Done) << "TMPDIR=" << tmpdir;
        EXPECT_EQ(contents(out), "job\r\n") << "TMPDIR=" << tmpdir;
        fs::remove(out);
    }
    if (before) {
        ::setenv("TMPDIR", kept.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    fs::permissions(readOnly, fs::perms::owner_all);
}

TEST(HostPrinter, FailedJobIsSentAgainWhole) {
    scripted::TempDir dir;
    const fs::path out = dir.path() / "out";
    const fs::path tried = dir.path() / "tried";
    // Fails the first time after reading part of its input, works the second time.
    HostPrinter printer(
        command("if [ -e '" + tried.string() + "' ]; then cat > '" + out.string() +
                "'; else head -c 3 >/dev/null; touch '" + tried.string() + "'; exit 3; fi"),
        "");
    ASSERT_EQ(printer.send("first line\r\n", 0), Job::Done);
    ASSERT_EQ(printer.send("second line\r\n", 0), Job::Done);
    EXPECT_EQ(finished(printer), Job::Failed);
    EXPECT_EQ(finished(printer), Job::Done);
    EXPECT_EQ(contents(out), "first line\r\nsecond line\r\n");
}

// What the spooler gets for allBytes(): codes below 127 as they are, the others as the screen shows
// them, in UTF-8; 255 is a blank.
constexpr std::string_view spoolerHighCodes =
    "⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫"
    "╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ";

TEST(HostPrinter, SpoolerIsLpFoundOnThePathAndGetsTitledUtf8Text) {
    scripted::TempDir dir;
    const fs::path bin = dir.path() / "bin";
    fs::create_directory(bin);
    {
        HostPrinter printer({}, bin.string() + ":" + (dir.path() / "none").string());
        printer.begin("C:\\X.BIN");
        EXPECT_EQ(printer.send("x", 0), Job::Failed) << "no lp: never ready";
    }
    // The stand-in lp keeps its arguments, one a line, and its standard input.
    const fs::path out = dir.path() / "out";
    const fs::path args = dir.path() / "args";
    writeScript(bin / "lp", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args.string() +
                                "'; cat > '" + out.string() + "'");
    HostPrinter printer({}, "/nonexistent:" + bin.string());
    const fs::path ran = dir.path() / "ran";
    const std::string title = "C:\\$(touch " + ran.string() + ")&'`id`.X";
    printer.begin(title);
    ASSERT_EQ(printer.send(allBytes(), 0), Job::Done);
    EXPECT_EQ(finished(printer), Job::Done);
    const std::string bytes = allBytes();
    EXPECT_EQ(contents(out), bytes.substr(0, bytes.size() - 129) + std::string(spoolerHighCodes));
    EXPECT_EQ(contents(args), "-t\n" + title + "\n") << "the title is one argument";
    EXPECT_FALSE(fs::exists(ran)) << "no shell reads the title";

    printer.begin("");
    ASSERT_EQ(printer.send("plain\r\n", 0), Job::Done);
    EXPECT_EQ(finished(printer), Job::Done);
    EXPECT_EQ(contents(out), "plain\r\n");
    EXPECT_EQ(contents(args), "") << "no title, no arguments";
}

// lp is looked for in the absolute directories of PATH only: an empty or a relative entry would be
// the current directory, where anybody may have put an lp. With none left, the system's own path,
// which holds no such entry either.
TEST(HostPrinter, LpIsNeverLookedForInTheCurrentDirectory) {
    const std::string system = programSearchPath(nullptr);
    ASSERT_FALSE(system.empty());
    // Each entry begins with "/": the first, and every one after a ":".
    EXPECT_TRUE(system.starts_with("/")) << system;
    for (std::size_t colon = system.find(':'); colon != std::string::npos;
         colon = system.find(':', colon + 1))
        EXPECT_EQ(system.substr(colon + 1, 1), "/") << system;
    const struct {
        const char* path;
        std::string searched;
    } cases[] = {
        {"/opt/bin:/usr/bin", "/opt/bin:/usr/bin"},
        {"/opt/bin::/usr/bin:", "/opt/bin:/usr/bin"},
        {"bin:/usr/bin:./x", "/usr/bin"},
        {"", system},
        {":", system},
        {".", system},
        {"bin:./x::..", system},
    };
    for (const auto& c : cases)
        EXPECT_EQ(programSearchPath(c.path), c.searched) << "PATH=\"" << c.path << "\"";

    // Even told to look there, the printer does not run an lp of the current directory.
    scripted::TempDir dir;
    const fs::path ran = dir.path() / "ran";
    writeScript(dir.path() / "lp", "touch '" + ran.string() + "'");
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    for (const char* path : {"", ":", ".", "./", "lp-dir:."}) {
        HostPrinter printer({}, path);
        EXPECT_EQ(printer.send("x", 0), Job::Failed) << "PATH=\"" << path << "\"";
    }
    fs::current_path(before);
    EXPECT_FALSE(fs::exists(ran));
}

TEST(HostPrinter, JobThatDoesNotEndCanBeGivenUp) {
    HostPrinter printer(command("exec sleep 600"), "");
    ASSERT_EQ(printer.send("x", 0), Job::Done);
    EXPECT_EQ(printer.finish(0), Job::Sending);
    printer.cancel();  // would wait for ten minutes if the job were not stopped
    ASSERT_EQ(printer.send("y", 0), Job::Done);
    printer.cancel();
    EXPECT_EQ(printer.finish(0), Job::Done) << "nothing left to send";
}

TEST(HostPrinter, JobCommandThatReadsNothingStillEnds) {
    HostPrinter ok(command("true"), "");
    ASSERT_EQ(ok.send(std::string(1 << 20, 'x'), 0), Job::Done);
    EXPECT_EQ(finished(ok), Job::Done);
    HostPrinter failing(command("exit 1"), "");
    ASSERT_EQ(failing.send("x", 0), Job::Done);
    EXPECT_EQ(finished(failing), Job::Failed);
    HostPrinter killed(command("kill -9 $$"), "");
    ASSERT_EQ(killed.send("x", 0), Job::Done);
    EXPECT_EQ(finished(killed), Job::Failed);
}

}  // namespace
}  // namespace zephyra
