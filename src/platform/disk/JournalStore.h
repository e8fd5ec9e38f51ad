#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk/JournalFormat.h"

namespace zephyra {

// How much of its past a file's journal keeps: its last viewings, as many as fit in so many
// bytes. The journal is cut back to them when a viewing that writes begins.
struct JournalLimits {
    static constexpr std::uint32_t defaultViewings = 100;
    static constexpr std::uint64_t defaultBytes = 16 << 20;
    std::uint32_t viewings = defaultViewings;
    std::uint64_t bytes = defaultBytes;
};

// Why a journal cannot be used.
struct JournalFault {
    enum class Kind {
        NoDirectory,   // neither XDG_STATE_HOME nor HOME names a directory for it
        NotPrivate,    // its directory or file is a link, another user's, or open to others
        InUse,         // another run is writing it
        OtherVersion,  // written by a version of the program that this one cannot read
        System,        // the host refused: error
    };
    Kind kind = Kind::System;
    int error = 0;
};
// A few upper-case words for the program's notice.
std::string noticeText(const JournalFault& fault);
// The same for a line on standard error.
std::string messageText(const JournalFault& fault);

// $XDG_STATE_HOME/zephyra, else $HOME/.local/state/zephyra (the home the password database gives
// when HOME is not set); empty when none of them is an absolute path.
std::filesystem::path journalDirectory(const char* stateHome, const char* home);

// The name of a file's journal in the journal directory.
std::string journalName(const journal::FileRecord& file);

// How a journal names the file open as fd, and the file's length now.
std::optional<journal::FileRecord> fileRecordOf(int fd, std::uint64_t& length);

// The journal of one file in the journal directory, and what it holds. The directory and the
// journal are opened without following a link, the journal by its name inside the directory
// opened, and both must be the user's own and closed to others. A journal open for writing is
// locked against other runs.
class JournalFile {
  public:
    enum class Access {
        Read,    // to list it: nothing is made or locked
        Change,  // to revert from it: it must exist; locked
        Write,   // for a viewing: made when missing, with its directory; locked
    };

    JournalFile() = default;
    ~JournalFile();
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    // Opens the journal of file and reads it. A journal that does not exist opens empty for
    // Read and Change.
    std::optional<JournalFault> open(const std::filesystem::path& directory,
                                     const journal::FileRecord& file, Access access);
    bool isOpen() const { return fd_ >= 0; }
    const journal::Contents& contents() const { return contents_; }
    // Whether what it holds is of file: a journal of an earlier file that had its device and
    // inode, or a damaged one, is of none.
    bool holds(const journal::FileRecord& file) const;
    std::filesystem::path path() const { return directory_ / name_; }

    // Makes room for a new viewing before its first record: the journal of another file (or one
    // that is damaged) is begun anew, the viewings beyond the limits and those that changed
    // nothing are dropped by writing the journal anew and renaming it into place, and a torn
    // tail is cut off. Returns the new viewing's number.
    std::optional<JournalFault> makeRoom(const journal::FileRecord& file,
                                         const JournalLimits& limits, std::uint32_t& serial);
    // One write at the end.
    std::optional<JournalFault> append(std::string_view records);
    // Puts what was written on the disk, the directory's entry for it included.
    std::optional<JournalFault> flush();
    void close();

  private:
    std::optional<JournalFault> openDirectory(bool create);
    std::optional<JournalFault> openJournal(Access access);
    std::optional<JournalFault> read();
    std::optional<JournalFault> rewrite(const journal::FileRecord& file,
                                        const std::vector<const journal::Viewing*>& kept);

    std::filesystem::path directory_;
    std::string name_;
    int dirFd_ = -1;
    int fd_ = -1;
    std::vector<std::uint8_t> bytes_;
    journal::Contents contents_;
    bool written_ = false;       // since the last flush
    bool entryChanged_ = false;  // the directory's entry for it, since the last flush
};

}  // namespace zephyra
