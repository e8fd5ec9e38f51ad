// What a print costs: the real program on a pseudo-terminal prints the whole of a 9,999,999-byte
// file in ASCII mode (values only) to --printer FILE, timed from the Enter at the printer prompt
// to the last byte in the file; against it, the same bytes written to a file with one write per
// page. Then a second print is ended with Esc: the time from the Esc to the screen coming back,
// and the rows that went out.
// Usage: bench_print <path to zephyra>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BenchHost.h"
#include "print/PrintLayout.h"

namespace {

using namespace zephyra;
using namespace zephyra::bench;
namespace fs = std::filesystem;

constexpr long long fileSize = 9'999'999;
constexpr int runs = 3;

std::string fileBytes() {
    std::string bytes(static_cast<std::size_t>(fileSize), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 2654435761u >> 13);
    return bytes;
}

// The print of the whole file, page by page, as the program must send it.
std::vector<std::string> expectedPages(const std::string& bytes) {
    std::vector<std::string> pages;
    const std::size_t perPage = 10 * printed::rowsPerPage;
    for (std::size_t at = 0; at < bytes.size(); at += perPage) {
        std::string page = at == 0 ? "" : std::string(printed::pageBreak);
        page += printed::pageHeader("C:\\BIG.BIN", DisplayMode::Ascii, printed::Characters::Left);
        for (std::size_t row = at; row < std::min(bytes.size(), at + perPage); row += 10)
            printed::appendRow(page, static_cast<long long>(row),
                               std::string_view(bytes).substr(row, 10), DisplayMode::Ascii,
                               printed::Characters::Left);
        pages.push_back(std::move(page));
    }
    return pages;
}

double writePages(const fs::path& path, const std::vector<std::string>& pages) {
    const auto begun = Steady::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    for (const std::string& page : pages)
        if (::write(fd, page.data(), page.size()) != static_cast<ssize_t>(page.size())) return -1;
    ::close(fd);
    return millisBetween(begun, Steady::now());
}

std::uintmax_t sizeOf(const fs::path& path) {
    std::error_code ignored;
    const auto size = fs::file_size(path, ignored);
    return ignored ? 0 : size;
}

class PtyProgram {
  public:
    PtyProgram(const fs::path& program, const fs::path& dir, const fs::path& out) {
        struct winsize size {};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            execl(program.c_str(), program.c_str(), "--quiet", "--printer", out.c_str(), "BIG.BIN",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~PtyProgram() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            drain(200);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    bool started() const { return pid_ > 0; }

    void send(std::string_view keys) {
        if (::write(master_, keys.data(), keys.size()) < 0) std::perror("write");
    }
    // Reads what the program writes until it has been quiet for quietMs; true when it wrote.
    bool drain(int quietMs) {
        bool wrote = false;
        for (;;) {
            struct pollfd watched = {master_, POLLIN, 0};
            if (poll(&watched, 1, quietMs) <= 0) return wrote;
            char buffer[4096];
            if (read(master_, buffer, sizeof buffer) <= 0) return wrote;
            wrote = true;
        }
    }
    // Waits for the first byte the program writes; the time it came.
    Steady::time_point firstOutput() {
        struct pollfd watched = {master_, POLLIN, 0};
        poll(&watched, 1, 10'000);
        return Steady::now();
    }

  private:
    pid_t pid_ = -1;
    int master_ = -1;
};

// Into the viewer, F2, the whole file, no characters; up to the printer prompt.
void openPrintPrompt(PtyProgram& program) {
    program.drain(300);
    program.send("\r");  // the start position 0
    program.drain(200);
    program.send("\x1bOQ");  // F2
    program.drain(150);
    program.send("\r");  // from 0
    program.drain(150);
    program.send("\r");  // to the last byte
    program.drain(150);
    program.send("n");
    program.drain(150);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_print <path to zephyra>\n");
        return 2;
    }
    const fs::path zephyra = fs::absolute(argv[1]);
    const auto made = makeTempDirectory();
    if (!made) return 1;
    const fs::path& dir = *made;
    const std::string bytes = fileBytes();
    std::ofstream(dir / "BIG.BIN", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const auto formatBegun = Steady::now();
    const std::vector<std::string> pages = expectedPages(bytes);
    const double formatMillis = millisBetween(formatBegun, Steady::now());
    std::uintmax_t total = 0;
    for (const std::string& page : pages)
        total += page.size();

    std::vector<double> baseline, printing;
    bool exact = true;
    for (int run = 0; run < runs; ++run) {
        baseline.push_back(writePages(dir / "baseline.prn", pages));
        const fs::path out = dir / "out.prn";
        fs::remove(out);
        PtyProgram program(zephyra, dir, out);
        if (!program.started()) return 1;
        openPrintPrompt(program);
        const auto begun = Steady::now();
        program.send("\r");
        const auto deadline = begun + std::chrono::seconds(60);
        while (sizeOf(out) < total && Steady::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        printing.push_back(millisBetween(begun, Steady::now()));
        program.drain(200);
        std::ifstream in(out, std::ios::binary);
        std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string want;
        want.reserve(total);
        for (const std::string& page : pages)
            want += page;
        exact = exact && got == want;
    }

    // Esc a little way into a second print.
    double escMillis = 0;
    std::uintmax_t rowsOut = 0;
    {
        const fs::path out = dir / "esc.prn";
        PtyProgram program(zephyra, dir, out);
        openPrintPrompt(program);
        program.send("\r");
        while (sizeOf(out) < 1'000'000)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto pressed = Steady::now();
        program.send("\x1b");
        escMillis = millisBetween(pressed, program.firstOutput());
        program.drain(300);
        std::ifstream in(out, std::ios::binary);
        std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::size_t at = got.find("\r\n"); at != std::string::npos;
             at = got.find("\r\n", at + 1))
            ++rowsOut;
    }
    fs::remove_all(dir);

    std::sort(baseline.begin(), baseline.end());
    std::sort(printing.begin(), printing.end());
    std::printf("print of 9,999,999 bytes in ASCII mode to --printer FILE (%.1f MB, %zu pages)\n",
                static_cast<double>(total) / 1e6, pages.size());
    std::printf("  the program, Enter to the last byte:   %8.1f ms (median of %d)%s\n",
                printing[printing.size() / 2], runs, exact ? "" : "  OUTPUT DIFFERS");
    std::printf("  the same bytes, one write per page:    %8.1f ms\n",
                baseline[baseline.size() / 2]);
    std::printf("  (formatting those pages in memory:     %8.1f ms)\n", formatMillis);
    std::printf("  ratio:                                 %8.2f\n",
                printing[printing.size() / 2] / baseline[baseline.size() / 2]);
    std::printf("  Esc during a print, to the screen back: %7.1f ms (%ju lines had gone out)\n",
                escMillis, rowsOut);
    return exact ? 0 : 1;
}
