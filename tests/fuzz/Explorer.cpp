/*
 * Chooses what a fuzz run does next, from what is on the screen: a key, raw terminal bytes, an
 * idle spell, a fault or limit, or an act of another program. Actions are only described and
 * returned here; the caller carries them out. next() lets a running burst go first, then the
 * stored plan, and only then makes a fresh draw, which mostly ends in policy(). policy() picks by
 * screen, and where a field needs several keys planned() returns the first and keeps the others
 * for later calls. What lasts between calls is the burst count, the plan with its field group, and
 * the entry a browser visit is heading for.
 */
#include "fuzz/Explorer.h"

#include <algorithm>

#include "context/Viewing.h"

namespace zephyra::keyfuzz {

namespace {

// noise() draws on this table for a quarter of its actions; its rarer draw of any scan code from 0
// to 255 is what reaches codes not listed here.
constexpr std::uint8_t namedScans[] = {
    scan::F1,    scan::F2,  scan::F3,   scan::F4,   scan::F5,   scan::F6, scan::F7,   scan::F8,
    scan::F9,    scan::F10, scan::F11,  scan::F12,  scan::Home, scan::Up, scan::PgUp, scan::Left,
    scan::Right, scan::End, scan::Down, scan::PgDn, scan::Ins,  scan::Del};

// Bytes as terminals send them: Alt+digits, escape sequences, UTF-8 characters, broken ones.
constexpr const char* terminalBytes[] = {
    // An Alt+digit is two literals, so that the digit is not read into the escape before it.
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
    "\x1b"
    "1",
    "\x1b"
    "2",
    "\x1b"
    "5",
    "\x1b"
    "9",
    "\x1b[A",
    "\x1b[B",
    "\x1b[C",
    "\x1b[D",
    "\x1b[5~",
    "\x1b[6~",
    "\x1bOP",
    "\x1bOQ",
    "\x1b[[E",
    "\x1b[24~",
    "\x1b[1;5D",
    "\x1b[F",
    "\x1b[4~",
    "\x1b\x1b",
    "\x1b",
    "\xc3\xa9",
    "\xe2\x95\x90",
    "\xcf\x80",
    "\xc3",
    "\x1b[999999999999A",
    "\x1bx",
    "\r\n",
    "\x7f",
    "\x1b]11;rgb:0000/0000/0000\x07",
    "\x1b[?62;c",
};

// fault() pairs any of these with any of faultKinds, so an operation added here must make sense
// with every error there, or get an exception in fault() as SetAttr has.
constexpr FileOp faultOps[] = {FileOp::Open,    FileOp::Read,    FileOp::Write,  FileOp::Delete,
                               FileOp::DirRead, FileOp::SetAttr, FileOp::Length, FileOp::Seek,
                               FileOp::Flush,   FileOp::Rename};
// The moments of a backup copy at which another program may take the backup's name.
constexpr FileOp copyOps[] = {FileOp::Write, FileOp::Flush, FileOp::Rename};
// A full disk, twice as likely, gives the backup up at the next key.
constexpr FileError copyFaults[] = {FileError::DiskFull, FileError::DiskFull, FileError::NotReady,
                                    FileError::PermissionDenied};
constexpr FileError faultKinds[] = {FileError::NotFound,     FileError::DiskFull,
                                    FileError::TooManyFiles, FileError::PermissionDenied,
                                    FileError::NotReady,     FileError::AccessError,
                                    FileError::PathNotFound};

// pathKey() types these behind whatever directory the field already shows, so an entry with a
// backslash is taken from that directory and not from the root.
constexpr const char* loadNames[] = {
    "DATA.BIN", "RO.BIN",    "BIG.BIN",           "EMPTY.BIN",  "LONGNA~1.DAT", "CAP.BIN",
    "OVER.BIN", "OLD.KVB",   "SUB\\INNER.BIN",    "NOSUCH.BIN", "DATA.KVB",     "NEW.BIN",
    "OUT.BIN",  "data.bin",  "SUB\\..\\DATA.BIN", "ALIAS.BIN",  "OUTSIDE.BIN",  "DANGLE.BIN",
    "PIPE.BIN", "LOWER.BIN", "CASE.BIN",          "CASE~1.BIN"};
// Names for create and extract: new ones, and the fixture's, which each have something to say
// when they are the target (read-only, a link, a pipe, a directory, a name shared in case).
constexpr const char* newNames[] = {"NEW.BIN", "X",        "T.DAT",    "NEW.KVB",
                                    "OUT.BIN", "OUT2.BIN", "INNER.BIN"};
constexpr const char* takenNames[] = {
    "DATA.BIN", "EMPTY.BIN",   "RO.BIN", "LONGNA~1.DAT", "CASE.BIN", "ALIAS.BIN", "LOWER.BIN",
    "PIPE.BIN", "OUTSIDE.BIN", "SUB",    "DANGLE.BIN",   "DATA.KVB", "BIG.BIN"};

// Sets the key and nothing else, so it relies on a default Action being a key press.
Action keyAction(Key key) {
    Action action;
    action.key = key;
    return action;
}
Action charKey(std::uint8_t c) {
    return keyAction(Key::character(c));
}
Action scanKey(std::uint8_t s) {
    return keyAction(Key::extended(s));
}

// Which field a screen types into, so that a plan of keys for it ends when the screen leaves it.
int fieldGroup(Reach screen) {
    // Screens with the same number share a plan: keys begun at CreateName go on through
    // NameRefused, but are dropped once a path screen (group 1) shows. All screens without a field
    // listed here give -1, so a plan stored under -1 carries on across any of them. A new screen
    // with a field needs a number, or plans for it will spill into other windows.
    switch (screen) {
        case Reach::CreateName:
        case Reach::ExtractName:
        case Reach::NameRefused:
            return 0;
        case Reach::LoadPath:
        case Reach::CreatePath:
        case Reach::ExtractPath:
        case Reach::PathRefused:
            return 1;
        case Reach::StartPosition:
        case Reach::Reposition:
            return 2;
        case Reach::PrintRange:
            return 3;
        case Reach::PrintEnd:
            return 4;
        case Reach::ExtractRange:
            return 5;
        case Reach::ExtractEnding:
            return 6;
        case Reach::FindPrompt:
        case Reach::FindOddHex:
            return 7;
        default:
            return -1;
    }
}

// Collects the digits from the lowest up, putting each in front. The value must not be negative,
// as the remainder would then index before the table; the callers keep theirs at 0 or more.
std::string hexDigits(long long value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    // The test comes last so that 0 still yields a digit.
    do {
        text.insert(text.begin(), digits[value % 16]);
        value /= 16;
    } while (value > 0);
    // Two digits make a byte, so the count is made even: 300 is 12C and becomes 012C, and 0
    // becomes 00.
    if (text.size() % 2 != 0) text.insert(text.begin(), '0');
    return text;
}

std::string trimmed(std::string text) {
    // For text that is empty or all blanks the search gives npos, and npos + 1 wraps to 0, so the
    // whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

// Makes one key press of each byte. The cast keeps a byte above 127 at its own value where char is
// signed.
std::deque<Action> Explorer::typed(const std::string& text, bool enter) {
    std::deque<Action> keys;
    for (const char c : text)
        keys.push_back(charKey(static_cast<std::uint8_t>(c)));
    if (enter) keys.push_back(charKey(keycode::Enter));
    return keys;
}

std::deque<Action> Explorer::number(long long value, bool hex, bool enter) {
    // The HEX text has an even count of digits, two at least, so dropping one below leaves an odd
    // count and never an empty text: 300 gives 012C, then 012.
    std::string text = hex ? hexDigits(value) : std::to_string(value);
    // Now and then an odd count of HEX digits, which the fields refuse.
    if (hex && chance(4)) text.pop_back();
    std::deque<Action> keys = typed(text, enter);
    // The fields open with a 0 (HEX 00) in front; a long number takes its places too.
    if (text.size() > (hex ? 4u : 6u)) {
        // Put in front of the digits, one press for each zero of an opening HEX 00. For 70000 in
        // HEX the text is 011170, six digits and over the four allowed, so both go in; 300, as
        // 012C, is typed without them.
        keys.push_front(charKey(keycode::Backspace));
        keys.push_front(charKey(keycode::Backspace));
    }
    return keys;
}

// Replaces any earlier plan and ties the new one to the field of the present screen. The first key
// is returned at once and next() hands out the others, one a call, while the screen stays in that
// group. keys must not be empty, since the first is taken without a check.
Action Explorer::planned(const Observation& now, std::deque<Action> keys) {
    plan_ = std::move(keys);
    planGroup_ = fieldGroup(now.screen);
    Action first = plan_.front();
    plan_.pop_front();
    return first;
}

// One roll is held against rising bounds, so the share of each kind is the gap between its bound
// and the one before: 35 in 100 for printable characters, 12 for control codes, 3 for codes from
// 127 up, 25 for named keys, 2 for any scan code, 11 for terminal bytes, 8 for a resize and 4 for
// idling. Moving one bound changes the share of both its neighbours.
Action Explorer::noise() {
    const std::size_t roll = below(100);
    if (roll < 35) return charKey(static_cast<std::uint8_t>(32 + below(95)));
    if (roll < 47) {
        constexpr std::uint8_t common[] = {keycode::Enter, keycode::Esc, keycode::Backspace,
                                           keycode::Tab};
        // Half the draws come from the four common keys, the others from 1 to 31, so a character
        // key of 0 is not sent from here.
        return charKey(chance(50) ? pick(common) : static_cast<std::uint8_t>(1 + below(31)));
    }
    if (roll < 50) return charKey(static_cast<std::uint8_t>(127 + below(129)));
    if (roll < 75) return scanKey(pick(namedScans));
    if (roll < 77) return scanKey(static_cast<std::uint8_t>(below(256)));
    Action action;
    action.kind = Action::Kind::Bytes;
    action.bytes = pick(terminalBytes);
    if (roll < 88) return action;
    // A resize: the terminal is too small for a moment, and what is typed meanwhile is dropped.
    action.bytes = std::string(pick(terminalBytes)) + pick(terminalBytes);
    // From 0 to the full length, both included, so the cut may fall inside an escape sequence and
    // leave its tail to be read as ordinary keys.
    action.dropped = below(action.bytes.size() + 1);
    if (roll < 96) return action;
    // Starts afresh, so that the bytes and the dropped count filled in above do not travel with an
    // idle action.
    action = Action{};
    action.kind = Action::Kind::Idle;
    action.polls = static_cast<int>(1 + below(3));
    return action;
}

// Operation and error are drawn apart from each other. Some cases in policy() overwrite both
// afterwards and keep only the draw of untilCleared, so whatever they put there does not pass the
// exception for SetAttr below.
Action Explorer::fault() {
    Action action;
    action.kind = Action::Kind::Fault;
    action.op = pick(faultOps);
    action.error = pick(faultKinds);
    // One fault in five is marked to last until cleared; the ClearFaults actions from next() and
    // retryKey() are there to end such a spell.
    action.untilCleared = chance(20);
    // An attribute change that finds no file means the file has gone, and giving its attribute
    // back rightly ends there; the fixture's files never go.
    if (action.op == FileOp::SetAttr &&
        (action.error == FileError::NotFound || action.error == FileError::PathNotFound))
        action.error = FileError::NotReady;
    return action;
}

Action Explorer::takeBackupName() {
    Action action;
    action.kind = Action::Kind::TakeBackupName;
    action.op = pick(copyOps);
    // The error is drawn whether or not this is set, so whoever carries the action out has to look
    // at withFault first.
    action.withFault = chance(80);
    action.error = pick(copyFaults);
    return action;
}

// Writes stopped at a file-size limit: mostly low, where the small files and targets end.
Action Explorer::sizeLimit() {
    Action action;
    action.kind = Action::Kind::SizeLimit;
    // About 52 in 100 limits fall under 400: the half drawn there, and one in thirty of the half
    // spread up to 11,999. A limit of 0 can occur.
    action.limit = static_cast<long long>(chance(50) ? below(400) : below(12'000));
    return action;
}

// viewed may be null when no file is viewed. burst is set to true only for the action that begins
// a burst; the noise that follows from burstLeft_ is returned with it false.
Action Explorer::next(const Observation& now, const Content* viewed, bool& burst) {
    burst = false;
    if (burstLeft_ > 0) {
        --burstLeft_;
        return noise();
    }
    // The screen is compared by its field group and not by itself, so a refusal shown over the
    // same field does not break the plan off.
    if (!plan_.empty() && fieldGroup(now.screen) == planGroup_) {
        Action action = plan_.front();
        plan_.pop_front();
        return action;
    }
    // Reached with keys left over when the screen has left the field. They are thrown away, or
    // digits meant for a position would answer the next window.
    plan_.clear();
    // Out of 1000: 35 for a fault or size limit, 15 to clear faults, 8 to begin a burst, 92 for a
    // single piece of noise, and the other 850 for policy(). These draws come between plans and
    // not within one, as a running plan returns above.
    const std::size_t roll = below(1000);
    if (roll < 35) return chance(15) ? sizeLimit() : fault();
    if (roll < 50) {
        Action action;
        action.kind = Action::Kind::ClearFaults;
        return action;
    }
    if (roll < 58) {
        burst = true;
        // One to eight more after the action returned here, so a burst is two to nine actions
        // long. The plan is already empty at this point, so nothing is resumed afterwards.
        burstLeft_ = static_cast<int>(1 + below(8));
        return noise();
    }
    if (roll < 150) return noise();
    return policy(now, viewed);
}

// The retry windows: Enter, often after the fault was put right, or Esc.
Action Explorer::retryKey(int enterPercent) {
    // With 65 given, about 65 in 100 draws retry, half of them clearing the faults first, about 30
    // send Esc and about 5 are noise. With 100 it always retries.
    if (chance(enterPercent)) {
        if (chance(50)) {
            Action clear;
            clear.kind = Action::Kind::ClearFaults;
            // Clearing is an action of its own, so the Enter has to wait for the next call. The
            // group is set to -1 by hand because the retry windows have no field; with another
            // number next() would drop the Enter.
            plan_ = {charKey(keycode::Enter)};
            planGroup_ = -1;
            return clear;
        }
        return charKey(keycode::Enter);
    }
    return chance(85) ? charKey(keycode::Esc) : noise();
}

Action Explorer::browserKey(const Observation& now) {
    // A visit often goes straight for an entry that has something to say: a read-only file, a
    // directory, a link, a pipe.
    if (!browsing_) {
        // Makes the goal hold for the whole visit instead of being drawn anew at each key.
        // policy() resets the flag when it is called on a screen that is not a browser.
        browsing_ = true;
        constexpr const char* wanted[] = {"SUB", "ALIAS.BIN", "PIPE.BIN", "DANGLE.BIN"};
        // While extracting, 50 in 100 visits look for RO.BIN, 20 for one of the wanted names and
        // 30 for nothing; in the other browsers it is 20, 32 and 48. An empty goal means wandering
        // by the random mix below.
        browserGoal_ = chance(now.screen == Reach::ExtractBrowser ? 50 : 20) ? "RO.BIN"
                       : chance(40)                                          ? pick(wanted)
                                                                             : "";
    }
    // Looks for the goal in the six rows on show, with the padding cut off, and answers with the
    // row's letter: the third row gives C. If it is not on show the list is moved down. One time
    // in ten the search is passed over for the random mix, which has Esc in it, so a visit ends
    // even when the goal is nowhere in the list.
    if (!browserGoal_.empty() && chance(90)) {
        for (int row = 0; row < 6; ++row) {
            if (trimmed(now.textAt(11 + row, 54, 12)) == browserGoal_) {
                // Cleared once chosen, so that the same entry is not picked over and over if the
                // browser stays open.
                browserGoal_.clear();
                return charKey(static_cast<std::uint8_t>('A' + row));
            }
        }
        return scanKey(scan::Down);
    }
    const std::size_t roll = below(100);
    if (roll < 25) return scanKey(scan::Down);
    if (roll < 31) return scanKey(scan::Up);
    if (roll < 43) return scanKey(scan::PgDn);
    if (roll < 47) return scanKey(scan::PgUp);
    if (roll < 72) return charKey(keycode::Enter);
    if (roll < 84) return charKey(static_cast<std::uint8_t>("ABCDEFabf"[below(9)]));
    if (roll < 89) return scanKey(scan::F1);
    if (roll < 94) return scanKey(scan::F2);
    return charKey(keycode::Esc);
}

Action Explorer::pathKey(const Observation& now) {
    // What to type depends on what the field already holds, so it is read back from the screen and
    // not remembered.
    const std::string field = trimmed(now.fileName);
    if (now.screen == Reach::LoadPath ||
        (now.screen == Reach::PathRefused && now.purpose == NamePurpose::Load)) {
        // The other drive: Backspace down to the drive letter, which jumps over ":\\".
        if (chance(8)) {
            constexpr const char* names[] = {"DATA.BIN", "OTHER.BIN", "DIR\\DEEP.BIN", "NONE.BIN"};
            std::deque<Action> keys(field.size() + 1, charKey(keycode::Backspace));
            keys.push_back(charKey('D'));
            for (Action& key : typed(pick(names)))
                keys.push_back(key);
            return planned(now, std::move(keys));
        }
        // An empty field or one ending in a backslash has no file name yet, so one can be typed
        // behind it. Otherwise a name is there, and the draws further down enter it, shorten it,
        // press F1 or give up.
        if (field.empty() || field.back() == '\\') {
            // The files at the size limit, whose end cell takes no byte, more often than others.
            if (chance(14)) return planned(now, typed(chance(50) ? "CAP.BIN" : "OVER.BIN"));
            if (chance(85)) return planned(now, typed(pick(loadNames)));
            return chance(50) ? scanKey(scan::F1) : charKey(keycode::Esc);
        }
        const std::size_t roll = below(100);
        if (roll < 40) return charKey(keycode::Enter);
        if (roll < 65) {
            std::deque<Action> keys(field.size() > 3 ? 1 + below(field.size() - 3) : 1,
                                    charKey(keycode::Backspace));
            return planned(now, std::move(keys));
        }
        if (roll < 85) return scanKey(scan::F1);
        return charKey(keycode::Esc);
    }
    // Create and extract take a directory.
    if (chance(8)) {
        std::deque<Action> keys(field.size() + 1, charKey(keycode::Backspace));
        keys.push_back(charKey('D'));
        keys.push_back(charKey(keycode::Enter));
        return planned(now, std::move(keys));
    }
    const std::size_t roll = below(100);
    if (roll < 50) return charKey(keycode::Enter);
    if (roll < 72) return scanKey(scan::F1);
    if (roll < 82) return planned(now, typed(field.ends_with("SUB\\") ? "" : "SUB\\"));
    if (roll < 86) return planned(now, typed("NOSUCH\\"));
    if (roll < 93) return planned(now, {charKey(keycode::Backspace)});
    return charKey(keycode::Esc);
}

// Used while edit mode is off. F1, at 20 in 100, is also the key policy() sends to take a file at
// the size limit into editing.
Action Explorer::viewerKey() {
    const std::size_t roll = below(100);
    if (roll < 20) return scanKey(scan::F1);
    if (roll < 27) return scanKey(scan::F2);
    if (roll < 33) return scanKey(scan::F3);
    if (roll < 41) return scanKey(scan::F4);
    if (roll < 47) return scanKey(scan::F5);
    if (roll < 55) return scanKey(scan::F8);
    if (roll < 63) return scanKey(scan::F9);
    if (roll < 85) {
        constexpr std::uint8_t moves[] = {scan::Up, scan::Down, scan::PgUp, scan::PgDn};
        return scanKey(pick(moves));
    }
    if (roll < 89) return scanKey(scan::End);
    if (roll < 94) return charKey(static_cast<std::uint8_t>(32 + below(95)));
    return scanKey(chance(50) ? scan::F6 : scan::F7);
}

Action Explorer::editKey(const Observation& now) {
    const bool hex = now.mode == DisplayMode::Hex;
    // A file at the size limit is edited towards its end cell, which takes no byte.
    if (now.fileLength >= Viewing::maxLength && now.editCell != now.eofCell && chance(60))
        return scanKey(chance(50) ? scan::Down : scan::Right);
    const std::size_t roll = below(100);
    if (roll < 36) {
        // Codes 1 to 255, control codes such as Enter and Esc among them.
        if (!hex) return charKey(static_cast<std::uint8_t>(1 + below(255)));
        // Only the first digit of a byte. The second is chosen by policy() when the screen reads
        // as HexSecondDigit, so it may also fail to come.
        return charKey(static_cast<std::uint8_t>("0123456789ABCDEFabcdef"[below(22)]));
    }
    if (roll < 41) return scanKey(scan::F6);
    if (roll < 49) return scanKey(scan::F7);
    if (roll < 76) {
        constexpr std::uint8_t moves[] = {scan::Left, scan::Right, scan::Up, scan::Down};
        return scanKey(pick(moves));
    }
    if (roll < 80) return scanKey(chance(50) ? scan::PgUp : scan::PgDn);
    if (roll < 84) return scanKey(scan::F1);
    if (roll < 88) return scanKey(scan::F8);
    if (roll < 98) {
        constexpr std::uint8_t features[] = {scan::F2, scan::F3, scan::F4, scan::F5, scan::F9};
        return scanKey(pick(features));
    }
    return scanKey(scan::End);
}

// Four times in five the bytes are taken from the file itself, one to four from a random place, so
// that searches have something to find; random bytes alone would seldom match.
std::deque<Action> Explorer::findString(const Observation& now, const Content* viewed) {
    const bool hex = now.mode == DisplayMode::Hex;
    std::string needle;
    // Without a viewed file, or with an empty one, the length is 0 and the random bytes are used,
    // so below() is not asked to draw from nothing. Places past Viewing::maxLength are left out.
    const long long length = viewed ? std::min(viewed->size(), Viewing::maxLength) : 0;
    if (length > 0 && chance(80)) {
        const long long at = static_cast<long long>(below(static_cast<std::size_t>(length)));
        needle = viewed->slice(at, static_cast<long long>(1 + below(4)));
    } else {
        for (std::size_t n = 1 + below(3); n > 0; --n)
            needle.push_back(static_cast<char>(below(256)));
    }
    std::deque<Action> keys;
    for (const char c : needle) {
        const auto b = static_cast<std::uint8_t>(c);
        if (hex) {
            // In HEX each byte is two keys, with the leading zero kept: 10 is typed as 0 and A.
            for (const char digit : hexDigits(b).substr(0, 2))
                keys.push_back(charKey(static_cast<std::uint8_t>(digit)));
        } else {
            // Outside HEX a zero byte is sent as F2 and not as a character.
            keys.push_back(b == 0 ? scanKey(scan::F2) : charKey(b));
        }
    }
    // Takes off the last digit before F1 is added, which leaves an odd count.
    if (hex && chance(4)) keys.pop_back();
    if (chance(5)) keys.push_back(scanKey(scan::F3));
    keys.push_back(scanKey(scan::F1));
    return keys;
}

Action Explorer::policy(const Observation& now, const Content* viewed) {
    const bool browser = now.screen == Reach::BrowserFiles ||
                         now.screen == Reach::BrowserDirectories ||
                         now.screen == Reach::ExtractBrowser;
    // Ends the visit, so the next one draws a new goal. Noise and planned keys do not pass through
    // here, so a browser left and entered again with only those between keeps its old goal.
    if (!browser) browsing_ = false;
    const bool hex = now.mode == DisplayMode::Hex;
    // Held at 0 for an empty file, so that below(lastByte + 1) in the cases further down has at
    // least one number to draw from.
    const long long lastByte = std::max(0LL, now.fileLength - 1);
    const auto anyKey = [&] { return chance(60) ? charKey(keycode::Enter) : noise(); };
    // Another program makes the extract target's name a link to the viewed file once the target
    // is chosen: at once, or just before the program next opens the name (the look at a typed
    // target, the delete and make anew of F1, the first copy of a picked one).
    constexpr Reach relinkScreens[] = {Reach::ExtractPath,     Reach::ExtractExists,
                                       Reach::ExtractNotReady, Reach::ExtractRange,
                                       Reach::ExtractEnding,   Reach::ExtractCopyFailure};
    if (std::find(std::begin(relinkScreens), std::end(relinkScreens), now.screen) !=
            std::end(relinkScreens) &&
        chance(6)) {
        Action relink;
        relink.kind = Action::Kind::Relink;
        relink.symbolic = chance(50);
        // At ExtractPath the change always waits for the next open, because the directory can
        // still be edited there and the target is not yet settled.
        relink.beforeOpen = now.screen == Reach::ExtractPath || chance(50);
        return relink;
    }
    switch (now.screen) {
        case Reach::MainMenu: {
            const std::size_t roll = below(100);
            if (roll < 50) return scanKey(scan::F1);
            if (roll < 78) return scanKey(scan::F2);
            if (roll < 91) return scanKey(scan::F3);
            if (roll < 93) return scanKey(scan::F9);
            if (roll < 98) return charKey(keycode::Esc);
            return noise();
        }
        case Reach::MenuQuit:
            return charKey(chance(20) ? 'Y' : 'n');
        // The fault is not a key, so the question stays open and a later call answers it, with the
        // fault then in place.
        case Reach::ViewerQuit:
            // Giving a read-only file its attribute back may meet a disk that refuses.
            if (now.attributeCleared && chance(30)) {
                Action refuse = fault();
                refuse.op = FileOp::SetAttr;
                refuse.error = FileError::NotReady;
                return refuse;
            }
            return charKey(chance(45) ? 'y' : 'N');
        case Reach::Colours:
            return chance(90)
                       ? charKey(static_cast<std::uint8_t>("ABCDEFGHIJKLMNOabhio"[below(20)]))
                       : noise();
        case Reach::LoadPath:
        case Reach::CreatePath:
        case Reach::ExtractPath:
        case Reach::PathRefused:
            return pathKey(now);
        case Reach::CreateName:
        case Reach::ExtractName:
        case Reach::NameRefused: {
            const bool extract = now.purpose == NamePurpose::Extract;
            const std::size_t roll = below(100);
            // For create the first test does not hold, so rolls under 18 go on to typing a name:
            // 88 in 100 there against 70 for extract.
            if (extract && roll < 18) return scanKey(scan::F1);
            if (roll < 88)
                // A read-only file, which is never overwritten, more often than others.
                return planned(now, typed(chance(25)   ? "RO.BIN"
                                          : chance(50) ? pick(newNames)
                                                       : pick(takenNames)));
            if (roll < 91) return charKey(keycode::Enter);
            if (roll < 94) return charKey(static_cast<std::uint8_t>("*?+ "[below(4)]));
            return charKey(keycode::Esc);
        }
        case Reach::DriveBox: {
            const std::size_t roll = below(100);
            if (roll < 48) return charKey(chance(80) ? 'C' : 'c');
            if (roll < 60) return charKey(chance(80) ? 'D' : 'd');
            if (roll < 72) return charKey(keycode::Enter);
            if (roll < 82) return scanKey(chance(50) ? scan::Up : scan::Down);
            if (roll < 92) return charKey(static_cast<std::uint8_t>("ABDZ"[below(4)]));
            return charKey(keycode::Esc);
        }
        case Reach::BrowserFiles:
        case Reach::BrowserDirectories:
        case Reach::ExtractBrowser:
            return browserKey(now);
        case Reach::CreateOverwrite:
            return chance(95) ? charKey(chance(65) ? 'Y' : 'n') : noise();
        case Reach::ReadOnlyQuestion:
            return charKey(chance(85) ? 'y' : 'N');
        case Reach::LongFileNotice:
            return chance(90) ? charKey(chance(75) ? keycode::Enter : keycode::Esc) : noise();
        case Reach::BackupQuestion: {
            // The first two choices do not answer the question; a later call does. Taking the
            // backup's name has to be armed here, since the checker ties it to the backup begun
            // from this very screen.
            const std::size_t roll = below(100);
            if (roll < 8) return fault();
            if (roll < 18) return takeBackupName();
            if (roll < 52) return charKey(chance(80) ? 'Y' : 'y');
            if (roll < 90) return charKey(chance(80) ? 'N' : 'n');
            if (roll < 97) return charKey(keycode::Esc);
            return noise();
        }
        case Reach::PrintCharacters:
            return charKey(chance(50) ? 'Y' : 'N');
        case Reach::ExtractComplete:
            return charKey(chance(40) ? 'Y' : 'n');
        case Reach::StartPosition:
        case Reach::Reposition: {
            // Clearing a read-only file's attribute may meet a disk that refuses.
            if (now.attributeToClear && chance(12)) {
                Action refuse = fault();
                refuse.op = FileOp::SetAttr;
                refuse.error = FileError::NotReady;
                return refuse;
            }
            // Near the end, where the last cells and the size limit are.
            const bool nearEnd = chance(now.fileLength >= Viewing::maxLength ? 75 : 15);
            // 40 is the lowest roll that takes the second branch below, which types a place up to
            // 59 bytes before the last one. With 500 bytes the last is 499, and a draw of 20 gives
            // 479, typed in HEX as 01DF. If the bounds below move, this number must move with
            // them.
            const std::size_t roll = nearEnd ? 40 : below(100);
            if (roll < 40) return charKey(keycode::Enter);
            if (roll < 55)
                return planned(
                    now, number(std::max(0LL, lastByte - static_cast<long long>(below(60))), hex));
            if (roll < 88)
                return planned(
                    now,
                    number(static_cast<long long>(below(static_cast<std::size_t>(lastByte + 1))),
                           hex));
            // Places the file does not have: for one of 500 bytes, 500 to 549.
            if (roll < 93)
                return planned(now, number(lastByte + 1 + static_cast<long long>(below(50)), hex));
            return charKey(keycode::Esc);
        }
        case Reach::PrintRange: {
            const std::size_t roll = below(100);
            if (roll < 10) return charKey(keycode::Enter);
            if (roll < 95) {
                // Starts at most 299 bytes before the last one, so a print that runs to the end of
                // the file stays short.
                const long long back = static_cast<long long>(below(300));
                return planned(now, number(std::max(0LL, lastByte - back), hex));
            }
            return charKey(keycode::Esc);
        }
        case Reach::PrintEnd: {
            const std::size_t roll = below(100);
            if (roll < 65) return charKey(keycode::Enter);
            if (roll < 93) {
                // Empties the field before the new end is typed. number() may put two more
                // Backspaces in front of a long value.
                std::deque<Action> keys(8, charKey(keycode::Backspace));
                for (Action& key :
                     number(std::max(0LL, lastByte - static_cast<long long>(below(40))), hex))
                    keys.push_back(key);
                return planned(now, std::move(keys));
            }
            return charKey(keycode::Esc);
        }
        case Reach::PrinterReady: {
            if (chance(30)) {
                Action action;
                action.kind = Action::Kind::PrinterFault;
                // The cast takes it that Printer has the values 0 to 3; a kind added to it is not
                // drawn until this count grows too.
                action.printer = static_cast<Action::Printer>(below(4));
                action.after = static_cast<int>(below(3));
                action.times = static_cast<int>(1 + below(2));
                return action;
            }
            return chance(88) ? charKey(keycode::Enter) : charKey(keycode::Esc);
        }
        case Reach::Printing: {
            // Mostly waits and lets the print run on, as an Esc may cut it short before there is
            // much to check.
            if (chance(93)) {
                Action idle;
                idle.kind = Action::Kind::Idle;
                return idle;
            }
            return chance(70) ? charKey(keycode::Esc) : noise();
        }
        case Reach::PrinterNotReady:
            return chance(65) ? charKey(keycode::Enter) : charKey(keycode::Esc);
        case Reach::FindPrompt: {
            const std::size_t roll = below(100);
            if (roll < 85) return planned(now, findString(now, viewed));
            if (roll < 92) {
                constexpr std::uint8_t edits[] = {scan::Left, scan::Right, scan::F3, scan::F1};
                return scanKey(pick(edits));
            }
            return charKey(keycode::Esc);
        }
        case Reach::ExtractRange: {
            if (chance(5)) return charKey(keycode::Esc);
            // Usually a byte the file has, and one time in twenty a place 1 to 9 past the last
            // one.
            const long long first =
                chance(95) ? static_cast<long long>(below(static_cast<std::size_t>(lastByte + 1)))
                           : lastByte + 1 + static_cast<long long>(below(9));
            return planned(now, number(first, hex));
        }
        case Reach::ExtractEnding: {
            if (chance(4)) return charKey(keycode::Esc);
            // A file-size limit that the range's copy meets, mostly in the middle of a block.
            if (chance(8)) {
                Action limit = sizeLimit();
                // Never below the total extracted so far, so what is already written fits and the
                // limit is met by a later write: a total of 1000 gives 1000 to 1399.
                limit.limit = now.extractTotal + static_cast<long long>(below(400));
                return limit;
            }
            // The start typed in the field before is read back from the screen, as it is not
            // remembered between calls; 0 stands in when no number can be read there.
            const long long first = now.numberAt(13, 44, hex, true).value_or(0);
            const std::size_t roll = below(100);
            // Up to 299 bytes on in 80 of 100 draws, up to 19,999 in 15, and 1 to 3 bytes before
            // the start in 5. The result is then held within bounds: with 499 as the last byte, a
            // start of 480 and a span of 100 give 499 and not 580.
            const long long span = roll < 80   ? static_cast<long long>(below(300))
                                   : roll < 95 ? static_cast<long long>(below(20000))
                                               : -1 - static_cast<long long>(below(3));
            return planned(
                now, number(std::clamp(first + span, 0LL, lastByte + (roll < 97 ? 0 : 5)), hex));
        }
        case Reach::ExtractExists: {
            const std::size_t roll = below(100);
            if (roll < 45) return charKey(keycode::Enter);
            if (roll < 85) return scanKey(scan::F1);
            return charKey(keycode::Esc);
        }
        case Reach::Viewer:
            // A file at the size limit is for editing at its end.
            if (!now.editOn && now.fileLength >= Viewing::maxLength && chance(40))
                return scanKey(scan::F1);
            return now.editOn ? editKey(now) : viewerKey();
        case Reach::HexSecondDigit:
            return chance(88)
                       ? charKey(static_cast<std::uint8_t>("0123456789ABCDEFabcdef"[below(22)]))
                       : noise();
        case Reach::RestoreAttribute:
            // Does not give up from here: Enter each time, half the time after clearing the
            // faults, which also gets past a fault that lasts until cleared.
            return retryKey(100);
        case Reach::ViewedFileError:
        case Reach::BackupFailure:
        case Reach::WriteTestFailure:
        case Reach::AttributeFailure:
        case Reach::LoadError:
        case Reach::CreateMessage:
        case Reach::ExtractTargetRefused:
        case Reach::ExtractNotReady:
        case Reach::ExtractCopyFailure:
        case Reach::ExtractRefused:
        case Reach::ExtractPickedReadOnly:
        case Reach::BackupSameName:
            return retryKey(65);
        case Reach::Found:
        case Reach::NotFound:
        case Reach::FindOddHex:
        case Reach::PositionRefused:
        case Reach::PrintRefused:
        case Reach::BrowserNotice:
        case Reach::DriveNotInstalled:
        case Reach::CreateRefused:
        case Reach::ExtractSameFile:
        case Reach::Malfunction:
            return anyKey();
        // Takes in Reach::Unknown and any screen without a case of its own, so a newly added
        // screen still gets input, only without aim.
        default:
            return noise();
    }
}

}  // namespace zephyra::keyfuzz
