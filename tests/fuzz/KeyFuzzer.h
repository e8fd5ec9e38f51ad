#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Key.h"
#include "platform/host/FaultInjector.h"

namespace zephyra::keyfuzz {

// One step of a fuzzed session: a key, bytes as a terminal sends them (decoded by the real key
// decoder), idle polls, or a disk fault armed or cleared in the file layer.
struct Action {
    enum class Kind { Key, Bytes, Idle, Fault, ClearFaults };
    Kind kind = Kind::Key;
    Key key;
    std::string bytes;  // Bytes: the terminal's bytes
    int polls = 1;      // Idle
    FileOp op = FileOp::Read;
    FileError error = FileError::NotReady;
    bool untilCleared = false;
    // Whether the invariants are checked at the key wait that follows; a burst leaves them out
    // between its keys, as keys typed ahead reach the program without a wait between them.
    bool checked = true;
};

std::string describe(const Action& action);  // as C++ that builds it, for a regression test
std::string describe(const std::vector<Action>& actions);

// The session for a seed: the fixture's shape and the actions, the same every time.
struct Session {
    std::uint64_t seed = 0;
    std::vector<Action> actions;
};
Session generate(std::uint64_t seed, int length);

// Runs the whole program on the scripted platform from start-up with the session's actions,
// checking every invariant at every checked key wait. The first broken invariant, if any. With
// screens, the screen at every checked key wait is written there.
std::optional<std::string> run(std::uint64_t seed, const std::vector<Action>& actions,
                               std::ostream* screens = nullptr);

// The shortest action list found that still breaks an invariant of the same kind.
std::vector<Action> shrink(std::uint64_t seed, std::vector<Action> actions,
                           const std::string& failure);

// What a run covered, summed over runs.
struct Coverage {
    long long sequences = 0, keys = 0, keysTaken = 0, faults = 0, viewings = 0, windowsOpened = 0;
    int deepestStack = 0;
    std::set<std::tuple<int, int, int, int>> windowShapes;  // top, left, height, width
};
Coverage& coverage();

}  // namespace zephyra::keyfuzz
