#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/disk/HostFileSystem.h"
#include "platform/disk/JournalStore.h"

namespace zephyra {

// A viewing as a journal lists it.
struct ViewingSummary {
    journal::ViewingRecord record;
    std::int64_t ended = 0;      // when its last change was made
    std::uint64_t changed = 0;   // bytes it changed of those the file had when it began
    std::uint64_t appended = 0;  // bytes it added at the end
    std::uint64_t cut = 0;       // bytes it cut off the end (a revert)
};

// What the journal of a host file holds, for the command line.
struct FileJournal {
    FileError fileError = FileError::None;  // the file itself could not be opened
    std::optional<JournalFault> fault;      // the journal could not be read
    std::filesystem::path journal;          // where it is (or would be)
    bool ofEarlierFile = false;  // it belongs to a file gone, that had this one's device and inode
    std::vector<ViewingSummary> viewings;  // the viewings that changed the file, oldest first
};

FileJournal readFileJournal(const std::filesystem::path& directory,
                            const std::filesystem::path& file);

// A revert of a file from its journal: the last viewing that changed it, or every one from a
// number on, newest first. Every byte is checked before any is written: a byte is given back
// where the file still holds what the viewing wrote there, and left as it is where it holds what
// the viewing found there already; anything else refuses the whole revert (force writes it
// back all the same). The revert is then journalled as a viewing of its own, before the file is
// written.
class JournalRevert {
  public:
    struct Request {
        std::filesystem::path file;
        std::optional<std::uint32_t> from;  // none: the last viewing
        bool force = false;
    };

    // Why a revert cannot be made.
    struct Refusal {
        enum class Kind {
            BadFile,         // the file cannot be opened, or is no regular file
            Journal,         // the journal cannot be used: fault
            NothingKept,     // no viewing that changed the file is journalled
            NoSuchViewing,   // from names no viewing kept
            ByteChanged,     // offset holds found, where viewing wrote expected
            EndMoved,        // the file is length bytes long, where viewing left it endLeft
            PastEnd,         // the file ends before offset, which viewing changed
            WriteProtected,  // the file cannot be written
            WriteFailed,     // writing it failed at offset: error (the file is partly given back)
        };
        Kind kind = Kind::BadFile;
        FileError error = FileError::None;
        std::optional<JournalFault> fault = std::nullopt;
        std::uint32_t viewing = 0;
        std::uint64_t offset = 0, length = 0, endLeft = 0;
        std::uint8_t expected = 0, found = 0;
        std::uint32_t firstKept = 0, lastKept = 0;  // NoSuchViewing: the viewings there are
    };

    struct Done {
        std::uint32_t first = 0, last = 0;  // the viewings given back
        std::uint64_t written = 0;          // bytes written back in place or at the end
        std::uint64_t cut = 0;              // appended bytes cut off
        bool attributeCleared = false;      // for the revert, and given back
        std::uint32_t serial = 0;           // the revert's own viewing in the journal, 0: none
        std::optional<JournalFault> notJournalled;  // why the revert itself is not journalled
    };

    // Opens the file and its journal (locked) and checks every byte; nothing is written.
    std::optional<Refusal> check(const std::filesystem::path& directory, const Request& request);
    // Journals the revert (unless journalled is false) and writes it, clearing a read-only
    // attribute for it as a viewing does. After a check that found nothing to refuse.
    std::optional<Refusal> apply(const JournalLimits& limits, bool journalled,
                                 const std::function<std::int64_t()>& now, Done& done);

  private:
    // One change to the file, as it is journalled; a cut cuts the file back to cutTo bytes.
    struct Step {
        ByteChange change;
        std::optional<std::uint64_t> cutTo;
    };
    std::optional<Refusal> plan(const std::vector<const journal::Viewing*>& viewings, bool force);
    std::optional<Refusal> takeSteps();
    // The byte at offset as the changes planned so far leave it, and as the file has it.
    std::optional<std::uint8_t> byteAt(std::uint64_t offset);
    std::optional<std::uint8_t> fileByte(std::uint64_t offset);

    HostFileSystem files_{DriveMap{}};
    FileHandle file_ = 0;
    std::filesystem::path path_;
    journal::FileRecord identity_;
    std::uint64_t length_ = 0;  // the file's length before the revert
    JournalFile journal_;
    std::uint32_t first_ = 0, last_ = 0;
    std::vector<Step> steps_;
    // The file as the changes given back so far leave it: its length and the bytes they wrote;
    // and the bytes read from the file.
    std::uint64_t plannedLength_ = 0;
    std::map<std::uint64_t, std::uint8_t> plannedBytes_;
    std::map<std::uint64_t, std::uint8_t> readBytes_;
};

}  // namespace zephyra
