/*
 * Runs sessions of the program under test and reports the first failure found as text. The seed
 * fixes the files and settings a session starts from; a key script then drives the program, and a
 * checker looks at it at each key wait. The script is either queued whole from a list of actions
 * or grown one action at a time as the screens appear, and both ways pass through the same
 * scheduling code, so an explored list can be replayed with its seed. A failing list can be cut
 * down by replaying shorter candidates, and described as text. Counts of keys, faults and places
 * reached add up across sessions in one shared record.
 */
#include "fuzz/KeyFuzzer.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "fuzz/Checker.h"
#include "fuzz/Explorer.h"
#include "platform/terminal/KeyDecoder.h"
#include "support/ProgramRun.h"

namespace zephyra::keyfuzz {

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramRun;

// The fixture every session starts from; the seed picks the settings file, the command line, the
// video mode and the read-only run.
void buildFixture(ProgramRun& run, std::uint64_t seed) {
    // As 37 is odd, the first 256 bytes take every value once, starting 11, 48, 85; from position
    // 256 the pattern starts again at 11.
    std::string data;
    for (int i = 0; i < 300; ++i)
        data += static_cast<char>((i * 37 + 11) & 0xFF);
    // Every 997th byte holds its own ordinal and the rest are 0xA5, so a marker tells where it
    // stands: position 1994 holds 2, and the last marker, at 69790, holds 70.
    std::string big;
    for (int i = 0; i < 70'000; ++i)
        big += static_cast<char>(i % 997 == 0 ? i / 997 : 0xA5);
    run.host.writeFile('C', "DATA.BIN", data);
    run.host.writeFile('C', "EMPTY.BIN", "");
    run.host.writeFile('C', "BIG.BIN", big);
    run.host.writeFile('C', "OLD.KVB", "an old backup");
    run.host.writeFile('C', "SUB/INNER.BIN", "inner bytes\r\n\x1a");
    run.host.writeFile('C', "SUB/INNER.KVB", "an earlier backup");
    // A file with the name a write test could take for its own, which it must never touch.
    run.host.writeFile('C', "SUB/$$$$$$$$.$$$", "not a probe");
    run.host.writeFile('C', "long name.data", "long");
    const fs::path readOnly = run.host.writeFile('C', "RO.BIN", "read-only bytes");
    // Write permission goes only after writeFile has put the bytes there.
    fs::permissions(readOnly, fs::perms(0444));
    // Links inside the drive, out of it (to a file beside the settings file), to nothing; a pipe;
    // names in lower case, and two differing only in case.
    const fs::path root = run.host.driveRoot('C');
    // The target is relative, so it resolves from the directory holding the link, which is the
    // drive root.
    fs::create_symlink("DATA.BIN", root / "ALIAS.BIN");
    // The stream is a temporary, closed at the end of this statement, so the text is on the disk
    // before anything links to it.
    std::ofstream(run.host.currentDirectory() / "outside.dat") << "outside the drive";
    fs::create_symlink(run.host.currentDirectory() / "outside.dat", root / "OUTSIDE.BIN");
    fs::create_symlink("nowhere", root / "DANGLE.BIN");
    ::mkfifo((root / "PIPE.BIN").c_str(), 0644);
    run.host.writeFile('C', "lower.bin", "lower case");
    run.host.writeFile('C', "CASE.BIN", "upper");
    run.host.writeFile('C', "case.bin", "lower");
    // A second drive, holding a second name of DATA.BIN.
    run.host.mount('D');
    // Both names lead to one inode, so bytes written through D: also change what C: shows. A hard
    // link needs both drive roots on the same file system.
    fs::create_hard_link(root / "DATA.BIN", run.host.driveRoot('D') / "DATA.BIN");
    run.host.writeFile('D', "OTHER.BIN", "the other drive");
    run.host.writeFile('D', "DIR/DEEP.BIN", "deep down");
    // Files at and beyond the size limit, as holes.
    fs::resize_file(run.host.writeFile('C', "CAP.BIN", ""), Viewing::maxLength);
    // Four bytes over the limit, while CAP.BIN is exactly at it; resizing gives the length without
    // writing the zeros.
    fs::resize_file(run.host.writeFile('C', "OVER.BIN", ""), Viewing::maxLength + 4);
    // The seed is read like digits, so that the choices vary independently: seed % 5 picks here,
    // (seed / 5) % 5 the command tail, (seed / 25) % 3 the video mode. Seed 15 gives entry 0, tail
    // 3 (C:\RO.BIN), mode 7 and, as 15 % 8 is 7, a read-only run. A null entry leaves the settings
    // file unmade.
    constexpr const char* settings[] = {nullptr, "MONO", "  79  15   4", "", "garbage"};
    if (const char* line = settings[seed % std::size(settings)])
        std::ofstream(run.host.currentDirectory() / "dirmainc.clr") << line;
    constexpr const char* tails[] = {"", "", "C:\\DATA.BIN", "C:\\RO.BIN", "C:\\NOSUCH.BIN"};
    run.host.setCommandTail(tails[(seed / 5) % std::size(tails)]);
    // Every file written long ago, so that the first write of a run shows in its time.
    using namespace std::chrono;
    // This has to follow the creation of every file above, since a later write would bring a
    // current time back.
    const auto longAgo = file_clock::from_sys(sys_seconds{sys_days{year{2000} / 1 / 1}});
    for (const fs::path& top :
         {run.host.driveRoot('C'), run.host.driveRoot('D'), run.host.currentDirectory()}) {
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            // last_write_time follows links, so a link is skipped: DANGLE.BIN leads nowhere and
            // would make the call throw.
            if (!entry.is_symlink()) fs::last_write_time(entry.path(), longAgo);
        }
    }
    if ((seed / 25) % 3 == 0) run.host.equipment.mode = 7;
    // Some sessions are read-only runs, in which nothing may change at all.
    if (seed % 8 == 7) run.host.setReadOnlyRun();
}

// One session: the program on a fresh fixture, its key script fed from a list of actions or
// chosen one by one by the explorer, the checker at every key wait.
class Runner {
  public:
    Runner(std::uint64_t seed, std::ostream* screens) {
        buildFixture(run_, seed);
        // checker_ is an optional so that it can be built here, after the files are in place,
        // rather than before the constructor's body.
        checker_.emplace(run_, screens);
    }

    // The whole script is queued before the program starts. The wait queued first checks the
    // opening screen, before any action has taken effect.
    std::optional<std::string> replay(const std::vector<Action>& actions) {
        wait(std::nullopt, false);
        for (const Action& action : actions)
            schedule(action, false);
        return go();
    }

    Session explore(std::uint64_t seed, int length) {
        explorer_.emplace(seed);
        length_ = length;
        // Only this one checkpoint is queued at the start; each wait that chooses an action queues
        // the next wait behind it, so the script grows while go() runs.
        run_.host.keyboard.checkpoint([this] { wait(std::nullopt, true); });
        Session session{seed, {}, go(), {}};
        // Taken only after go() has returned, because the waits fill actions_ during the run.
        session.actions = std::move(actions_);
        if (session.failure) session.lastScreens = checker_->recentScreens();
        return session;
    }

  private:
    // With generate false this queues a check for later. With generate true it is already running
    // inside a checkpoint, so it checks at once and then extends the script.
    void wait(std::optional<Key> pressed, bool generate) {
        if (!generate) {
            run_.host.keyboard.checkpoint([this, pressed] { checker_->atWait(pressed); });
            return;
        }
        checker_->atWait(pressed);
        // Tested after the check, so the last action is checked too: a length of 3 gives three
        // actions and four waits. Nothing more is queued then, and the script runs out. The length
        // counts actions, not keys, as one Bytes action may press several.
        if (static_cast<int>(actions_.size()) >= length_) return;
        bool burst = false;
        Action next = explorer_->next(checker_->now(), checker_->viewedContent(), burst);
        if (burst) checker_->mark(Reach::Burst);
        // Recorded before it is scheduled, so an action that brings the program down is still in
        // the list to replay.
        actions_.push_back(next);
        schedule(next, true);
    }

    // The action's steps in the key script, each followed by a key wait's checks; an explored
    // session chooses its next action at the last of them.
    void schedule(const Action& action, bool generate) {
        auto& keys = run_.host.keyboard;
        Coverage& c = coverage();
        // Must be called exactly once for each action. Without it an explored session would choose
        // nothing further and stop short; called twice, it would choose two actions for one.
        const auto then = [this, generate](std::optional<Key> pressed) {
            if (generate) {
                run_.host.keyboard.checkpoint([this, pressed] { wait(pressed, true); });
            } else {
                wait(pressed, false);
            }
        };
        switch (action.kind) {
            case Action::Kind::Key:
                keys.press(action.key);
                ++c.keys;
                then(action.key);
                break;
            case Action::Kind::Bytes: {
                // A new decoder for each action, so an unfinished sequence cannot run on into the
                // next action's bytes.
                KeyDecoder decoder;
                // The first dropped bytes are decoded and their keys thrown away, as at a resize.
                // dropped must not exceed the length of bytes, or the later substr throws.
                decoder.feed(std::string_view(action.bytes).substr(0, action.dropped));
                if (action.dropped > 0) {
                    decoder.discardKeys();
                    checker_->mark(Reach::Resize);
                }
                decoder.feed(std::string_view(action.bytes).substr(action.dropped));
                // No further bytes will reach this decoder, so the escape timeout is let pass
                // before the keys are collected.
                decoder.elapse(KeyDecoder::escTimeoutMs);
                std::vector<Key> decoded;
                while (decoder.hasKey())
                    decoded.push_back(decoder.take());
                // Bytes that decode to no key still need their wait, or the chain would end here;
                // the loop below then does nothing.
                if (decoded.empty()) then(std::nullopt);
                for (std::size_t i = 0; i < decoded.size(); ++i) {
                    keys.press(decoded[i]);
                    ++c.keys;
                    // Three decoded keys give two plain checks and one call of then, so the next
                    // action is chosen only after the last key.
                    if (i + 1 < decoded.size()) {
                        const Key key = decoded[i];
                        keys.checkpoint([this, key] { checker_->atWait(key); });
                    } else {
                        then(decoded[i]);
                    }
                }
                break;
            }
            case Action::Kind::Idle:
                keys.idle(action.polls);
                then(std::nullopt);
                break;
            case Action::Kind::Fault:
                // The fault is armed from a checkpoint because a replay schedules all its actions
                // before the program runs; armed directly, every fault would be in force from the
                // start. The action is copied, since in an explored session it is a local of
                // wait() that is gone by then. The coverage record is static, so a reference to it
                // will do.
                keys.checkpoint([this, action, &c] {
                    run_.host.files().faults().fail(action.op, action.error,
                                                    action.untilCleared
                                                        ? FaultInjector::Repeat::UntilCleared
                                                        : FaultInjector::Repeat::Once);
                    ++c.faults;
                });
                then(std::nullopt);
                break;
            case Action::Kind::ClearFaults:
                keys.checkpoint([this] { run_.host.files().faults().clear(); });
                then(std::nullopt);
                break;
            case Action::Kind::TakeBackupName:
                keys.checkpoint([this, action, &c] {
                    checker_->takeBackupNameAt(
                        action.op, action.withFault ? std::optional(action.error) : std::nullopt);
                    ++c.faults;
                });
                then(std::nullopt);
                break;
            case Action::Kind::Relink:
                keys.checkpoint([this, action] {
                    // Another program makes the target's name a link to the viewed file: now, or
                    // at the moment the program next opens that name.
                    const auto relink = [this, symbolic = action.symbolic] {
                        // extractTarget is read when the relink happens, not when it is armed, so
                        // a name set in between is the one used.
                        checker_->relinkToViewed(run_.ctx().extract.extractTarget, symbolic);
                    };
                    if (!action.beforeOpen) {
                        relink();
                        return;
                    }
                    // The name to watch for is worked out at this wait: the text in the field
                    // while the path is still being typed, otherwise the target already set.
                    const Observation& now = checker_->now();
                    std::string name =
                        now.screen == Reach::ExtractPath ? now.nameText : now.extractTarget;
                    // A text of blanks alone gives npos, and npos + 1 is 0, so everything is
                    // erased.
                    name.erase(name.find_last_not_of(' ') + 1);
                    // Leaves the last part of the path: C:\SUB\X.BIN and C:X.BIN both give X.BIN.
                    // With no separator npos + 1 is again 0 and the whole name stays.
                    name = name.substr(name.find_last_of("\\:") + 1);
                    // With no name there is no open to wait for, so nothing is armed and the
                    // action is just another wait.
                    if (!name.empty())
                        run_.host.files().faults().actBefore(FileOp::Open, relink, name);
                });
                then(std::nullopt);
                break;
            case Action::Kind::SizeLimit:
                keys.checkpoint([this, action, &c] {
                    run_.host.files().faults().limitFileSize(
                        static_cast<std::uint64_t>(action.limit));
                    ++c.faults;
                });
                then(std::nullopt);
                break;
            case Action::Kind::PrinterFault:
                keys.checkpoint([this, action] {
                    scripted::RecordingPrinter& printer = run_.host.printer;
                    // after matters only to FailSends and HoldSends; describe() prints it for the
                    // same two.
                    switch (action.printer) {
                        case Action::Printer::FailSends:
                            printer.failSends(action.after, action.times);
                            break;
                        case Action::Printer::FailFinishes:
                            printer.failFinishes(action.times);
                            break;
                        case Action::Printer::KeepSending:
                            printer.keepSending(action.times);
                            break;
                        case Action::Printer::HoldSends:
                            printer.holdSends(action.after, action.times);
                            break;
                    }
                    checker_->mark(Reach::PrinterFault);
                });
                then(std::nullopt);
                break;
        }
    }

    // Runs the queued script to its end and turns every outcome into a failure text or nothing.
    // The coverage counts below are added for failed sessions as well.
    std::optional<std::string> go() {
        Coverage& c = coverage();
        ++c.sequences;
        std::optional<std::string> failure;
        try {
            // A code means the program ended by itself; no value means the script ran out while it
            // was still running, and the checker has a separate closing check for each.
            if (const std::optional<int> code = run_.run()) {
                // Faults still armed are dropped first, so that none is in force during the
                // closing check.
                run_.host.files().faults().clear();
                checker_->atEnd(*code);
            } else {
                checker_->atScriptEnd();
            }
        } catch (const InvariantBroken&) {
        } catch (const std::exception& error) {
            // The bracketed word at the front is the failure's kind, which shrink() compares.
            failure = "[crash] exception: " + std::string(error.what());
        } catch (...) {
            failure = "[crash] an unknown exception";
        }
        c.keysTaken += run_.host.keyboard.keysTaken();
        // Adds one for each place the session reached, however often it went there.
        for (int i = 0; i < reachCount; ++i) {
            if (checker_->reached()[static_cast<std::size_t>(i)])
                ++c.sessionsReaching[static_cast<std::size_t>(i)];
        }
        // An exception's text takes precedence. A broken invariant leaves failure unset, so its
        // text comes from the checker.
        return failure ? failure : checker_->failure();
    }

    // Declared first and so destroyed last: the checker built on it goes before it does.
    ProgramRun run_;
    std::optional<Checker> checker_;
    std::optional<Explorer> explorer_;
    std::vector<Action> actions_;
    int length_ = 0;
};

// Gives the key as a C++ expression. Quote and backslash would need escaping inside a character
// literal, so they take the numeric form: a quote becomes Key::character(39). Extended keys are
// tested first, as their codes may also fall in the printable range.
std::string keyText(Key key) {
    std::ostringstream out;
    if (key.isExtended()) {
        out << "Key::extended(" << int{key.code()} << ")";
    } else if (key.code() >= 32 && key.code() < 127 && key.code() != '\'' && key.code() != '\\') {
        out << "Key::character('" << static_cast<char>(key.code()) << "')";
    } else {
        out << "Key::character(" << int{key.code()} << ")";
    }
    return out.str();
}

std::string cLiteral(std::string_view bytes) {
    std::ostringstream out;
    out << '"';
    for (const char c : bytes) {
        // Without the cast a byte from 0x80 up could be negative where char is signed, and the
        // digit lookup below would index outside its string.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b < 127 && c != '"' && c != '\\') {
            out << c;
        } else {
            // A hex escape in C++ takes in every hex digit that follows, so the literal is closed
            // and reopened after each one: the bytes 1b 61 come out as "\x1b""a", where "\x1ba"
            // would be read as a single escape.
            out << "\\x"
                << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15] << "\"\"";
        }
    }
    out << '"';
    return out.str();
}

}  // namespace

Coverage& coverage() {
    // One record for the whole process, so the replays made by shrink() count in it too.
    static Coverage total;
    return total;
}

std::string describe(const Action& action) {
    switch (action.kind) {
        case Action::Kind::Key:
            return keyText(action.key);
        case Action::Kind::Bytes:
            if (action.dropped > 0)
                return "resize(" + cLiteral(action.bytes.substr(0, action.dropped)) +
                       " dropped, then " + cLiteral(action.bytes.substr(action.dropped)) + ")";
            return "bytes(" + cLiteral(action.bytes) + ")";
        case Action::Kind::Idle:
            return "idle(" + std::to_string(action.polls) + ")";
        case Action::Kind::Fault:
            return "fault(FileOp " + std::to_string(static_cast<int>(action.op)) + ", error " +
                   std::to_string(static_cast<int>(action.error)) +
                   (action.untilCleared ? ", until cleared)" : ", once)");
        case Action::Kind::ClearFaults:
            return "clearFaults()";
        case Action::Kind::TakeBackupName:
            return "takeBackupName(FileOp " + std::to_string(static_cast<int>(action.op)) +
                   (action.withFault
                        ? ", then error " + std::to_string(static_cast<int>(action.error)) + ")"
                        : ")");
        case Action::Kind::Relink:
            return std::string("relink(") + (action.symbolic ? "ln -sf" : "ln -f") +
                   (action.beforeOpen ? ", before the next open)" : ", now)");
        case Action::Kind::SizeLimit:
            return "sizeLimit(" + std::to_string(action.limit) + ")";
        case Action::Kind::PrinterFault: {
            // Indexed by the value of Action::Printer, so the names must stay in that enum's
            // order.
            constexpr const char* names[] = {"failSends", "failFinishes", "keepSending",
                                             "holdSends"};
            const bool after = action.printer == Action::Printer::FailSends ||
                               action.printer == Action::Printer::HoldSends;
            return std::string("printer.") + names[static_cast<int>(action.printer)] + "(" +
                   (after ? std::to_string(action.after) + ", " : std::string()) +
                   std::to_string(action.times) + ")";
        }
    }
    return {};
}

std::string describe(const std::vector<Action>& actions) {
    std::string text;
    for (const Action& action : actions)
        text += "  " + describe(action) + "\n";
    return text;
}

Session explore(std::uint64_t seed, int length, std::ostream* screens) {
    Runner runner(seed, screens);
    return runner.explore(seed, length);
}

// The seed must be the one the actions were found with, since it decides the files, settings and
// mode they meet.
std::optional<std::string> replay(std::uint64_t seed, const std::vector<Action>& actions,
                                  std::ostream* screens) {
    Runner runner(seed, screens);
    return runner.replay(actions);
}

// Returns a shorter list that still fails in the same way, or the list as given if no cut keeps
// the failure. Each candidate costs a complete session on freshly made files.
std::vector<Action> shrink(std::uint64_t seed, std::vector<Action> actions,
                           const std::string& failure) {
    // Only the bracketed kind has to match, such as [crash], because the details after it may
    // change as actions go. A text with no bracket gives an empty kind, which any failure matches.
    const std::string kind = failure.substr(0, failure.find(']') + 1);
    const auto stillFails = [&](const std::vector<Action>& candidate) {
        const std::optional<std::string> result = replay(seed, candidate);
        return result && result->starts_with(kind);
    };
    // Removes ever smaller chunks while the failure stays.
    for (std::size_t chunk = std::max<std::size_t>(actions.size() / 2, 1); chunk >= 1;) {
        bool removed = false;
        for (std::size_t start = 0; start < actions.size();) {
            std::vector<Action> candidate = actions;
            const auto from = candidate.begin() + static_cast<std::ptrdiff_t>(start);
            // The last chunk may be short, and after removals a chunk may be longer than the whole
            // list, so the count is cut to what is left.
            candidate.erase(
                from, from + static_cast<std::ptrdiff_t>(std::min(chunk, actions.size() - start)));
            if (stillFails(candidate)) {
                // start stays put, as the actions after the removed chunk have moved into its
                // place and are tried next.
                actions = std::move(candidate);
                removed = true;
            } else {
                start += chunk;
            }
        }
        // After a pass that removed something the same size is tried again, since a chunk needed
        // before may now be removable. The search ends when a full pass of single actions removes
        // none.
        if (!removed) {
            if (chunk == 1) break;
            chunk /= 2;
        }
    }
    return actions;
}

}  // namespace zephyra::keyfuzz
