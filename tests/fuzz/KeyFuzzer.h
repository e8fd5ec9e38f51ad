#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/Observation.h"
#include "platform/FileSystem.h"
#include "platform/Key.h"
#include "platform/scripted/FaultInjector.h"

namespace zephyra::keyfuzz {

// One step of a fuzzed session: a key, bytes as a terminal sends them (decoded by the real key
// decoder), idle polls, a disk fault armed or cleared in the file layer, a printer fault,
// another program that puts a file under the backup's name at the moment the copy makes an
// operation (op), perhaps followed by a fault of that operation (error, when withFault), the
// extract target's name made a link to the viewed file (now, or just before the program next
// opens it), or a file-size limit.
struct Action {
    enum class Kind {
        Key,
        Bytes,
        Idle,
        Fault,
        ClearFaults,
        PrinterFault,
        TakeBackupName,
        Relink,
        SizeLimit
    };
    enum class Printer { FailSends, FailFinishes, KeepSending, HoldSends };
    Kind kind = Kind::Key;
    Key key;
    std::string bytes;  // Bytes: the terminal's bytes
    // Bytes: how many of them came while the terminal was too small (a resize), so that their
    // keys were dropped as the size notice drops them.
    std::size_t dropped = 0;
    int polls = 1;  // Idle
    FileOp op = FileOp::Read;
    FileError error = FileError::NotReady;
    bool untilCleared = false;
    bool withFault = false;                // TakeBackupName
    Printer printer = Printer::FailSends;  // PrinterFault
    int after = 0, times = 1;
    bool symbolic = false, beforeOpen = false;  // Relink: ln -sf or ln -f; when
    long long limit = 0;                        // SizeLimit: in bytes
};

std::string describe(const Action& action);  // as C++ that builds it, for a regression test
std::string describe(const std::vector<Action>& actions);

// A session for a seed: the actions the key policy chose, the same every time, and the first
// broken invariant, if any.
struct Session {
    std::uint64_t seed = 0;
    std::vector<Action> actions;
    std::optional<std::string> failure;
    std::string lastScreens;  // of a failing session: its last few key waits
};

// Runs the whole program on the scripted platform from start-up, choosing each action at the key
// wait it is typed at from what the screen shows (mostly keys that screen takes, some noise),
// until length actions; the invariants are checked at every key wait.
Session explore(std::uint64_t seed, int length, std::ostream* screens = nullptr);

// Runs the program again with the actions given, checking every invariant at every key wait.
// The first broken invariant, if any. With screens, the screen at every key wait is written
// there.
std::optional<std::string> replay(std::uint64_t seed, const std::vector<Action>& actions,
                                  std::ostream* screens = nullptr);

// The shortest action list found that still breaks an invariant of the same kind.
std::vector<Action> shrink(std::uint64_t seed, std::vector<Action> actions,
                           const std::string& failure);

// What the runs covered, summed over them.
struct Coverage {
    long long sequences = 0, keys = 0, keysTaken = 0, faults = 0, viewings = 0, windowsOpened = 0;
    int deepestStack = 0;
    std::set<std::tuple<int, int, int, int>> windowShapes;  // top, left, height, width
    std::array<long long, reachCount> sessionsReaching{};
};
Coverage& coverage();

}  // namespace zephyra::keyfuzz
