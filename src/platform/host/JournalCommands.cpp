/*
 * Carries out the journal actions of the command line: it picks the journal for a run, lists the
 * viewings recorded for a file, and gives viewings back. The helpers at the top turn numbers,
 * times, errors and refusals into text, and the actions return that text with an exit status
 * instead of printing it. A revert takes two steps on one JournalRevert object, check and then
 * apply, and a refusal from either becomes a message in the same place. Signals are held back
 * during apply only.
 */
#include "platform/host/JournalCommands.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "platform/disk/Drives.h"
#include "platform/disk/JournalRevert.h"

namespace zephyra {

namespace fs = std::filesystem;

namespace {

using Refusal = JournalRevert::Refusal;

constexpr int refusedStatus = 1, badFileStatus = 2;
// Starts with its own semicolon because it is joined to the end of a finished clause. It may only
// follow refusals that come before the first write.
constexpr std::string_view nothingChanged = "; nothing was changed";

// Text beyond 159 characters is cut off, so callers append file names and notes outside the call.
// The values pass through C variable arguments: a std::string has to be handed over as c_str().
std::string format(const char* pattern, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// A time that cannot be converted, or whose text does not fit, gives a placeholder, so one odd
// record does not stop a listing.
std::string localTime(std::int64_t seconds) {
    const auto when = static_cast<std::time_t>(seconds);
    struct tm local {};
    char text[32];
    if (::localtime_r(&when, &local) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return "(unknown time)";
    return text;
}

// The caller's word brings its own leading space: 1 with " cut" gives "1 byte cut", 0 gives "0
// bytes cut".
std::string bytes(std::uint64_t count, const char* what) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes") + what;
}

// A range of one is written as a single number: 3 and 3 give "3", 3 and 5 give "3 to 5".
std::string numbers(std::uint32_t first, std::uint32_t last) {
    return first == last ? std::to_string(first)
                         : std::to_string(first) + " to " + std::to_string(last);
}

std::string viewings(std::uint32_t first, std::uint32_t last) {
    return (first == last ? "viewing " : "viewings ") + numbers(first, last);
}

// Gives only the reason, without file name or full stop, for the caller to place after a colon.
// Errors not listed fall to the general wording.
std::string unreadable(FileError error) {
    switch (error) {
        case FileError::NotFound:
            return "no such file";
        case FileError::PathNotFound:
            return "no such directory";
        case FileError::AccessError:
            return "not a regular file, or not readable";
        case FileError::TooManyFiles:
            return "too many files open";
        default:
            return "cannot be read";
    }
}

std::string unwritable(FileError error) {
    switch (error) {
        case FileError::DiskFull:
            return "the disk is full";
        case FileError::PermissionDenied:
            return "it is write-protected";
        default:
            return "the disk failed";
    }
}

// The last column of a listing: for a revert the viewings it gave back, otherwise the DOS name, or
// the host path when that is empty. Cut bytes are added only when there were some, as in "revert
// of 2 to 4, 10 bytes cut".
std::string note(const ViewingSummary& viewing) {
    const journal::ViewingRecord& record = viewing.record;
    std::string text = record.kind == journal::ViewingKind::Revert
                           ? "revert of " + numbers(record.revertedFirst, record.revertedLast)
                       : record.dosName.empty() ? record.hostPath
                                                : record.dosName;
    if (viewing.cut > 0) text += ", " + bytes(viewing.cut, " cut");
    return text;
}

// Cases that break out of the switch share the ending that says nothing was changed, with status
// 1. Cases that return on their own need another status, another order of clauses, or must not
// make that promise.
CommandOutcome refused(const Refusal& refusal, const std::string& file, const CommandLine& line) {
    const std::string since =
        file + " has changed since viewing " + std::to_string(refusal.viewing) + ": ";
    const std::string forced = " (--force writes the bytes back all the same)";
    std::string text;
    switch (refusal.kind) {
        case Refusal::Kind::BadFile:
            return {badFileStatus, "",
                    "zephyra: " + file + ": " + unreadable(refusal.error) + "\n"};
        case Refusal::Kind::Journal:
            // A refusal of this kind must carry its fault, which is read here without a test.
            text = "the journal of " + file + " cannot be used: " + messageText(*refusal.fault);
            break;
        case Refusal::Kind::NothingKept:
            text = "no viewing that changed " + file + " is journalled";
            break;
        case Refusal::Kind::NoSuchViewing:
            text = file + " has no journalled viewing " + std::to_string(refusal.viewing) +
                   " (its viewings are " + std::to_string(refusal.firstKept) + " to " +
                   std::to_string(refusal.lastKept) + ")";
            break;
        case Refusal::Kind::ByteChanged:
            // The offset appears in decimal and hexadecimal, so 26 reads "26 (0x1A)". The hint
            // about --force has to come last, after the assurance that nothing was changed, so
            // this case does not use the shared ending.
            text = since +
                   format("offset %llu (0x%llX) holds 0x%02X where the viewing wrote 0x%02X",
                          static_cast<unsigned long long>(refusal.offset),
                          static_cast<unsigned long long>(refusal.offset), refusal.found,
                          refusal.expected) +
                   std::string(nothingChanged) + forced;
            return {refusedStatus, "", "zephyra: " + text + "\n"};
        case Refusal::Kind::EndMoved:
            text = since + "it is " + bytes(refusal.length, " long") +
                   ", where the viewing left it " + bytes(refusal.endLeft, " long") +
                   std::string(nothingChanged) + forced;
            return {refusedStatus, "", "zephyra: " + text + "\n"};
        case Refusal::Kind::PastEnd:
            text = file + " is " + bytes(refusal.length, " long") + ", too short for offset " +
                   std::to_string(refusal.offset) + " that viewing " +
                   std::to_string(refusal.viewing) +
                   " changed, and no byte is written back past its end";
            break;
        case Refusal::Kind::WriteProtected:
            text = file + " is write-protected";
            break;
        case Refusal::Kind::WriteFailed:
            // Bytes may already have been written here, so the shared ending would be untrue. The
            // suggested command names its first viewing outright, from --to if given and otherwise
            // from the refusal, so that it does not depend on which viewing is the latest by then.
            return {refusedStatus, "",
                    "zephyra: writing " + file + " failed at offset " +
                        std::to_string(refusal.offset) + ": " + unwritable(refusal.error) +
                        "; it is given back only in part: 'zephyra --revert " + file + " --to " +
                        std::to_string(line.revertFrom.value_or(refusal.viewing)) +
                        "' again gives back the rest once the disk is put right\n"};
    }
    return {refusedStatus, "", "zephyra: " + text + std::string(nothingChanged) + "\n"};
}

// Every signal waits while a revert writes, so that the file is given back whole and a cleared
// read-only attribute is restored before the program can be ended.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        ::sigprocmask(SIG_BLOCK, &all, &previous_);
    }
    // Puts back the mask found at construction instead of unblocking everything, so signals the
    // caller had blocked stay blocked. Signals that arrived meanwhile are delivered from here on.
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    // A copy would restore the mask a second time, at the end of its own life.
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t previous_{};
};

}  // namespace

fs::path runJournalDirectory() {
    // getenv gives null for an unset variable, and that null is passed on as it is.
    return journalDirectory(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

std::unique_ptr<ChangeJournal> journalForRun(const CommandLine& line, HostFileSystem& files) {
    // A read-only run writes nothing, and keeps no copy of what it reads either.
    if (line.noJournal || line.readOnly) return std::make_unique<NoJournal>();
    return std::make_unique<HostChangeJournal>(files, runJournalDirectory(), line.journalLimits);
}

// The order of the tests matters: a bad file ends with status 2, an unusable journal with 1, and
// only then does an empty list count as a valid answer with status 0, on standard output. The
// excerpt is for messages; the lookup uses the full argument.
CommandOutcome listJournal(const CommandLine& line, const fs::path& directory) {
    const std::string file = argumentExcerpt(line.journalFile);
    const FileJournal journal = readFileJournal(directory, line.journalFile);
    if (journal.fileError != FileError::None)
        return {badFileStatus, "",
                "zephyra: " + file + ": " + unreadable(journal.fileError) + "\n"};
    if (journal.fault)
        return {refusedStatus, "",
                "zephyra: the journal of " + file +
                    " cannot be read: " + messageText(*journal.fault) + "\n"};
    if (journal.viewings.empty()) {
        return {0,
                "No viewing that changed " + file + " is journalled" +
                    (journal.ofEarlierFile
                         ? ": its journal " + journal.journal.string() +
                               " is of an earlier file that had its device and inode.\n"
                         : " (in " + directory.string() + ").\n"),
                ""};
    }
    // The heading is spaced to match the row format below: 7 characters for the number, 19 for
    // each time, 8 for each count, with two spaces between.
    std::string out = "Viewings that changed " + file + ", from its journal " +
                      journal.journal.string() + ":\n" +
                      "viewing  began                ended                 changed  appended\n";
    for (const ViewingSummary& viewing : journal.viewings) {
        out += format("%7u  %s  %s  %8llu  %8llu  ", viewing.record.serial,
                      localTime(viewing.record.started).c_str(), localTime(viewing.ended).c_str(),
                      static_cast<unsigned long long>(viewing.changed),
                      static_cast<unsigned long long>(viewing.appended)) +
               note(viewing) + "\n";
    }
    return {0, out, ""};
}

CommandOutcome revertFromJournal(const CommandLine& line, const fs::path& directory,
                                 const std::function<std::int64_t()>& now) {
    const std::string file = argumentExcerpt(line.journalFile);
    // Keeps what check found for apply, which is told neither the file nor the viewings, so both
    // calls must be made on this object and in this order.
    JournalRevert revert;
    if (const std::optional<Refusal> refusal =
            revert.check(directory, {line.journalFile, line.revertFrom, line.force}))
        return refused(*refusal, file, line);
    JournalRevert::Done done;
    std::optional<Refusal> failed;
    {
        // The inner block ends the hold as soon as apply returns; the results are declared outside
        // it because the messages below still need them.
        const SignalsHeld held;
        failed = revert.apply(line.journalLimits, !line.noJournal, now, done);
    }
    if (failed) return refused(*failed, file, line);
    const std::string given = viewings(done.first, done.last);
    CommandOutcome outcome;
    // Both counts are zero when the file already has its earlier contents; that is a success, with
    // status 0.
    if (done.written + done.cut == 0) {
        outcome.out = "Nothing to write: " + given + " of " + file + " " +
                      (done.first == done.last ? "is" : "are") + " given back already.\n";
        return outcome;
    }
    outcome.out = "Gave back " + given + " of " + file + ": " +
                  bytes(done.written, " written back") + ", " +
                  bytes(done.cut, " cut off the end") + ".\n";
    if (done.attributeCleared)
        outcome.out += "Its read-only attribute was cleared for the revert and given back.\n";
    // Serial 0 means that the revert has no viewing of its own in the journal, so there is none to
    // offer for giving back.
    if (done.serial != 0)
        outcome.out += "The revert is viewing " + std::to_string(done.serial) +
                       " of the journal: 'zephyra --revert " + file + "' gives it back.\n";
    // The file has been given back by now, so a failure to journal the revert is only reported on
    // standard error and the status stays 0.
    if (done.notJournalled)
        outcome.err =
            "zephyra: the revert is not journalled: " + messageText(*done.notJournalled) + "\n";
    return outcome;
}

}  // namespace zephyra
