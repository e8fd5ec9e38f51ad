// Find and extract on a file of 9,999,999 bytes in the page cache, side by side with the host's
// own tools on the same file: a search for an absent 16-byte string against grep -c -F, F5 through
// a file with a match every 100 bytes, and the extraction of the whole file against dd bs=4000.
// Also how long after F1 the searching window reaches the display.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "context/Context.h"
#include "extract/ExtractTarget.h"
#include "find/Find.h"
#include "platform/disk/HostFileSystem.h"
#include "viewer/ByteGrid.h"
#include "viewer/ViewedFile.h"

namespace {

using namespace zephyra;
using namespace zephyra::bench;
namespace fs = std::filesystem;

constexpr std::size_t fileSize = 9'999'999;
constexpr int runs = 15;
const std::string absent = "ZEPHYRA-ABSENT!!";

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void warm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
}

double commandMillis(const std::string& command) {
    const auto from = Steady::now();
    if (std::system(command.c_str()) == -1) return -1;
    return millisBetween(from, Steady::now());
}

// Hands out its keys, records when each was taken and when the program next waited.
class StampingKeyboard final : public Keyboard {
  public:
    std::deque<Key> keys;
    Steady::time_point lastKeyTaken{}, firstIdleAfter{};

    Key poll() override {
        if (keys.empty()) {
            if (firstIdleAfter == Steady::time_point{}) firstIdleAfter = Steady::now();
            throw KeysRanOut{};
        }
        const Key key = keys.front();
        keys.pop_front();
        lastKeyTaken = Steady::now();
        return key;
    }
    void waitForKey(int) override {}
};

// Remembers when the searching window was first presented.
class WatchingDisplay final : public Display {
  public:
    Steady::time_point searchingShown{};
    void present(const VideoMemory& cells, const CursorState&) override {
        const std::size_t at = static_cast<std::size_t>(cellIndex(11, 23));
        if (searchingShown == Steady::time_point{} && cells[at].ch == 'S')
            searchingShown = Steady::now();
    }
};

struct Session {
    explicit Session(const fs::path& dir, const std::string& name) : files(drivesOn(dir)) {
        ctx.shell.commandLinePending = false;
        ctx.names.fileName = "C:\\" + name;
        ctx.viewing.fileLength = static_cast<long long>(fileSize);
        openViewedFile(ctx);
        prepareFullPage(ctx, FrameRedraw::Redraw);
        showPage(ctx);
    }
    ~Session() { closeViewedFile(ctx); }

    static DriveMap drivesOn(const fs::path& dir) {
        DriveMap drives;
        drives.roots['C' - 'A'] = dir;
        drives.currentDirectory = dir;
        return drives;
    }

    StampingKeyboard keyboard;
    WatchingDisplay display;
    FixedClock clock;
    SilentSpeaker speaker;
    ColourEquipment equipment;
    HostFileSystem files;
    Platform platform{display, keyboard, clock, speaker, equipment, files, ""};
    Context ctx{platform};
};

void typeKeys(StampingKeyboard& keyboard, std::string_view text) {
    for (const char c : text)
        keyboard.keys.push_back(Key::character(static_cast<std::uint8_t>(c)));
}

}  // namespace

int main() {
    const auto made = makeTempDirectory();
    if (!made) return 1;
    const fs::path& dir = *made;
    writeRandomFile(dir / "BIG.BIN", fileSize, absent);
    writeMatchEvery100(dir / "MATCHES.BIN", fileSize);
    warm(dir / "BIG.BIN");
    warm(dir / "MATCHES.BIN");

    // The absent string through the whole file, the program's search against grep's.
    std::vector<double> ours, grep, shown;
    for (int i = 0; i < runs; ++i) {
        Session session(dir, "BIG.BIN");
        session.keyboard.keys.push_back(Key::extended(scan::F4));
        typeKeys(session.keyboard, absent);
        session.keyboard.keys.push_back(Key::extended(scan::F1));
        try {
            findPrompt(session.ctx);
        } catch (const KeysRanOut&) {
        }
        ours.push_back(
            millisBetween(session.keyboard.lastKeyTaken, session.keyboard.firstIdleAfter));
        shown.push_back(
            millisBetween(session.keyboard.lastKeyTaken, session.display.searchingShown));
        grep.push_back(commandMillis("LC_ALL=C grep -c -F '" + absent + "' '" +
                                     (dir / "BIG.BIN").string() + "' >/dev/null"));
    }
    std::printf(
        "find of an absent 16-byte string in %zu bytes: %.2f ms, grep -c -F %.2f ms (%.2fx)\n",
        fileSize, median(ours), median(grep), median(ours) / median(grep));
    std::printf("searching window presented %.3f ms after F1, before the first read\n",
                median(shown));

    // F5 again and again: each finds the next match 100 bytes on and shows it.
    {
        Session session(dir, "MATCHES.BIN");
        session.ctx.find.searchBytes = "0123456789abcdef";
        std::vector<double> each;
        for (int i = 0; i < 20'000; ++i) {
            const auto from = Steady::now();
            findAgain(session.ctx);
            showFoundMessage(session.ctx);
            each.push_back(millisBetween(from, Steady::now()));
            session.ctx.find.findState = FoundMessage::None;
            session.ctx.screen.closeAllWindows();
        }
        std::printf(
            "F5 with a match every 100 bytes: median %.4f ms, slowest %.4f ms (last at %lld)\n",
            median(each), *std::max_element(each.begin(), each.end()), session.ctx.find.searchPos);
    }

    // The whole file extracted, flushed at the end, against dd of the same bytes.
    std::vector<double> extract, dd, ddSync;
    for (int i = 0; i < runs; ++i) {
        fs::remove(dir / "OUT.BIN");
        Session session(dir, "BIG.BIN");
        StampingKeyboard& keys = session.keyboard;
        keys.keys.push_back(Key::extended(scan::F9));
        typeKeys(keys, "OUT.BIN\r\r\r\b9999998\r");
        try {
            extractByteRange(session.ctx);
        } catch (const KeysRanOut&) {
        }
        extract.push_back(millisBetween(keys.lastKeyTaken, keys.firstIdleAfter));
        if (fs::file_size(dir / "OUT.BIN") != fileSize) std::printf("extract copied too little\n");
        const std::string source = "if='" + (dir / "BIG.BIN").string() + "' of='" +
                                   (dir / "DD.BIN").string() + "' bs=4000 status=none";
        dd.push_back(commandMillis("dd " + source));
        ddSync.push_back(commandMillis("dd " + source + " conv=fsync"));
    }
    std::printf(
        "extract of %zu bytes with the flush: %.2f ms, dd bs=4000 %.2f ms (%.2fx), "
        "dd bs=4000 conv=fsync %.2f ms (%.2fx)\n",
        fileSize, median(extract), median(dd), median(extract) / median(dd), median(ddSync),
        median(extract) / median(ddSync));

    fs::remove_all(dir);
    return 0;
}
