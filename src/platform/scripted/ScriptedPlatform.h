#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/DriveMap.h"
#include "platform/Platform.h"
#include "platform/disk/HostChangeJournal.h"
#include "platform/scripted/FaultInjector.h"

namespace zephyra::scripted {

// Thrown by the keyboard when the program waits for a key after its script has run out, so that
// a script can never leave a loop waiting forever.
struct ScriptEnded {};

// Keys, idle polls and checkpoints, taken in order by the program's waits.
class ScriptedKeyboard final : public Keyboard {
  public:
    ScriptedKeyboard& press(Key key);
    ScriptedKeyboard& press(std::uint8_t character) { return press(Key::character(character)); }
    ScriptedKeyboard& pressScan(std::uint8_t scanCode) { return press(Key::extended(scanCode)); }
    ScriptedKeyboard& type(std::string_view characters);
    // One poll that finds no key: the program runs its idle work (the clock) once.
    ScriptedKeyboard& idle(int polls = 1);
    // Runs when the program reaches the wait that would take the next key.
    ScriptedKeyboard& checkpoint(std::function<void()> check);

    // The host asks the program to end with signalNumber at the check after the next `checks`.
    ScriptedKeyboard& endSignalAfterChecks(int signalNumber, int checks = 0);

    Key poll() override;
    void waitForKey(int) override { ++sleeps_; }
    void checkEndSignal() override;
    int endSignalChecks() const { return endSignalChecks_; }

    int keysTaken() const { return keysTaken_; }
    // How often the program slept waiting for a key: each time, it has just shown its screen.
    int sleeps() const { return sleeps_; }

  private:
    struct Idle {};
    using Step = std::variant<Key, Idle, std::function<void()>>;
    std::deque<Step> script_;
    int keysTaken_ = 0;
    int sleeps_ = 0;
    int endSignal_ = 0;
    int checksBeforeSignal_ = 0;
    int endSignalChecks_ = 0;
};

class FakeClock final : public Clock {
  public:
    void set(std::string date, std::string time) {
        date_ = std::move(date);
        time_ = std::move(time);
    }
    void setTime(std::string time) { time_ = std::move(time); }
    std::string dateText() override { return date_; }
    std::string timeText() override { return time_; }
    int millisToNextSecond() override { return 1000; }

  private:
    std::string date_ = "03-01-1990";
    std::string time_ = "12:00:00";
};

struct Tone {
    int frequencyHz;
    int durationMs;
    friend bool operator==(const Tone&, const Tone&) = default;
};

class RecordingSpeaker final : public Speaker {
  public:
    void tone(int frequencyHz, int durationMs) override {
        tones.push_back({frequencyHz, durationMs});
    }
    std::vector<Tone> tones;
};

// Keeps what was printed, job by job, and fails on request.
class RecordingPrinter final : public Printer {
  public:
    // After `after` more sends that succeed, the next `times` sends fail.
    void failSends(int after, int times = 1) {
        sendsUntilFault_ = after;
        sendFaults_ = times;
    }
    // The next `times` job ends fail.
    void failFinishes(int times) { finishFaults_ = times; }
    // Each job end first reports `times` waits while the job is still on its way.
    void keepSending(int times) { sendingWaits_ = times; }
    // After `after` more sends that succeed, the next piece is taken only after `times` waits.
    void holdSends(int after, int times) {
        sendsUntilHold_ = after;
        sendHolds_ = times;
    }

    void begin(std::string_view title) override { title_ = title; }
    Job send(std::string_view output, int waitMs) override;
    Job finish(int waitMs) override;
    void cancel() override;

    std::vector<std::string> jobs;    // the output of every job that reached the printer
    std::vector<std::string> titles;  // and the title of each
    std::string pending;              // the output of the job in progress
    int sends = 0;                    // every send, failed ones included
    int failedSends = 0;
    int cancels = 0;

  private:
    std::string title_;
    int sendsUntilFault_ = -1;
    int sendFaults_ = 0;
    int sendsUntilHold_ = -1;
    int sendHolds_ = 0;
    int finishFaults_ = 0;
    int sendingWaits_ = 0;
    int waitsLeft_ = -1;
};

// Keeps every change the program gives the journal, with the viewing it came in, and fails on
// request; everything goes on to the journal behind it, when there is one.
class RecordingJournal final : public ChangeJournal {
  public:
    void sendTo(ChangeJournal& behind) { behind_ = &behind; }

    struct Entry {
        int viewing;  // from 1, in the order the viewings began
        std::string dosName;
        ByteChange change;
    };

    // The next record fails with reason, as a journal that cannot be written does; the journal
    // keeps nothing more until the viewing ends.
    void failNextRecord(std::string reason) { failure_ = std::move(reason); }

    void beginViewing() override;
    JournalResult record(FileHandle file, std::string_view dosName,
                         const ByteChange& change) override;
    void flush() override;
    void endViewing() override;

    std::vector<Entry> entries;
    // Runs at each record before it is kept: a test's way to look at the file then.
    std::function<void(const ByteChange&)> onRecord;
    int viewingsBegun = 0;
    int viewingsEnded = 0;
    int flushes = 0;

  private:
    ChangeJournal* behind_ = &noJournal();
    std::optional<std::string> failure_;
    bool failed_ = false;
};

// Keeps the last frame presented, as a terminal would show it, and counts the redraws and
// suspensions asked for.
class VirtualDisplay final : public Display {
  public:
    void present(const VideoMemory& cells, const CursorState& cursor) override {
        frame = cells;
        lastCursor = cursor;
        ++presents;
    }
    void redraw() override { ++redraws; }
    void suspend() override { ++suspends; }
    VideoMemory frame{};
    CursorState lastCursor;
    int presents = 0;
    int redraws = 0;
    int suspends = 0;
};

class ScriptedEquipment final : public Equipment {
  public:
    int videoMode() override { return mode; }
    std::uint16_t equipmentWord() override {
        const auto video = static_cast<std::uint16_t>(mode == 7 ? 0x30 : 0x20);
        return static_cast<std::uint16_t>(video | ((diskDrives - 1) << 6));
    }
    int mode = 3;
    int diskDrives = 1;
};

// A temporary directory removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The whole program's host for tests: C: and the current directory are temporary directories,
// more drives can be mounted before the file system is first used.
class ScriptedPlatform {
  public:
    ScriptedPlatform();

    // Mounts a fresh temporary directory (or the one given) as a drive; returns its path.
    std::filesystem::path mount(char letter);
    void mount(char letter, const std::filesystem::path& directory);
    std::filesystem::path driveRoot(char letter) const;
    const std::filesystem::path& currentDirectory() const { return cwd_.path(); }
    // Writes a host file below a drive's root; parent directories are created.
    std::filesystem::path writeFile(char letter, const std::filesystem::path& relative,
                                    std::string_view content);

    void setCommandTail(std::string tail) { commandTail_ = std::move(tail); }
    // The read-only run: the disks as write-protected disks. Asked for before the file system is
    // first used.
    void setReadOnlyRun();
    bool readOnlyRun() const { return readOnlyRun_; }
    // The journal is kept on the disk too, in directory, before the platform is first used; its
    // clock is journalSeconds.
    void keepJournalIn(std::filesystem::path directory, JournalLimits limits = {});

    // Built on first use, with the drives mounted so far: the host's file system (behind the
    // read-only run's refusals when asked for) inside a fault injector.
    Platform& platform();
    FaultInjectingFileSystem& files();

    ScriptedKeyboard keyboard;
    FakeClock clock;
    RecordingSpeaker speaker;
    VirtualDisplay display;
    ScriptedEquipment equipment;
    RecordingPrinter printer;
    RecordingJournal journal;
    std::int64_t journalSeconds = 1'700'000'000;

  private:
    TempDir cwd_;
    std::vector<std::unique_ptr<TempDir>> drives_;
    DriveMap driveMap_;
    std::string commandTail_;
    bool readOnlyRun_ = false;
    std::optional<std::pair<std::filesystem::path, JournalLimits>> journalPlace_;
    std::unique_ptr<FaultInjectingFileSystem> files_;
    std::unique_ptr<HostChangeJournal> diskJournal_;
    std::unique_ptr<Platform> platform_;
};

// Writes a host file whose birth time is later than that of every file in earlier. The host stamps
// births with a coarse clock, so files made in one burst can share a birth time and be ordered by
// their inode numbers instead, which a newcomer can win with a reused inode; the file is made again
// until the clock has moved on, one tick at most.
void writeFileBornAfter(const std::filesystem::path& path, std::string_view content,
                        const std::vector<std::filesystem::path>& earlier);

// The names in a host directory, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& dir);
// What a host file holds now, empty when it cannot be read.
std::string fileContents(const std::filesystem::path& path);

// Reading the screen back.
std::string screenText(const VideoMemory& cells, int row, int column, int length);  // UTF-8
std::string screenRow(const VideoMemory& cells, int row);
std::uint8_t attrAt(const VideoMemory& cells, int row, int column);
std::uint8_t charAt(const VideoMemory& cells, int row, int column);
// The whole screen as 25 lines of UTF-8 text.
std::string screenDump(const VideoMemory& cells);

}  // namespace zephyra::scripted
