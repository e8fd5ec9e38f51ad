#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/ChangeJournal.h"
#include "platform/disk/HostFileSystem.h"
#include "platform/disk/JournalStore.h"

namespace zephyra {

// Seconds since 1970 (UTC), as the journal stamps its viewings and changes.
std::int64_t secondsNow();

// The change journal on the host: for each file the program writes, one journal in the journal
// directory. A viewing's first change opens the file's journal, locks it, makes room for the
// viewing and writes the viewing's record with the change; every later change is one write, with
// nothing flushed until the viewed file is.
class HostChangeJournal final : public ChangeJournal {
  public:
    HostChangeJournal(HostFileSystem& files, std::filesystem::path directory, JournalLimits limits,
                      std::function<std::int64_t()> now = secondsNow);

    void beginViewing() override;
    JournalResult record(FileHandle file, std::string_view dosName,
                         const ByteChange& change) override;
    void flush() override;
    void endViewing() override;

  private:
    enum class State { Waiting, Writing, Off };
    std::optional<JournalFault> open(FileHandle file, std::string_view dosName);

    HostFileSystem& files_;
    std::filesystem::path directory_;
    JournalLimits limits_;
    std::function<std::int64_t()> now_;
    State state_ = State::Waiting;
    std::int64_t started_ = 0;
    JournalFile journal_;
    journal::ViewingRecord viewing_;
};

}  // namespace zephyra
