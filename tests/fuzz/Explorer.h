#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <string>

#include "fuzz/FileModel.h"
#include "fuzz/KeyFuzzer.h"
#include "fuzz/Observation.h"

namespace zephyra::keyfuzz {

// Chooses the next action at a key wait from what the screen shows: mostly what a user of that
// screen types (names, numbers, answers, the screen's own keys), with noise, bursts of random
// keys, terminal bytes, resizes and disk and printer faults among them. The same seed and the
// same screens give the same choices.
class Explorer {
  public:
    explicit Explorer(std::uint64_t seed) : random_(seed ^ 0x5eedf00dULL) {}

    // burst: set when a burst of random keys begins with this action.
    Action next(const Observation& now, const Content* viewed, bool& burst);

  private:
    std::size_t below(std::size_t n) {
        return static_cast<std::size_t>(random_() % static_cast<std::uint64_t>(n));
    }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
    template <class T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(N)];
    }

    Action noise();
    Action fault();
    Action takeBackupName();
    Action sizeLimit();
    Action policy(const Observation& now, const Content* viewed);
    Action viewerKey();
    Action editKey(const Observation& now);
    Action pathKey(const Observation& now);
    Action browserKey(const Observation& now);
    Action retryKey(int enterPercent);
    // Plans keys for the field of the screen now; the plan is dropped when the screen leaves
    // that field.
    Action planned(const Observation& now, std::deque<Action> keys);
    std::deque<Action> typed(const std::string& text, bool enter = true);
    std::deque<Action> number(long long value, bool hex, bool enter = true);
    std::deque<Action> findString(const Observation& now, const Content* viewed);

    std::mt19937_64 random_;
    std::deque<Action> plan_;
    int planGroup_ = -1;
    int burstLeft_ = 0;
    bool browsing_ = false;
    std::string browserGoal_;  // the entry this visit to the browser makes for
};

}  // namespace zephyra::keyfuzz
