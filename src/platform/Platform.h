#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ChangeJournal.h"
#include "platform/Key.h"
#include "platform/VideoMemory.h"

namespace zephyra {

class FileSystem;

// Shows the text screen. Implementations present only what changed since the last call, and
// may hold a frame back until the keyboard is next waited on or polled between two pieces of
// work, so that a frame replaced or left behind before then is never sent.
class Display {
  public:
    virtual ~Display() = default;
    virtual void present(const VideoMemory& cells, const CursorState& cursor) = 0;
    // Sends a frame held back at once: for work that does not look at the keyboard for a while.
    virtual void showNow() {}
    // Whatever the terminal shows now, the next frame is sent whole (Ctrl-L).
    virtual void redraw() {}
    // Gives the terminal back and stops the program until the shell continues it (Ctrl-Z), then
    // takes the terminal again for the next frame, sent whole; where the program cannot be
    // stopped, nothing.
    virtual void suspend() {}
};

class Keyboard {
  public:
    virtual ~Keyboard() = default;
    // Returns at once: the next key typed, or Key() when none is waiting.
    virtual Key poll() = 0;
    // As poll(), but an Esc that still waits to see whether a key sequence follows counts at
    // once: for work that looks at the keyboard between two steps and stops on Esc.
    virtual Key pollNow() { return poll(); }
    // Throws HostSignal once the host asked the program to end, taking no key: for long work that
    // reads no keys, between two of its steps.
    virtual void checkEndSignal() {}
    // Sleeps until a key is waiting or timeoutMs have passed; never consumes a key.
    virtual void waitForKey(int timeoutMs) = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::string dateText() = 0;  // mm-dd-yyyy
    virtual std::string timeText() = 0;  // hh:mm:ss, 24-hour
    // How long until the time text next changes, so that waits can sleep until then.
    virtual int millisToNextSecond() = 0;
};

class Speaker {
  public:
    virtual ~Speaker() = default;
    virtual void tone(int frequencyHz, int durationMs) = 0;
};

// What the PC BIOS would report about the machine.
class Equipment {
  public:
    virtual ~Equipment() = default;
    virtual int videoMode() = 0;                // 3 colour text, 7 monochrome text
    virtual std::uint16_t equipmentWord() = 0;  // bits 4-5 video, bits 6-7 diskette drives - 1
};

// The printer. Each print is one job: it begins with its title, its output is sent piece by piece,
// then the job is ended. The waits on the printer are short, so that the keyboard can be looked at
// between two of them; each ends early when a key or a signal comes.
class Printer {
  public:
    enum class Job { Done, Sending, Failed };

    virtual ~Printer() = default;
    // Begins a print: its job carries the title (the printed file's name) where the printer lists
    // its jobs.
    virtual void begin(std::string_view title) = 0;
    // Sends the next piece of the print, waiting up to waitMs for the printer to take it. Done:
    // all of it was taken. Sending: the printer is still taking it (call again with the same
    // piece). Failed: the printer took nothing for too long, or refused it; the same piece is to be
    // sent again. Either way the printer goes on from where it stopped.
    virtual Job send(std::string_view output, int waitMs) = 0;
    // Ends the job so that its output reaches the printer, waiting up to waitMs for that.
    // Sending: it is still on its way (call again). Failed: it did not get there, and the next
    // call sends the whole job again.
    virtual Job finish(int waitMs) = 0;
    // Gives the job up: output still on its way is stopped, output not yet handed on is dropped.
    virtual void cancel() = 0;
};

// A host without a printer: it is never ready.
class AbsentPrinter final : public Printer {
  public:
    void begin(std::string_view) override {}
    Job send(std::string_view, int) override { return Job::Failed; }
    Job finish(int) override { return Job::Failed; }
    void cancel() override {}
};

inline Printer& absentPrinter() {
    static AbsentPrinter none;
    return none;
}

// Every service the program takes from the host, handed to the program context at start-up.
struct Platform {
    Display& display;
    Keyboard& keyboard;
    Clock& clock;
    Speaker& speaker;
    Equipment& equipment;
    FileSystem& files;
    std::string commandTail;
    Printer& printer = absentPrinter();
    ChangeJournal& journal = noJournal();
};

}  // namespace zephyra
