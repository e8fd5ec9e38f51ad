/*
 * Gives tests a complete Platform whose keys come from a script, whose printer and journal record
 * what they are sent, and whose drives are directories on the host. ScriptedPlatform owns the
 * parts. Drives, the read-only run and the journal's place must be set before the first call of
 * files, which builds the file system once; platform calls files, so it ends that phase too. The
 * free functions prepare host files and read them or the screen back for checks.
 */
#include "platform/scripted/ScriptedPlatform.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "platform/Cp437.h"
#include "platform/HostSignal.h"
#include "platform/disk/HostFileSystem.h"
#include "platform/disk/ReadOnlyFileSystem.h"
#include "platform/host/CrashGuard.h"

namespace zephyra::scripted {

ScriptedKeyboard& ScriptedKeyboard::press(Key key) {
    script_.emplace_back(key);
    return *this;
}

ScriptedKeyboard& ScriptedKeyboard::type(std::string_view characters) {
    // Through uint8_t, so that a code above 127 does not become negative where char is signed.
    for (const char c : characters)
        press(Key::character(static_cast<std::uint8_t>(c)));
    return *this;
}

// Each idle step makes one poll answer with an empty key; a count of zero or less adds nothing.
ScriptedKeyboard& ScriptedKeyboard::idle(int polls) {
    for (int i = 0; i < polls; ++i)
        script_.emplace_back(Idle{});
    return *this;
}

ScriptedKeyboard& ScriptedKeyboard::checkpoint(std::function<void()> check) {
    script_.emplace_back(std::move(check));
    return *this;
}

// With checks at 2, two calls of checkEndSignal return and the third throws. Signal number 0 means
// that none is armed.
ScriptedKeyboard& ScriptedKeyboard::endSignalAfterChecks(int signalNumber, int checks) {
    endSignal_ = signalNumber;
    checksBeforeSignal_ = checks;
    return *this;
}

void ScriptedKeyboard::checkEndSignal() {
    ++endSignalChecks_;
    if (endSignal_ == 0) return;
    if (checksBeforeSignal_ > 0) {
        --checksBeforeSignal_;
        return;
    }
    // The exchange disarms the signal as it is thrown, so later checks return normally.
    throw HostSignal{std::exchange(endSignal_, 0)};
}

// Checkpoints run inside a poll and do not end it: the loop goes on to the next key or idle step,
// and throws ScriptEnded when none is left.
Key ScriptedKeyboard::poll() {
    for (;;) {
        if (script_.empty()) throw ScriptEnded{};
        // Taken off the script before it is used, so a checkpoint may add steps, and one that
        // throws is not run a second time.
        Step step = std::move(script_.front());
        script_.pop_front();
        if (auto* key = std::get_if<Key>(&step)) {
            ++keysTaken_;
            return *key;
        }
        if (std::holds_alternative<Idle>(step)) return Key{};
        std::get<std::function<void()>>(step)();
    }
}

// Holds are looked at before faults, and both countdowns move only on a send that goes through.
// With no holds, sendsUntilFault_ at 1 and sendFaults_ at 2, the first send succeeds, the next two
// fail and the fourth succeeds.
Printer::Job RecordingPrinter::send(std::string_view output, int) {
    ++sends;
    if (sendsUntilHold_ == 0 && sendHolds_ > 0) {
        --sendHolds_;
        return Job::Sending;
    }
    if (sendsUntilFault_ == 0 && sendFaults_ > 0) {
        --sendFaults_;
        ++failedSends;
        return Job::Failed;
    }
    if (sendsUntilFault_ > 0) --sendsUntilFault_;
    if (sendsUntilHold_ > 0) --sendsUntilHold_;
    pending.append(output);
    return Job::Done;
}

// A waitsLeft_ of -1 means that no finish is under way. With sendingWaits_ at 2, two calls answer
// Sending and the third settles the job. A failed finish keeps pending, so a later call waits anew
// and can still deliver it.
Printer::Job RecordingPrinter::finish(int) {
    if (waitsLeft_ < 0) waitsLeft_ = sendingWaits_;
    if (waitsLeft_ > 0) {
        --waitsLeft_;
        return Job::Sending;
    }
    waitsLeft_ = -1;
    if (finishFaults_ > 0) {
        --finishFaults_;
        return Job::Failed;
    }
    jobs.push_back(std::move(pending));
    titles.push_back(title_);
    // A moved-from string has no specified content, so it is emptied before the next job adds to
    // it.
    pending.clear();
    return Job::Done;
}

// Drops the output not yet finished and any waiting begun; jobs already in the list stay.
void RecordingPrinter::cancel() {
    ++cancels;
    pending.clear();
    waitsLeft_ = -1;
}

void RecordingJournal::beginViewing() {
    ++viewingsBegun;
    failed_ = false;
    behind_->beginViewing();
}

JournalResult RecordingJournal::record(FileHandle file, std::string_view dosName,
                                       const ByteChange& change) {
    // One failure lasts for the rest of the viewing: further changes are neither kept nor passed
    // on until beginViewing resets failed_.
    if (failed_) return {};
    if (failure_) {
        failed_ = true;
        return {JournalResult::Status::Failed, *std::exchange(failure_, std::nullopt)};
    }
    if (onRecord) onRecord(change);
    entries.push_back({viewingsBegun, std::string(dosName), change});
    const JournalResult behind = behind_->record(file, dosName, change);
    // Off from the journal behind is reported as Recorded, because the change has been kept in
    // entries all the same.
    return behind.status == JournalResult::Status::Off
               ? JournalResult{JournalResult::Status::Recorded, {}}
               : behind;
}

void RecordingJournal::flush() {
    ++flushes;
    behind_->flush();
}

void RecordingJournal::endViewing() {
    ++viewingsEnded;
    behind_->endViewing();
}

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer, which
    // afterwards holds the path.
    std::string pattern = (std::filesystem::temp_directory_path() / "zephyra-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code forms are used throughout so that a failed removal does not throw out of the
    // destructor.
    std::error_code ignored;
    // Tests leave read-only files behind; make everything removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

ScriptedPlatform::ScriptedPlatform() {
    driveMap_.currentDirectory = cwd_.path();
    mount('C');
}

std::filesystem::path ScriptedPlatform::mount(char letter) {
    // Kept in drives_, so the directory lasts as long as this platform and is removed with it.
    drives_.push_back(std::make_unique<TempDir>());
    mount(letter, drives_.back()->path());
    return drives_.back()->path();
}

void ScriptedPlatform::mount(char letter, const std::filesystem::path& directory) {
    if (files_) throw std::logic_error("drives are mounted before the file system is used");
    // Letters count from capital A, so 'C' is root 2.
    driveMap_.roots[static_cast<std::size_t>(letter - 'A')] = directory;
    if (letter == 'B') equipment.diskDrives = 2;
}

std::filesystem::path ScriptedPlatform::driveRoot(char letter) const {
    // value throws for a letter with nothing mounted on it.
    return driveMap_.roots[static_cast<std::size_t>(letter - 'A')].value();
}

std::filesystem::path ScriptedPlatform::writeFile(char letter,
                                                  const std::filesystem::path& relative,
                                                  std::string_view content) {
    const std::filesystem::path target = driveRoot(letter) / relative;
    std::filesystem::create_directories(target.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the content has been
    // handed to the host before the path is returned.
    std::ofstream(target, std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
    return target;
}

void ScriptedPlatform::setReadOnlyRun() {
    if (files_) throw std::logic_error("the read-only run is asked for before the files are used");
    readOnlyRun_ = true;
}

void ScriptedPlatform::keepJournalIn(std::filesystem::path directory, JournalLimits limits) {
    if (files_) throw std::logic_error("the journal is placed before the file system is used");
    journalPlace_.emplace(std::move(directory), limits);
}

// Builds the layers from the inside out: host files, the read-only layer if asked for, then fault
// injection, which therefore strikes before a read-only refusal could.
FaultInjectingFileSystem& ScriptedPlatform::files() {
    if (files_) return *files_;
    auto hostFiles = std::make_unique<HostFileSystem>(
        driveMap_, ReadOnlyCrashHooks{crashGuard::armReadOnly, crashGuard::disarmReadOnly});
    if (journalPlace_) {
        // Must come before hostFiles is moved from. The move passes on ownership only, so the
        // object that the journal was given stays where it is. The lambda reads journalSeconds at
        // each call, letting a test move the time on.
        diskJournal_ = std::make_unique<HostChangeJournal>(*hostFiles, journalPlace_->first,
                                                           journalPlace_->second,
                                                           [this] { return journalSeconds; });
        journal.sendTo(*diskJournal_);
    }
    std::unique_ptr<FileSystem> host = std::move(hostFiles);
    if (readOnlyRun_) host = std::make_unique<ReadOnlyFileSystem>(std::move(host));
    files_ = std::make_unique<FaultInjectingFileSystem>(std::move(host));
    return *files_;
}

// Built at the first call and the same object afterwards. It refers to members of this class, so
// it must not be used after the ScriptedPlatform is gone.
Platform& ScriptedPlatform::platform() {
    // An aggregate of references, which std::make_unique cannot build before clang 16.
    if (!platform_)
        // NOLINTNEXTLINE(modernize-make-unique)
        platform_.reset(new Platform{display, keyboard, clock, speaker, equipment, files(),
                                     commandTail_, printer, journal});
    return *platform_;
}

namespace {

// The pair compares by seconds first and nanoseconds second. sx starts zeroed, so a path that does
// not exist gives {0, 0}.
std::pair<std::int64_t, std::uint32_t> birthOf(const std::filesystem::path& path) {
    struct statx sx {};
    ::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx);
    return {sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec};
}

}  // namespace

void writeFileBornAfter(const std::filesystem::path& path, std::string_view content,
                        const std::vector<std::filesystem::path>& earlier) {
    std::pair<std::int64_t, std::uint32_t> latest{};
    for (const std::filesystem::path& other : earlier)
        latest = std::max(latest, birthOf(other));
    // Files made in quick succession can share a birth time, so the file is made again until its
    // own is strictly later. It is removed each time because rewriting an existing file would keep
    // the old birth time.
    for (long tries = 0; tries < 100'000'000; ++tries) {
        std::filesystem::remove(path);
        std::ofstream(path, std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        if (birthOf(path) > latest) return;
    }
    throw std::runtime_error("the host's birth times never move on");
}

std::vector<std::string> namesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Sorted because a directory is walked in no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string fileContents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// length counts cells, not bytes: a character outside ASCII takes several bytes in the UTF-8
// result.
std::string screenText(const VideoMemory& cells, int row, int column, int length) {
    std::string codes;
    for (int i = 0; i < length; ++i)
        codes.push_back(
            static_cast<char>(cells[static_cast<std::size_t>(cellIndex(row, column) + i)].ch));
    return utf8FromCp437(codes);
}

std::string screenRow(const VideoMemory& cells, int row) {
    return screenText(cells, row, 1, 80);
}

std::uint8_t attrAt(const VideoMemory& cells, int row, int column) {
    return cells[static_cast<std::size_t>(cellIndex(row, column))].attr;
}

std::uint8_t charAt(const VideoMemory& cells, int row, int column) {
    return cells[static_cast<std::size_t>(cellIndex(row, column))].ch;
}

std::string screenDump(const VideoMemory& cells) {
    std::string dump;
    for (int row = 1; row <= screenRows; ++row)
        dump += screenRow(cells, row) + "\n";
    return dump;
}

}  // namespace zephyra::scripted
