#include "platform/disk/JournalFormat.h"

#include <array>
#include <cstring>
#include <optional>
#include <utility>

namespace zephyra::journal {

namespace {

enum class RecordType : std::uint8_t { File = 1, Viewing = 2, Change = 3 };

// A record's length counts its type and payload; no sound record comes near this.
constexpr std::uint32_t largestRecord = 1 << 16;
constexpr std::size_t framing = 4 + 4;  // the length before, the checksum after
constexpr std::uint8_t hasBefore = 1, hasAfter = 2;

constexpr std::array<std::uint32_t, 256> crcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

// Little-endian fields, appended.
class Writer {
  public:
    template <class T>
    void put(T value) {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out_.push_back(static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i)));
    }
    void put(const std::string& text) { out_ += text; }
    std::string take() { return std::move(out_); }

  private:
    std::string out_;
};

// Little-endian fields read in turn; any read past the end makes the whole read fail.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    template <class T>
    T get() {
        std::uint64_t value = 0;
        if (!take(sizeof(T))) return T{};
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value |= std::uint64_t{bytes_[at_ - sizeof(T) + i]} << (8 * i);
        return static_cast<T>(value);
    }
    std::string text(std::size_t length) {
        if (!take(length)) return {};
        return {reinterpret_cast<const char*>(bytes_.data() + at_ - length), length};
    }
    // Everything was there, and nothing is left over.
    bool wholly() const { return ok_ && at_ == bytes_.size(); }

  private:
    bool take(std::size_t count) {
        if (!ok_ || bytes_.size() - at_ < count) {
            ok_ = false;
            return false;
        }
        at_ += count;
        return true;
    }
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string frame(RecordType type, const std::string& payload) {
    Writer record;
    record.put(static_cast<std::uint32_t>(1 + payload.size()));
    record.put(static_cast<std::uint8_t>(type));
    record.put(payload);
    std::string framed = record.take();
    Writer checksum;
    checksum.put(crc32(bytesOf(framed)));
    return framed + checksum.take();
}

std::optional<FileRecord> fileRecord(Reader& in) {
    FileRecord file;
    file.device = in.get<std::uint64_t>();
    file.inode = in.get<std::uint64_t>();
    file.bornSeconds = in.get<std::int64_t>();
    file.bornNanoseconds = in.get<std::uint32_t>();
    if (!in.wholly()) return std::nullopt;
    return file;
}

std::optional<ViewingRecord> viewingRecord(Reader& in) {
    ViewingRecord viewing;
    viewing.serial = in.get<std::uint32_t>();
    const auto kind = in.get<std::uint8_t>();
    viewing.started = in.get<std::int64_t>();
    viewing.lengthAtStart = in.get<std::uint64_t>();
    viewing.revertedFirst = in.get<std::uint32_t>();
    viewing.revertedLast = in.get<std::uint32_t>();
    viewing.hostPath = in.text(in.get<std::uint16_t>());
    viewing.dosName = in.text(in.get<std::uint8_t>());
    if (!in.wholly() || kind > static_cast<std::uint8_t>(ViewingKind::Revert) ||
        viewing.serial == 0)
        return std::nullopt;
    viewing.kind = static_cast<ViewingKind>(kind);
    return viewing;
}

std::optional<ChangeRecord> changeRecord(Reader& in) {
    ChangeRecord change;
    change.serial = in.get<std::uint32_t>();
    change.time = in.get<std::int64_t>();
    change.change.offset = in.get<std::uint64_t>();
    const auto flags = in.get<std::uint8_t>();
    const auto before = in.get<std::uint8_t>();
    const auto after = in.get<std::uint8_t>();
    if (!in.wholly() || flags == 0 || (flags & ~(hasBefore | hasAfter)) != 0) return std::nullopt;
    if ((flags & hasBefore) != 0) change.change.before = before;
    if ((flags & hasAfter) != 0) change.change.after = after;
    return change;
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes)
        c = crcTable[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string encodeStart(const FileRecord& file) {
    Writer head;
    head.put(std::string(magic, sizeof magic));
    head.put(version);
    head.put(std::uint16_t{0});
    Writer payload;
    payload.put(file.device);
    payload.put(file.inode);
    payload.put(file.bornSeconds);
    payload.put(file.bornNanoseconds);
    return head.take() + frame(RecordType::File, payload.take());
}

std::string encode(const ViewingRecord& viewing) {
    // The longest names a host and DOS give are far inside these lengths; a name beyond them
    // would not be the file's name, so it is left out rather than cut.
    const bool pathFits = viewing.hostPath.size() <= 0xFFFF;
    const bool nameFits = viewing.dosName.size() <= 0xFF;
    Writer payload;
    payload.put(viewing.serial);
    payload.put(static_cast<std::uint8_t>(viewing.kind));
    payload.put(viewing.started);
    payload.put(viewing.lengthAtStart);
    payload.put(viewing.revertedFirst);
    payload.put(viewing.revertedLast);
    payload.put(static_cast<std::uint16_t>(pathFits ? viewing.hostPath.size() : 0));
    if (pathFits) payload.put(viewing.hostPath);
    payload.put(static_cast<std::uint8_t>(nameFits ? viewing.dosName.size() : 0));
    if (nameFits) payload.put(viewing.dosName);
    return frame(RecordType::Viewing, payload.take());
}

std::string encode(const ChangeRecord& change) {
    const ByteChange& c = change.change;
    Writer payload;
    payload.put(change.serial);
    payload.put(change.time);
    payload.put(c.offset);
    payload.put(static_cast<std::uint8_t>((c.before ? hasBefore : 0) | (c.after ? hasAfter : 0)));
    payload.put(c.before.value_or(0));
    payload.put(c.after.value_or(0));
    return frame(RecordType::Change, payload.take());
}

Contents parse(std::span<const std::uint8_t> bytes) {
    Contents contents;
    if (bytes.empty()) return contents;
    contents.head = Contents::Head::Damaged;
    contents.tornTail = true;
    if (bytes.size() < headSize || std::memcmp(bytes.data(), magic, sizeof magic) != 0)
        return contents;
    Reader head(bytes.subspan(sizeof magic, 4));
    contents.version = head.get<std::uint16_t>();
    if (contents.version != version) {
        contents.head = Contents::Head::OtherVersion;
        return contents;
    }
    // The head's last field is kept zero in this version.
    if (head.get<std::uint16_t>() != 0) return contents;
    std::size_t at = headSize;
    for (;;) {
        const std::span<const std::uint8_t> rest = bytes.subspan(at);
        if (rest.size() < framing + 1) break;
        Reader lengthField(rest.first(4));
        const auto length = lengthField.get<std::uint32_t>();
        if (length == 0 || length > largestRecord || rest.size() < framing + length) break;
        const std::span<const std::uint8_t> framed = rest.first(4 + length);
        Reader checksum(rest.subspan(4 + length, 4));
        if (checksum.get<std::uint32_t>() != crc32(framed)) break;
        const auto type = static_cast<RecordType>(framed[4]);
        Reader in(framed.subspan(5));
        const bool first = contents.head == Contents::Head::Damaged;
        if (first != (type == RecordType::File)) break;
        if (type == RecordType::File) {
            const std::optional<FileRecord> file = fileRecord(in);
            if (!file) break;
            contents.file = *file;
            contents.head = Contents::Head::Sound;
        } else if (type == RecordType::Viewing) {
            std::optional<ViewingRecord> viewing = viewingRecord(in);
            // Numbers only grow: an older one here is no viewing of this journal.
            if (!viewing || (!contents.viewings.empty() &&
                             viewing->serial <= contents.viewings.back().record.serial))
                break;
            contents.viewings.push_back({std::move(*viewing), {}, at, at});
        } else if (type == RecordType::Change) {
            const std::optional<ChangeRecord> change = changeRecord(in);
            if (!change || contents.viewings.empty() ||
                change->serial != contents.viewings.back().record.serial)
                break;
            contents.viewings.back().changes.push_back(*change);
        } else {
            break;
        }
        at += framing + length;
        if (!contents.viewings.empty() && type != RecordType::File)
            contents.viewings.back().end = at;
        contents.soundLength = at;
    }
    contents.tornTail = contents.soundLength < bytes.size();
    return contents;
}

}  // namespace zephyra::journal
