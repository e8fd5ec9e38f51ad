// Find and find again as a user sees them, next to the floor in the same run: the time from the key
// to the last byte of the screen that answers it, on a pseudo-terminal of 80 x 25
// (TERM=tmux-256color), for the program and for a minimal curses program that searches the
// mapped file with memmem (bench_find_floor). F1 after an absent 16-byte string in a file of
// 9,999,999 random bytes until "STRING NOT FOUND" is shown, against the floor and against the whole
// process of grep -c -F on the same file; then F5 in a file with a match every 100 bytes until the
// next match is shown. Usage: bench_find_screen <path to zephyra> <path to bench_find_floor>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "PtySession.h"

namespace {

using namespace zephyra::bench;
namespace fs = std::filesystem;

constexpr std::size_t fileSize = 9'999'999;
constexpr int runs = 21;
// Find again takes a fraction of a millisecond, where the machine's load shows more.
constexpr int againRuns = 51;
// A screen counts as complete once nothing more arrived for this long.
constexpr int quietMs = 30;
const std::string absent = "ZEPHYRA-ABSENT!!";
const std::string matched = "0123456789abcdef";
constexpr const char* programPrompt = "ENTER STARTING BYTE POSITION";
constexpr const char* f1 = "\x1bOP";
constexpr const char* f4 = "\x1bOS";
constexpr const char* f5 = "\x1b[15~";

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Each program started on the file and brought to its first page.
struct Viewer {
    Viewer(const std::string& program, const fs::path& dir, const std::string& file,
           std::string_view startPrompt, std::string_view pageMarker)
        : session(program, {file}, dir, "tmux-256color", true) {
        if (!startPrompt.empty()) {
            session.readUntilQuiet(startPrompt, quietMs);
            session.send("\r");
        }
        session.readUntilQuiet(pageMarker, quietMs);
    }

    // The time from the key to the last byte of the screen holding marker.
    double answer(std::string_view key, std::string_view marker) {
        const Steady::time_point pressed = Steady::now();
        session.send(key);
        const PtySession::Output out = session.readUntilQuiet(marker, quietMs);
        if (!out.complete) {
            std::fprintf(stderr, "no \"%.*s\" after the key\n", static_cast<int>(marker.size()),
                         marker.data());
            std::exit(1);
        }
        return millisBetween(pressed, out.lastByte);
    }
    void press(std::string_view keys) {
        session.send(keys);
        session.readUntilQuiet("", quietMs);
    }

    PtySession session;
};

// grep's whole process, from its start to its end.
double grepMillis(const fs::path& file) {
    const std::string path = file.string();
    const char* argv[] = {"grep", "-c", "-F", absent.c_str(), path.c_str(), nullptr};
    const char* envp[] = {"LC_ALL=C", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const Steady::time_point from = Steady::now();
    pid_t child = 0;
    if (posix_spawnp(&child, "grep", &actions, nullptr, const_cast<char**>(argv),
                     const_cast<char**>(envp)) != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    const double took = millisBetween(from, Steady::now());
    posix_spawn_file_actions_destroy(&actions);
    return took;
}

// The search alone, in this process: memmem over the mapped file.
double memmemMillis(const fs::path& file) {
    const int fd = open(file.c_str(), O_RDONLY);
    void* mapped = mmap(nullptr, fileSize, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED) return -1;
    std::vector<double> each;
    for (int i = 0; i < runs; ++i) {
        const Steady::time_point from = Steady::now();
        const void* found = memmem(mapped, fileSize, absent.data(), absent.size());
        each.push_back(millisBetween(from, Steady::now()));
        if (found != nullptr) std::printf("the absent string is there\n");
    }
    munmap(mapped, fileSize);
    return median(each);
}

void row(const char* what, double mine, double floor, const char* target) {
    std::printf("  %-44s %8.2f | %8.2f ms | %5.2fx (target %s)\n", what, mine, floor,
                floor > 0 ? mine / floor : 0.0, target);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <path to zephyra> <path to bench_find_floor>\n", argv[0]);
        return 2;
    }
    const std::string program = fs::absolute(argv[1]).string();
    const std::string floor = fs::absolute(argv[2]).string();
    const auto made = makeTempDirectory();
    if (!made) return 1;
    const fs::path& dir = *made;
    writeRandomFile(dir / "BIG.BIN", fileSize, absent);
    writeMatchEvery100(dir / "MATCHES.BIN", fileSize);
    grepMillis(dir / "BIG.BIN");  // the file in the page cache

    // The two programs take turns, so that the machine's load falls on both alike.
    std::vector<double> ours, floors, greps;
    {
        Viewer mine(program, dir, "BIG.BIN", programPrompt, "MODE=ASCII"),
            least(floor, dir, "BIG.BIN", "", "q quits");
        for (int i = 0; i < runs; ++i) {
            for (Viewer* viewer : {&mine, &least}) {
                viewer->press(f4);
                viewer->press(absent);
                (viewer == &mine ? ours : floors).push_back(viewer->answer(f1, "NOT FOUND"));
                viewer->press("x");
            }
            greps.push_back(grepMillis(dir / "BIG.BIN"));
        }
    }
    std::vector<double> again, againFloor;
    {
        Viewer mine(program, dir, "MATCHES.BIN", programPrompt, "MODE=ASCII"),
            least(floor, dir, "MATCHES.BIN", "", "q quits");
        for (Viewer* viewer : {&mine, &least}) {
            viewer->press(f4);
            viewer->press(matched);
            viewer->answer(f1, "STRING FOUND AT");
            viewer->press("x");
        }
        for (int i = 0; i < againRuns; ++i) {
            for (Viewer* viewer : {&mine, &least}) {
                (viewer == &mine ? again : againFloor)
                    .push_back(viewer->answer(f5, "STRING FOUND AT"));
                viewer->press("x");
            }
        }
    }

    std::printf(
        "9,999,999-byte file, 80 x 25, TERM=tmux-256color; medians of %d finds and %d finds "
        "again (program | floor | ratio)\n",
        runs, againRuns);
    row("find, absent 16 bytes: F1 to NOT FOUND shown", median(ours), median(floors), "1.2x");
    row("  the same against grep -c -F, whole process", median(ours), median(greps), "1.0x");
    std::printf("  the search alone, memmem over the mapped file: %.2f ms\n",
                memmemMillis(dir / "BIG.BIN"));
    row("find again: F5 to the next match shown", median(again), median(againFloor), "1.2x");
    fs::remove_all(dir);
    return 0;
}
