#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/DriveMap.h"
#include "platform/Platform.h"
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

// Keeps the last frame presented, as a terminal would show it.
class VirtualDisplay final : public Display {
  public:
    void present(const VideoMemory& cells, const CursorState& cursor) override {
        frame = cells;
        lastCursor = cursor;
        ++presents;
    }
    VideoMemory frame{};
    CursorState lastCursor;
    int presents = 0;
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
    std::filesystem::path driveRoot(char letter) const;
    const std::filesystem::path& currentDirectory() const { return cwd_.path(); }
    // Writes a host file below a drive's root; parent directories are created.
    std::filesystem::path writeFile(char letter, const std::filesystem::path& relative,
                                    std::string_view content);

    void setCommandTail(std::string tail) { commandTail_ = std::move(tail); }

    // Built on first use, with the drives mounted so far: the host's file system inside a fault
    // injector.
    Platform& platform();
    FaultInjectingFileSystem& files();

    ScriptedKeyboard keyboard;
    FakeClock clock;
    RecordingSpeaker speaker;
    VirtualDisplay display;
    ScriptedEquipment equipment;
    RecordingPrinter printer;

  private:
    TempDir cwd_;
    std::vector<std::unique_ptr<TempDir>> drives_;
    DriveMap driveMap_;
    std::string commandTail_;
    std::unique_ptr<FaultInjectingFileSystem> files_;
    std::unique_ptr<Platform> platform_;
};

// Writes a host file whose birth time is later than that of every file in earlier. The host stamps
// births with a coarse clock, so files made in one burst can share a birth time and be ordered by
// their inode numbers instead, which a newcomer can win with a reused inode; the file is made again
// until the clock has moved on, one tick at most.
void writeFileBornAfter(const std::filesystem::path& path, std::string_view content,
                        const std::vector<std::filesystem::path>& earlier);

// Reading the screen back.
std::string screenText(const VideoMemory& cells, int row, int column, int length);  // UTF-8
std::string screenRow(const VideoMemory& cells, int row);
std::uint8_t attrAt(const VideoMemory& cells, int row, int column);
std::uint8_t charAt(const VideoMemory& cells, int row, int column);
// The whole screen as 25 lines of UTF-8 text.
std::string screenDump(const VideoMemory& cells);

}  // namespace zephyra::scripted
