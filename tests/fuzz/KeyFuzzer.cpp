#include "fuzz/KeyFuzzer.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <tuple>

#include "platform/KeyDecoder.h"
#include "support/ProgramRun.h"

namespace zephyra::keyfuzz {

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramRun;

// Raised out of a checkpoint when an invariant breaks, to end the run there.
struct InvariantBroken {};

constexpr std::uint8_t namedScans[] = {
    scan::F1,    scan::F2,  scan::F3,   scan::F4,   scan::F5,   scan::F6, scan::F7,   scan::F8,
    scan::F9,    scan::F10, scan::F11,  scan::F12,  scan::Home, scan::Up, scan::PgUp, scan::Left,
    scan::Right, scan::End, scan::Down, scan::PgDn, scan::Ins,  scan::Del};

// Whole words a user types: the fixture's names, paths, start positions, answers.
constexpr const char* words[] = {"DATA.BIN\r",
                                 "data.bin\r",
                                 "C:\\SUB\\INNER.BIN\r",
                                 "RO.BIN\r",
                                 "BIG.BIN\r",
                                 "EMPTY.BIN\r",
                                 "LONGNA~1.DAT\r",
                                 "C:\\",
                                 "C:\\SUB\\",
                                 "SUB\\..\\DATA.BIN\r",
                                 "A:\\X\r",
                                 "B:",
                                 "*.*\r",
                                 "0\r",
                                 "9\r",
                                 "150\r",
                                 "65535\r",
                                 "9999999\r",
                                 "FF\r",
                                 "0A\r",
                                 "y",
                                 "n",
                                 "Y",
                                 "N"};

// Bytes as terminals send them: Alt+digits, escape sequences, UTF-8 characters, broken ones.
constexpr const char* terminalBytes[] = {
    "\x1b"
    "1",
    "\x1b"
    "5",
    "\x1b"
    "9",
    "\x1b[A",
    "\x1b[B",
    "\x1b[5~",
    "\x1b[6~",
    "\x1bOP",
    "\x1b[[E",
    "\x1b[24~",
    "\x1b[1;5D",
    "\x1b[F",
    "\x1b\x1b",
    "\x1b",
    "\xc3\xa9",
    "\xe2\x95\x90",
    "\xcf\x80",
    "\xc3",
    "\x1b[999999999999A",
    "\x1bx",
    "\r\n",
    "\x7f"};

constexpr FileOp faultOps[] = {FileOp::Open,   FileOp::Read,    FileOp::Write,
                               FileOp::Delete, FileOp::DirRead, FileOp::SetAttr,
                               FileOp::Length, FileOp::Seek,    FileOp::Flush};
constexpr FileError faultKinds[] = {FileError::NotFound,     FileError::DiskFull,
                                    FileError::TooManyFiles, FileError::PermissionDenied,
                                    FileError::NotReady,     FileError::AccessError,
                                    FileError::PathNotFound};

Action keyAction(Key key) {
    Action action;
    action.key = key;
    return action;
}

// The fixture every session starts from; the seed picks the settings file and command line.
void buildFixture(ProgramRun& run, std::uint64_t seed) {
    std::string data;
    for (int i = 0; i < 300; ++i)
        data += static_cast<char>((i * 37 + 11) & 0xFF);
    run.host.writeFile('C', "DATA.BIN", data);
    run.host.writeFile('C', "EMPTY.BIN", "");
    run.host.writeFile('C', "BIG.BIN", std::string(70'000, '\xA5'));
    run.host.writeFile('C', "SUB/INNER.BIN", "inner bytes\r\n\x1a");
    run.host.writeFile('C', "long name.data", "long");
    const fs::path readOnly = run.host.writeFile('C', "RO.BIN", "read-only bytes");
    fs::permissions(readOnly, fs::perms(0444));
    constexpr const char* settings[] = {nullptr, "MONO", "  79  15   4", "", "garbage"};
    if (const char* line = settings[seed % std::size(settings)])
        std::ofstream(run.host.currentDirectory() / "dirmainc.clr") << line;
    constexpr const char* tails[] = {"", "", "DATA.BIN", "RO.BIN", "NOSUCH.BIN"};
    run.host.setCommandTail(tails[(seed / 5) % std::size(tails)]);
    if ((seed / 25) % 3 == 0) run.host.equipment.mode = 7;
}

// Every entry of the drives and the current directory: its mode, size, change time and identity.
using Tree = std::map<std::string, std::tuple<unsigned, long long, long long, unsigned long>>;

Tree treeOf(ProgramRun& run) {
    Tree tree;
    for (const fs::path& top : {run.host.driveRoot('C'), run.host.currentDirectory()}) {
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            struct stat st {};
            if (::lstat(entry.path().c_str(), &st) != 0) continue;
            tree[entry.path().string()] = {st.st_mode, static_cast<long long>(st.st_size),
                                           st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec,
                                           static_cast<unsigned long>(st.st_ino)};
        }
    }
    return tree;
}

bool sameWindow(const SavedWindow& a, const SavedWindow& b) {
    return a.top == b.top && a.left == b.left && a.height == b.height && a.width == b.width &&
           a.chars == b.chars && a.attrs == b.attrs;
}

// What the program looked like at one key wait.
struct Observation {
    VideoMemory cells{};
    int depth = 0;
    std::vector<SavedWindow> windows;  // newest first
    bool viewing = false;
    bool attributeCleared = false;  // a read-only file's attribute is cleared for loading it
    // Edit mode, a new file (which opens in edit mode), or a window over the viewed file (the
    // backup question and its disk messages, an extraction): the keys around such a wait may
    // write, create and delete files.
    bool mayWrite = false;
    int keysTaken = 0;
};

// The invariants, checked at every key wait. New screens add their checks here.
class Checker {
  public:
    Checker(ProgramRun& run, std::ostream* screens)
        : run_(run), initial_(treeOf(run)), screens_(screens) {}

    void atKeyWait() {
        Observation now = observe();
        if (screens_ != nullptr)
            *screens_ << "--- key wait " << ++waits_ << ", window depth " << now.depth << "\n"
                      << scripted::screenDump(now.cells);
        checkStack(now);
        if (previous_) checkClosedWindows(*previous_, now);
        checkFiles(now);
        Coverage& c = coverage();
        if (previous_ && now.depth > previous_->depth)
            c.windowsOpened += now.depth - previous_->depth;
        if (now.viewing && !(previous_ && previous_->viewing)) ++c.viewings;
        c.deepestStack = std::max(c.deepestStack, now.depth);
        for (const SavedWindow& w : now.windows)
            c.windowShapes.emplace(w.top, w.left, w.height, w.width);
        previous_ = std::move(now);
    }

    // After the program ended by itself: the quit path leaves a cleared screen, and every
    // attribute cleared for a viewing has been given back.
    void atEnd(int exitCode) {
        if (exitCode == 0) {
            for (const Cell& cell : run_.cells()) {
                if (!(cell == Cell{' ', 0x07})) fail("[end] the screen is not cleared at the end");
            }
        }
        const Tree tree = treeOf(run_);
        if (!(previous_ && previous_->mayWrite) && tree != files_)
            fail("[files] the files differ after the program ended");
        for (const auto& [path, entry] : tree) {
            const auto found = initial_.find(path);
            if (found != initial_.end() && std::get<0>(entry) != std::get<0>(found->second))
                fail("[files] the mode of " + path + " was not given back");
        }
    }

    const std::optional<std::string>& failure() const { return failure_; }

    void fail(std::string message) {
        if (!failure_) failure_ = std::move(message);
        throw InvariantBroken{};
    }

  private:
    Observation observe() {
        Observation o;
        Context& ctx = run_.ctx();
        o.cells = ctx.screen.cells();
        const WindowStack& stack = ctx.screen.windows();
        o.depth = stack.windowDepth;
        for (int i = 0; i < std::min(o.depth, WindowStack::capacity); ++i)
            o.windows.push_back(stack.entries[static_cast<std::size_t>(i)]);
        o.viewing = ctx.viewing.viewedFile.has_value();
        o.attributeCleared = ctx.viewing.attributeCleared;
        o.mayWrite = ctx.edit.editOn || (o.viewing && o.depth > 0);
        o.keysTaken = run_.host.keyboard.keysTaken();
        return o;
    }

    void checkStack(const Observation& now) {
        if (now.depth < 0 || now.depth > WindowStack::capacity)
            fail("[windows] window depth " + std::to_string(now.depth));
        for (const SavedWindow& w : now.windows) {
            const bool inside = w.top >= 1 && w.left >= 1 && w.height >= 2 && w.width >= 2 &&
                                w.top + w.height - 1 <= screenRows &&
                                w.left + w.width - 1 <= screenColumns;
            const auto cells = static_cast<std::size_t>(w.height * w.width);
            if (!inside || w.chars.size() != cells || w.attrs.size() != cells)
                fail("[windows] a saved window lies off the screen or has the wrong size");
        }
    }

    // When the only change one key made is that the newest windows closed, the cells they
    // covered are exactly what each had saved. (After more keys, one of them may have typed into
    // the uncovered place.)
    void checkClosedWindows(const Observation& before, const Observation& now) {
        const int closed = before.depth - now.depth;
        if (closed <= 0 || before.depth > WindowStack::capacity) return;
        if (now.keysTaken - before.keysTaken != 1) return;
        for (int i = 0; i < now.depth; ++i) {
            if (!sameWindow(now.windows[static_cast<std::size_t>(i)],
                            before.windows[static_cast<std::size_t>(i + closed)]))
                return;  // a new window took a place: not a plain close
        }
        std::array<bool, screenRows * screenColumns> covered{};
        VideoMemory restored = before.cells;
        for (int i = 0; i < closed; ++i) {
            const SavedWindow& w = before.windows[static_cast<std::size_t>(i)];
            for (int r = 0; r < w.height; ++r) {
                for (int c = 0; c < w.width; ++c) {
                    const auto cell =
                        static_cast<std::size_t>((w.top - 1 + r) * screenColumns + w.left - 1 + c);
                    const auto at = static_cast<std::size_t>(r * w.width + c);
                    covered[cell] = true;
                    restored[cell] = {static_cast<std::uint8_t>(w.chars[at]),
                                      static_cast<std::uint8_t>(w.attrs[at])};
                }
            }
        }
        for (std::size_t i = 0; i < covered.size(); ++i) {
            if (!covered[i] && !(before.cells[i] == now.cells[i])) return;  // more was drawn
        }
        // What a window still open shows is its owner's to draw again, a field emptied say.
        for (const SavedWindow& w : now.windows) {
            for (int r = 0; r < w.height; ++r) {
                for (int c = 0; c < w.width; ++c)
                    covered[static_cast<std::size_t>((w.top - 1 + r) * screenColumns + w.left - 1 +
                                                     c)] = false;
            }
        }
        for (std::size_t i = 0; i < covered.size(); ++i) {
            if (covered[i] && !(restored[i] == now.cells[i]))
                fail("[windows] a closed window did not restore what it covered (row " +
                     std::to_string(i / screenColumns + 1) + ", column " +
                     std::to_string(i % screenColumns + 1) + ")");
        }
    }

    // Files are created, deleted or changed only by a key that led into or out of a wait where
    // the program may write (edit mode, the backup before it, a new file, an extraction); a mode
    // changes only in its write bit, while a read-only file's attribute is cleared for viewing.
    void checkFiles(const Observation& now) {
        Tree tree = treeOf(run_);
        const bool mayWrite = now.mayWrite || (previous_ && previous_->mayWrite);
        if (!mayWrite) {
            if (tree.size() != files_.size()) fail("[files] a file was created or deleted");
            for (const auto& [path, entry] : tree) {
                const auto found = files_.find(path);
                if (found == files_.end()) fail("[files] a file was created: " + path);
                auto [mode, size, changed, inode] = entry;
                auto [mode0, size0, changed0, inode0] = found->second;
                if (size != size0 || changed != changed0 || inode != inode0)
                    fail("[files] a file changed: " + path);
            }
        }
        for (const auto& [path, entry] : tree) {
            const auto found = initial_.find(path);
            if (found == initial_.end()) continue;
            const unsigned mode = std::get<0>(entry);
            const unsigned mode0 = std::get<0>(found->second);
            const bool onlyWriteBit = (mode | S_IWUSR) == (mode0 | S_IWUSR);
            if (mode != mode0 && !(now.attributeCleared && onlyWriteBit))
                fail("[files] the mode of " + path + " changed");
        }
        files_ = std::move(tree);
    }

    ProgramRun& run_;
    const Tree initial_;
    Tree files_ = initial_;  // as at the last key wait
    std::optional<Observation> previous_;
    std::optional<std::string> failure_;
    std::ostream* screens_;
    int waits_ = 0;
};

std::string keyText(Key key) {
    std::ostringstream out;
    if (key.isExtended()) {
        out << "Key::extended(" << int{key.code()} << ")";
    } else if (key.code() >= 32 && key.code() < 127 && key.code() != '\'' && key.code() != '\\') {
        out << "Key::character('" << static_cast<char>(key.code()) << "')";
    } else {
        out << "Key::character(" << int{key.code()} << ")";
    }
    return out.str();
}

std::string cLiteral(std::string_view bytes) {
    std::ostringstream out;
    out << '"';
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b < 127 && c != '"' && c != '\\') {
            out << c;
        } else {
            out << "\\x"
                << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15] << "\"\"";
        }
    }
    out << '"';
    return out.str();
}

}  // namespace

Coverage& coverage() {
    static Coverage total;
    return total;
}

std::string describe(const Action& action) {
    std::string text;
    switch (action.kind) {
        case Action::Kind::Key:
            text = keyText(action.key);
            break;
        case Action::Kind::Bytes:
            text = "bytes(" + cLiteral(action.bytes) + ")";
            break;
        case Action::Kind::Idle:
            text = "idle(" + std::to_string(action.polls) + ")";
            break;
        case Action::Kind::Fault:
            text = "fault(FileOp " + std::to_string(static_cast<int>(action.op)) + ", error " +
                   std::to_string(static_cast<int>(action.error)) +
                   (action.untilCleared ? ", until cleared)" : ", once)");
            break;
        case Action::Kind::ClearFaults:
            text = "clearFaults()";
            break;
    }
    return action.checked ? text : text + " [burst]";
}

std::string describe(const std::vector<Action>& actions) {
    std::string text;
    for (const Action& action : actions)
        text += "  " + describe(action) + "\n";
    return text;
}

Session generate(std::uint64_t seed, int length) {
    std::mt19937_64 random(seed);
    const auto below = [&](std::size_t n) {
        return static_cast<std::size_t>(random() % static_cast<std::uint64_t>(n));
    };
    Session session{seed, {}};
    auto& actions = session.actions;
    int burstLeft = 0;
    while (static_cast<int>(actions.size()) < length) {
        const std::size_t roll = below(100);
        Action action;
        if (roll < 30) {
            action = keyAction(Key::character(static_cast<std::uint8_t>(32 + below(95))));
        } else if (roll < 40) {
            constexpr std::uint8_t common[] = {keycode::Enter, keycode::Esc, keycode::Backspace,
                                               keycode::Tab};
            action =
                keyAction(Key::character(below(2) == 0 ? common[below(std::size(common))]
                                                       : static_cast<std::uint8_t>(1 + below(31))));
        } else if (roll < 42) {
            action = keyAction(Key::character(static_cast<std::uint8_t>(127 + below(129))));
        } else if (roll < 65) {
            action = keyAction(Key::extended(namedScans[below(std::size(namedScans))]));
        } else if (roll < 67) {
            action = keyAction(Key::extended(static_cast<std::uint8_t>(below(256))));
        } else if (roll < 74) {
            action.kind = Action::Kind::Bytes;
            action.bytes = terminalBytes[below(std::size(terminalBytes))];
        } else if (roll < 82) {
            // A word is typed as its keys, one wait each.
            for (const char c : std::string_view(words[below(std::size(words))]))
                actions.push_back(keyAction(Key::character(static_cast<std::uint8_t>(c))));
            continue;
        } else if (roll < 88) {
            // Loading one of the fixture's files, as the main menu takes it.
            constexpr const char* names[] = {"DATA.BIN",  "RO.BIN",         "BIG.BIN",
                                             "EMPTY.BIN", "SUB\\INNER.BIN", "LONGNA~1.DAT"};
            actions.push_back(keyAction(Key::extended(scan::F1)));
            for (const char c : std::string_view(names[below(std::size(names))]))
                actions.push_back(keyAction(Key::character(static_cast<std::uint8_t>(c))));
            actions.push_back(keyAction(Key::character(keycode::Enter)));
            if (below(2) == 0) actions.push_back(keyAction(Key::character('y')));
            actions.push_back(keyAction(Key::character(keycode::Enter)));
            continue;
        } else if (roll < 92) {
            action.kind = Action::Kind::Idle;
            action.polls = static_cast<int>(1 + below(3));
        } else if (roll < 96) {
            action.kind = Action::Kind::Fault;
            action.op = faultOps[below(std::size(faultOps))];
            action.error = faultKinds[below(std::size(faultKinds))];
            action.untilCleared = below(4) == 0;
            // An attribute change that finds no file means the file has gone, and giving its
            // attribute back rightly ends there; the fixture's files never go.
            if (action.op == FileOp::SetAttr &&
                (action.error == FileError::NotFound || action.error == FileError::PathNotFound))
                action.error = FileError::NotReady;
        } else if (roll < 97) {
            action.kind = Action::Kind::ClearFaults;
        } else {
            burstLeft = static_cast<int>(2 + below(7));
            continue;
        }
        if (burstLeft > 0) {
            action.checked = false;
            --burstLeft;
        }
        actions.push_back(std::move(action));
    }
    return session;
}

std::optional<std::string> run(std::uint64_t seed, const std::vector<Action>& actions,
                               std::ostream* screens) {
    ProgramRun run;
    buildFixture(run, seed);
    Checker checker(run, screens);
    auto& keys = run.host.keyboard;
    Coverage& c = coverage();
    ++c.sequences;
    keys.checkpoint([&] { checker.atKeyWait(); });
    for (const Action& action : actions) {
        switch (action.kind) {
            case Action::Kind::Key:
                keys.press(action.key);
                ++c.keys;
                break;
            case Action::Kind::Bytes: {
                KeyDecoder decoder;
                decoder.feed(action.bytes);
                decoder.elapse(KeyDecoder::escTimeoutMs);
                while (decoder.hasKey()) {
                    keys.press(decoder.take());
                    ++c.keys;
                }
                break;
            }
            case Action::Kind::Idle:
                keys.idle(action.polls);
                break;
            case Action::Kind::Fault:
                keys.checkpoint([&run, action, &c] {
                    run.host.files().faults().fail(action.op, action.error,
                                                   action.untilCleared
                                                       ? FaultInjector::Repeat::UntilCleared
                                                       : FaultInjector::Repeat::Once);
                    ++c.faults;
                });
                break;
            case Action::Kind::ClearFaults:
                keys.checkpoint([&run] { run.host.files().faults().clear(); });
                break;
        }
        if (action.checked) keys.checkpoint([&] { checker.atKeyWait(); });
    }
    struct CountTaken {
        ProgramRun& run;
        ~CountTaken() { coverage().keysTaken += run.host.keyboard.keysTaken(); }
    } countTaken{run};
    try {
        if (const std::optional<int> code = run.run()) {
            run.host.files().faults().clear();
            checker.atEnd(*code);
        }
    } catch (const InvariantBroken&) {
    } catch (const std::exception& error) {
        return "[crash] exception: " + std::string(error.what());
    } catch (...) {
        return std::string("[crash] an unknown exception");
    }
    return checker.failure();
}

std::vector<Action> shrink(std::uint64_t seed, std::vector<Action> actions,
                           const std::string& failure) {
    const std::string kind = failure.substr(0, failure.find(']') + 1);
    const auto stillFails = [&](const std::vector<Action>& candidate) {
        const std::optional<std::string> result = run(seed, candidate);
        return result && result->starts_with(kind);
    };
    // Removes ever smaller chunks while the failure stays.
    for (std::size_t chunk = std::max<std::size_t>(actions.size() / 2, 1); chunk >= 1;) {
        bool removed = false;
        for (std::size_t start = 0; start < actions.size();) {
            std::vector<Action> candidate = actions;
            const auto from = candidate.begin() + static_cast<std::ptrdiff_t>(start);
            candidate.erase(
                from, from + static_cast<std::ptrdiff_t>(std::min(chunk, actions.size() - start)));
            if (stillFails(candidate)) {
                actions = std::move(candidate);
                removed = true;
            } else {
                start += chunk;
            }
        }
        if (!removed) {
            if (chunk == 1) break;
            chunk /= 2;
        }
    }
    return actions;
}

}  // namespace zephyra::keyfuzz
