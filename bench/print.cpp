// What a print costs: the real program on a pseudo-terminal prints the whole of a 9,999,999-byte
// file, then a range of 1,000,000 bytes in it, in ASCII mode (values only) to --printer FILE,
// timed from the Enter at the printer prompt to the last byte in the file; against each, the same
// bytes written to a file with one write per page, in the same run, and the least a print does to
// make and write them. Then a print is ended with Esc: the time from the Esc to the screen coming
// back, and the rows that went out.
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
constexpr int runs = 5;

std::string fileBytes() {
    std::string bytes(static_cast<std::size_t>(fileSize), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 2654435761u >> 13);
    return bytes;
}

// A range of the file to print: its first and last byte positions.
struct PrintCase {
    const char* title;
    long long first;
    long long last;
};

constexpr PrintCase printCases[] = {
    {"the whole file", 0, fileSize - 1},
    {"a range of 1,000,000 bytes", 5'000'000, 5'999'999},
};

// The print of a range of whole rows, page by page, as the program must send it.
std::vector<std::string> expectedPages(const std::string& bytes, const PrintCase& range) {
    std::vector<std::string> pages;
    const std::size_t perPage = 10 * printed::rowsPerPage;
    const auto first = static_cast<std::size_t>(range.first);
    const auto end = static_cast<std::size_t>(range.last) + 1;
    for (std::size_t at = first; at < end; at += perPage) {
        std::string page = at == first ? "" : std::string(printed::pageBreak);
        page += printed::pageHeader("C:\\BIG.BIN", DisplayMode::Ascii, printed::Characters::Left);
        for (std::size_t row = at; row < std::min(end, at + perPage); row += 10)
            printed::appendRow(page, static_cast<long long>(row),
                               std::string_view(bytes).substr(row, 10), DisplayMode::Ascii,
                               printed::Characters::Left);
        pages.push_back(std::move(page));
    }
    return pages;
}

// Into a new file, as the program's print goes: emptying the file of the run before would count
// the freeing of its pages. With a source, each write follows a seek and a read of the page's
// bytes in it, as a print that read its pages one by one would make them.
double writePages(const fs::path& path, const std::vector<std::string>& pages,
                  const fs::path& source = {}, long long first = 0) {
    fs::remove(path);
    const auto begun = Steady::now();
    const int in = source.empty() ? -1 : ::open(source.c_str(), O_RDONLY);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    char bytes[10 * printed::rowsPerPage];
    off_t at = first;
    for (const std::string& page : pages) {
        if (in >= 0) {
            ::lseek(in, at, SEEK_SET);
            if (::read(in, bytes, sizeof bytes) <= 0) return -1;
            at += static_cast<off_t>(sizeof bytes);
        }
        if (::write(fd, page.data(), page.size()) != static_cast<ssize_t>(page.size())) return -1;
    }
    ::close(fd);
    if (in >= 0) ::close(in);
    return millisBetween(begun, Steady::now());
}

// The least a print does, in this process: the file read 64 pages at a time, each page's rows
// made in one buffer as the program makes them, one write per page into a new file. What it leaves
// out is the program's look at the keyboard between two rows and the way of the Enter to it.
double printInProcess(const fs::path& path, const fs::path& source, const PrintCase& range) {
    fs::remove(path);
    const auto begun = Steady::now();
    const int in = ::open(source.c_str(), O_RDONLY);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    constexpr long long perPage = 10 * printed::rowsPerPage;
    const std::string header =
        printed::pageHeader("C:\\BIG.BIN", DisplayMode::Ascii, printed::Characters::Left);
    const std::string nextHeader = std::string(printed::pageBreak) + header;
    printed::RowWriter rows(range.first, DisplayMode::Ascii, printed::Characters::Left);
    std::string page(nextHeader.size() + printed::rowsPerPage * rows.rowLength(), '\0');
    std::string block(64 * perPage, '\0');
    for (long long at = range.first; at <= range.last; at += static_cast<long long>(block.size())) {
        const ssize_t got = ::pread(in, block.data(), block.size(), at);
        if (got <= 0) return -1;
        const auto bytes = std::string_view(block).substr(
            0, static_cast<std::size_t>(std::min<long long>(got, range.last + 1 - at)));
        for (std::size_t from = 0; from < bytes.size(); from += perPage) {
            const std::string_view opening = at + static_cast<long long>(from) == range.first
                                                 ? std::string_view(header)
                                                 : std::string_view(nextHeader);
            opening.copy(page.data(), opening.size());
            std::size_t length = opening.size();
            const std::string_view pageBytes = bytes.substr(from, perPage);
            for (std::size_t row = 0; row < pageBytes.size(); row += 10) {
                rows.write(page.data() + length, pageBytes.substr(row, 10));
                length += rows.rowLength();
            }
            if (::write(fd, page.data(), length) != static_cast<ssize_t>(length)) return -1;
        }
    }
    ::close(fd);
    ::close(in);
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

// Replaces what a range field holds with the digits given, and enters them.
void typeField(PtyProgram& program, long long value) {
    program.send(std::string(7, '\x7f') + std::to_string(value) + "\r");
    program.drain(150);
}

// Into the viewer, F2, the range, no characters; up to the printer prompt.
void openPrintPrompt(PtyProgram& program, const PrintCase& range) {
    program.drain(300);
    program.send("\r");  // the start position 0
    program.drain(200);
    program.send("\x1bOQ");  // F2
    program.drain(150);
    typeField(program, range.first);
    typeField(program, range.last);
    program.send("n");
    program.drain(150);
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Prints the range with the program and writes its pages, runs times each, alternately.
bool measure(const fs::path& zephyra, const fs::path& dir, const std::string& bytes,
             const PrintCase& range) {
    const std::vector<std::string> pages = expectedPages(bytes, range);
    std::string want;
    for (const std::string& page : pages)
        want += page;
    std::vector<double> baseline, reading, least, printing;
    bool exact = true;
    for (int run = 0; run < runs; ++run) {
        baseline.push_back(writePages(dir / "baseline.prn", pages));
        reading.push_back(writePages(dir / "baseline.prn", pages, dir / "BIG.BIN", range.first));
        least.push_back(printInProcess(dir / "baseline.prn", dir / "BIG.BIN", range));
        exact = exact && contents(dir / "baseline.prn") == want;
        const fs::path out = dir / "out.prn";
        fs::remove(out);
        PtyProgram program(zephyra, dir, out);
        if (!program.started()) return false;
        openPrintPrompt(program, range);
        const auto begun = Steady::now();
        program.send("\r");
        const auto deadline = begun + std::chrono::seconds(60);
        while (sizeOf(out) < want.size() && Steady::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        printing.push_back(millisBetween(begun, Steady::now()));
        program.drain(200);
        exact = exact && contents(out) == want;
    }
    std::printf("%s, bytes %lld to %lld (%.1f MB, %zu pages):\n", range.title, range.first,
                range.last, static_cast<double>(want.size()) / 1e6, pages.size());
    std::printf("  the program, Enter to the last byte:   %8.1f ms (median of %d)%s\n",
                median(printing), runs, exact ? "" : "  OUTPUT DIFFERS");
    std::printf("  the same bytes, one write per page:    %8.1f ms\n", median(baseline));
    std::printf("  each after a seek and a read of 550:   %8.1f ms\n", median(reading));
    std::printf("  the least a print does, in-process:    %8.1f ms (ratio %.2f)\n", median(least),
                median(least) / median(baseline));
    std::printf("  ratio:                                 %8.2f\n",
                median(printing) / median(baseline));
    return exact;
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
    std::printf("print of a 9,999,999-byte file in ASCII mode to --printer FILE\n");
    bool exact = true;
    for (const PrintCase& range : printCases)
        exact = measure(zephyra, dir, bytes, range) && exact;

    // Esc a little way into a second print.
    double escMillis = 0;
    std::uintmax_t rowsOut = 0;
    {
        const fs::path out = dir / "esc.prn";
        PtyProgram program(zephyra, dir, out);
        openPrintPrompt(program, printCases[0]);
        program.send("\r");
        while (sizeOf(out) < 1'000'000)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto pressed = Steady::now();
        program.send("\x1b");
        escMillis = millisBetween(pressed, program.firstOutput());
        program.drain(300);
        const std::string got = contents(out);
        for (std::size_t at = got.find("\r\n"); at != std::string::npos;
             at = got.find("\r\n", at + 1))
            ++rowsOut;
    }
    fs::remove_all(dir);

    std::printf("  Esc during a print, to the screen back: %7.1f ms (%ju lines had gone out)\n",
                escMillis, rowsOut);
    return exact ? 0 : 1;
}
