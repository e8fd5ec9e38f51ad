#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/ChangeJournal.h"

namespace zephyra::journal {

// A journal file: a fixed head (the magic and the version), then records, each framed by its
// length before it and a CRC-32 after it, so that a record cut short or damaged is known for what
// it is. The first record names the file; each viewing's record comes before its changes. What
// follows the last whole, sound record is a torn tail, and is ignored. Laid out byte for byte in
// doc/journal.md.

inline constexpr char magic[8] = {'Z', 'E', 'P', 'H', 'Y', 'R', 'A', 'J'};
inline constexpr std::uint16_t version = 1;
inline constexpr std::size_t headSize = 12;

// The file a journal is of: its identity on the host, and its birth time when the host keeps one
// (all zero when not), so that a later file under a reused inode number is not taken for it.
struct FileRecord {
    std::uint64_t device = 0, inode = 0;
    std::int64_t bornSeconds = 0;
    std::uint32_t bornNanoseconds = 0;
    friend bool operator==(const FileRecord&, const FileRecord&) = default;
};

enum class ViewingKind : std::uint8_t { Edit = 0, Revert = 1 };

struct ViewingRecord {
    std::uint32_t serial = 0;  // the viewing's number, from 1, never used twice in a journal
    ViewingKind kind = ViewingKind::Edit;
    std::int64_t started = 0;  // seconds since 1970 (UTC)
    std::uint64_t lengthAtStart = 0;
    // A revert: the first and the last viewing it gave back.
    std::uint32_t revertedFirst = 0, revertedLast = 0;
    std::string hostPath;  // the file's host path in that viewing
    std::string dosName;   // and its DOS name, empty for a revert
    friend bool operator==(const ViewingRecord&, const ViewingRecord&) = default;
};

struct ChangeRecord {
    std::uint32_t serial = 0;  // the viewing it belongs to
    std::int64_t time = 0;     // seconds since 1970 (UTC)
    ByteChange change;
    friend bool operator==(const ChangeRecord&, const ChangeRecord&) = default;
};

struct Viewing {
    ViewingRecord record;
    std::vector<ChangeRecord> changes;
    std::size_t begin = 0, end = 0;  // where its records lie in the journal
};

struct Contents {
    enum class Head {
        Sound,
        Empty,         // no byte at all: a journal just made
        Damaged,       // no journal head, or no sound record naming the file after it
        OtherVersion,  // a version this program does not read
    };
    Head head = Head::Empty;
    std::uint16_t version = 0;  // as the head says, when it has one
    FileRecord file;
    std::vector<Viewing> viewings;
    std::size_t soundLength = 0;  // up to the end of the last sound record
    bool tornTail = false;        // anything after it
};

// The head and the record naming the file: how a journal begins.
std::string encodeStart(const FileRecord& file);
std::string encode(const ViewingRecord& viewing);
std::string encode(const ChangeRecord& change);

// Every record read up to the first one that is cut short, fails its checksum or does not fit
// where it stands; that one and everything after it are the torn tail.
Contents parse(std::span<const std::uint8_t> bytes);

std::uint32_t crc32(std::span<const std::uint8_t> bytes);

}  // namespace zephyra::journal
