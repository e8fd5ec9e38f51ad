#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "context/Context.h"
#include "platform/scripted/ScriptedPlatform.h"

namespace zephyra {

// gtest prints keys and cells readably.
inline void PrintTo(const Cell& cell, std::ostream* out) {
    *out << "{ch " << int{cell.ch} << ", attr 0x" << std::hex << int{cell.attr} << std::dec << "}";
}

namespace testing_support {

// One scripted run of the program: a fresh host, a fresh context, the key script in host.keyboard.
class ProgramRun {
  public:
    scripted::ScriptedPlatform host;

    Context& ctx() {
        if (!context_) context_ = std::make_unique<Context>(host.platform());
        return *context_;
    }
    // Runs from start-up until the program ends (its exit code) or the script runs out (nothing).
    std::optional<int> run();
    // Runs the same way and fails the test when the program ended before the script's last step,
    // whose checks would otherwise be skipped unseen.
    void runWholeScript();
    // Runs one piece of the program the same way.
    template <class F>
    bool runPart(F&& part) {
        try {
            part(ctx());
            return true;
        } catch (const scripted::ScriptEnded&) {
            return false;
        }
    }

    const VideoMemory& cells() { return ctx().screen.cells(); }
    std::string text(int row, int column, int length) {
        return scripted::screenText(cells(), row, column, length);
    }
    std::string row(int r) { return scripted::screenRow(cells(), r); }
    std::uint8_t attr(int row, int column) { return scripted::attrAt(cells(), row, column); }
    std::string dump() { return scripted::screenDump(cells()); }

  private:
    std::unique_ptr<Context> context_;
};

}  // namespace testing_support
}  // namespace zephyra
