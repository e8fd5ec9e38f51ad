#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace zephyra {

// One byte written to a file: where, what the file held there before (nothing: the byte was
// appended at its end) and what it holds after (nothing: the byte was cut off its end).
struct ByteChange {
    std::uint64_t offset = 0;
    std::optional<std::uint8_t> before;
    std::optional<std::uint8_t> after;
    friend bool operator==(const ByteChange&, const ByteChange&) = default;
};

// What became of a change given to the journal.
struct JournalResult {
    enum class Status {
        Recorded,
        Off,     // the journal keeps nothing: turned off for the run, or since it failed
        Failed,  // it cannot be written: the first change it lost, and it is off from now on
    };
    Status status = Status::Off;
    std::string reason;  // Failed: why, in a few upper-case words for the notice
};

// Keeps every byte the program writes to a file, before it is written, so that the file can be
// given back later, viewing by viewing: the change journal.
class ChangeJournal {
  public:
    virtual ~ChangeJournal() = default;
    // A viewing begins: the changes from now on belong to it, and it started now.
    virtual void beginViewing() = 0;
    // Before change is written to file, the viewed file, which the program names dosName. A
    // viewing's first change opens the journal of its file.
    virtual JournalResult record(FileHandle file, std::string_view dosName,
                                 const ByteChange& change) = 0;
    // Puts what was recorded on the disk: the viewed file is flushed next.
    virtual void flush() = 0;
    // The viewing has ended: its journal is let go.
    virtual void endViewing() = 0;
};

// A run without the journal.
class NoJournal final : public ChangeJournal {
  public:
    void beginViewing() override {}
    JournalResult record(FileHandle, std::string_view, const ByteChange&) override { return {}; }
    void flush() override {}
    void endViewing() override {}
};

inline ChangeJournal& noJournal() {
    static NoJournal none;
    return none;
}

}  // namespace zephyra
