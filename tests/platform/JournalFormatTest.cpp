// The journal file's records: written and read back as they were, and a journal cut short or
// damaged anywhere reads as the sound records before the fault and nothing else.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/disk/JournalFormat.h"

namespace zephyra::journal {
namespace {

// Each record as the journal would hold it, with where it ends.
struct Written {
    std::string bytes;
    std::vector<std::size_t> recordEnds;
    std::vector<ViewingRecord> viewings;
    std::vector<ChangeRecord> changes;

    void add(const std::string& record) {
        bytes += record;
        recordEnds.push_back(bytes.size());
    }
};

const FileRecord file{2049, 1234567, 1700000000, 123456789};

Written sample() {
    Written w;
    w.add(encodeStart(file));
    const ViewingRecord viewings[] = {
        {1, ViewingKind::Edit, 1700000100, 300, 0, 0, "/home/user/data.bin", "C:\\DATA.BIN"},
        {2, ViewingKind::Edit, 1700000200, 301, 0, 0, "/home/user/link.bin", "D:\\LINK.BIN"},
        {5, ViewingKind::Revert, 1700000300, 302, 1, 2, "/home/user/data.bin", ""},
    };
    const ByteChange changes[][3] = {
        {{0, 'a', 'Z'}, {300, std::nullopt, 0xFF}, {7, 0, 0}},
        {{301, std::nullopt, '!'}, {12, 'q', 0x80}, {0, 'Z', 'a'}},
        {{301, '!', std::nullopt}, {300, 0xFF, std::nullopt}, {9'999'998, 'x', 'y'}},
    };
    for (std::size_t v = 0; v < std::size(viewings); ++v) {
        w.add(encode(viewings[v]));
        w.viewings.push_back(viewings[v]);
        for (const ByteChange& change : changes[v]) {
            const ChangeRecord record{viewings[v].serial,
                                      viewings[v].started + static_cast<std::int64_t>(v), change};
            w.add(encode(record));
            w.changes.push_back(record);
        }
    }
    return w;
}

std::span<const std::uint8_t> bytesOf(const std::string& text, std::size_t length) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), length};
}

std::vector<ChangeRecord> changesOf(const Contents& contents) {
    std::vector<ChangeRecord> out;
    for (const Viewing& viewing : contents.viewings)
        out.insert(out.end(), viewing.changes.begin(), viewing.changes.end());
    return out;
}

// What a reader must find in the first `length` bytes: every record that lies wholly in them.
void expectWholeRecordsOf(const Written& w, const Contents& contents, std::size_t records) {
    // The first record is the file's; then a viewing and its three changes, three times.
    const std::size_t viewings = records < 2 ? 0 : (records - 2) / 4 + 1;
    const std::size_t changes = records < 2 ? 0 : records - 1 - viewings;
    EXPECT_EQ(contents.head, records == 0 ? Contents::Head::Damaged : Contents::Head::Sound);
    if (records > 0) {
        EXPECT_EQ(contents.file, file);
    }
    ASSERT_EQ(contents.viewings.size(), viewings);
    for (std::size_t v = 0; v < viewings; ++v)
        EXPECT_EQ(contents.viewings[v].record, w.viewings[v]);
    EXPECT_EQ(changesOf(contents),
              std::vector<ChangeRecord>(w.changes.begin(),
                                        w.changes.begin() + static_cast<std::ptrdiff_t>(changes)));
    EXPECT_EQ(contents.soundLength, records == 0 ? 0 : w.recordEnds[records - 1]);
}

TEST(JournalFormat, RecordsReadBackAsWritten) {
    const Written w = sample();
    const Contents contents = parse(bytesOf(w.bytes, w.bytes.size()));
    expectWholeRecordsOf(w, contents, w.recordEnds.size());
    EXPECT_FALSE(contents.tornTail);
    EXPECT_EQ(contents.viewings.front().begin, w.recordEnds[0]);
    EXPECT_EQ(contents.viewings.front().end, w.recordEnds[4]);
    EXPECT_EQ(contents.viewings.back().end, w.bytes.size());
    EXPECT_EQ(parse({}).head, Contents::Head::Empty);
}

// A crash in the middle of a write leaves the journal cut at any byte: what is read is the
// records wholly before the cut, and the rest is a torn tail.
TEST(JournalFormat, JournalCutAtAnyByteReadsItsWholeRecords) {
    const Written w = sample();
    std::size_t records = 0;
    for (std::size_t cut = 0; cut < w.bytes.size(); ++cut) {
        while (records < w.recordEnds.size() && w.recordEnds[records] <= cut)
            ++records;
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const Contents contents = parse(bytesOf(w.bytes, cut));
        if (cut == 0) {
            EXPECT_EQ(contents.head, Contents::Head::Empty);
            continue;
        }
        expectWholeRecordsOf(w, contents, records);
        EXPECT_EQ(contents.tornTail, cut != contents.soundLength);
        if (::testing::Test::HasFailure()) return;
    }
}

// A byte damaged anywhere ends the journal at the record that holds it: the records before it are
// read, it and everything after are not.
TEST(JournalFormat, DamagedByteEndsTheJournalAtItsRecord) {
    const Written w = sample();
    std::size_t record = 0;
    for (std::size_t at = 0; at < w.bytes.size(); ++at) {
        while (w.recordEnds[record] <= at)
            ++record;
        for (const int flip : {0x01, 0x80, 0xFF}) {
            SCOPED_TRACE("byte " + std::to_string(at) + " ^ " + std::to_string(flip));
            std::string damaged = w.bytes;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            const Contents contents = parse(bytesOf(damaged, damaged.size()));
            if (at < headSize) {
                EXPECT_NE(contents.head, Contents::Head::Sound);
                EXPECT_TRUE(contents.viewings.empty());
            } else {
                expectWholeRecordsOf(w, contents, record);
            }
            EXPECT_TRUE(contents.tornTail);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST(JournalFormat, AnotherVersionIsNotRead) {
    std::string bytes = sample().bytes;
    bytes[8] = 2;
    const Contents contents = parse(bytesOf(bytes, bytes.size()));
    EXPECT_EQ(contents.head, Contents::Head::OtherVersion);
    EXPECT_EQ(contents.version, 2);
    EXPECT_TRUE(contents.viewings.empty());
}

TEST(JournalFormat, Crc32IsTheCommonOne) {
    const std::string check = "123456789";
    EXPECT_EQ(crc32(bytesOf(check, check.size())), 0xCBF43926u);
}

}  // namespace
}  // namespace zephyra::journal
