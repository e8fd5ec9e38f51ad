/*
 * Takes a snapshot of the running program at a key wait and works out which screen it shows.
 * observe gathers the screen, the window stack and the session state from the context, asks the
 * host which files the current names reach, and ends by calling classify on the result. classify
 * goes by the newest window's exact place and size and, where screens share a frame, by text,
 * cursor row or copied state. A window moved or resized in the program has to be changed here too,
 * or its waits are no longer recognised.
 */
#include "fuzz/Observation.h"

#include <algorithm>
#include <array>

#include "viewer/NumberFormats.h"

namespace zephyra::keyfuzz {

namespace {

// Indexed by the value of Reach, so the order must follow the enum exactly. A name too many does
// not compile, but one too few leaves an empty name at the end, and a swapped pair mislabels the
// report without any error.
constexpr std::array<std::string_view, reachCount> reachNames = {
    "main menu",
    "quit question (main menu)",
    "change colours",
    "path prompt (load)",
    "load error",
    "read-only question",
    "attribute change failure",
    "long file notice",
    "start position",
    "start position refused",
    "name field (create)",
    "path prompt (create)",
    "name refused",
    "path refused",
    "drive box",
    "drive not installed",
    "browser (files)",
    "browser (directories)",
    "browser notice",
    "overwrite question (create)",
    "read-only file not overwritten",
    "create disk message",
    "viewer",
    "second hex digit",
    "backup question",
    "backup copy failure",
    "backup would have the same name",
    "write test failure",
    "viewed file error",
    "attribute restore failure",
    "quit question (viewer)",
    "reposition",
    "print: first byte",
    "print: last byte",
    "print: value refused",
    "print: characters question",
    "print: printer prompt",
    "print: printing",
    "print: printer not ready",
    "find prompt",
    "find: odd hex digits",
    "find: found",
    "find: not found",
    "name field (extract)",
    "path prompt (extract)",
    "browser (extract target)",
    "extract: same file",
    "extract: target exists",
    "extract: target refused",
    "extract: disk not ready",
    "extract: first byte",
    "extract: last byte",
    "extract: value refused",
    "extract: copy failure",
    "extract: range done",
    "extract: picked read-only",
    "program malfunction",
    "HEX mode",
    "edit mode (ASCII)",
    "edit mode (HEX)",
    "byte typed (ASCII)",
    "byte typed (HEX)",
    "zero byte (F6)",
    "undo (F7)",
    "byte appended",
    "capped file refused a byte",
    "backup made",
    "write test passed",
    "another program under the backup's name",
    "another program's file kept",
    "file created",
    "file replaced by create",
    "extract target created",
    "extract target overwritten",
    "range extracted",
    "extract target's name made a link to the viewed file",
    "extract target met as a link to the viewed file, refused",
    "write stopped by a file-size limit",
    "pages printed",
    "print cut short",
    "printer fault",
    "find again",
    "disk fault met",
    "resize",
    "burst",
    "colours changed",
    "monochrome (F9)",
    "program quit",
    "unknown screen",
};

bool purposeIs(const Observation& o, NamePurpose purpose) {
    return o.purpose == purpose;
}

// The screen a key wait stands on, told by the newest window's place and text.
Reach classify(const Observation& o) {
    // Told by its text before the depth is looked at, so it is recognised whatever windows are
    // open underneath.
    if (o.shows(10, 1, "PROGRAM MALFUNCTION")) return Reach::Malfunction;
    // With no window open there is no frame to compare, so the open file, the menu text and the
    // cursor decide.
    if (o.depth == 0) {
        // The menu forgets its window: the main menu waits with none open.
        if (!o.fileOpen)
            return o.shows(9, 32, "  F1 = View/Edit/Extract") ? Reach::MainMenu : Reach::Unknown;
        // The second digit of a HEX byte is typed with the cursor showing after the first.
        return o.cursor.visible ? Reach::HexSecondDigit : Reach::Viewer;
    }
    // observe copies no more than capacity entries, so a deeper stack is only partly held in
    // windows and its frames are not compared.
    if (o.depth > WindowStack::capacity) return Reach::Unknown;
    // All four numbers must match. No frame below is listed for two different results, so the
    // order of the tests does not matter, but a new frame must differ from the others or be told
    // apart inside a shared test.
    const auto is = [&o](int top, int left, int height, int width) {
        return o.topIs(top, left, height, width);
    };
    if (is(11, 25, 3, 34)) return Reach::MenuQuit;
    if (is(7, 7, 8, 65)) return Reach::Colours;
    // Three prompts share this frame. A purpose that is neither Load nor Create counts as the
    // extract path.
    if (is(11, 2, 7, 77)) {
        if (purposeIs(o, NamePurpose::Load)) return Reach::LoadPath;
        return purposeIs(o, NamePurpose::Create) ? Reach::CreatePath : Reach::ExtractPath;
    }
    if (is(6, 10, 8, 46))
        return purposeIs(o, NamePurpose::Create) ? Reach::CreateName : Reach::ExtractName;
    if (is(12, 9, 3, 49)) return Reach::NameRefused;
    if (is(16, 19, 3, 42)) return Reach::PathRefused;
    if (is(7, 31, 12, 28)) return Reach::DriveBox;
    if (is(11, 25, 4, 35) || is(16, 25, 4, 35)) return Reach::DriveNotInstalled;
    // The mode is tested first, so choosing a directory for an extract target counts as
    // BrowserDirectories and not as ExtractBrowser.
    if (is(5, 48, 16, 32)) {
        if (o.browserMode == BrowserMode::Directories) return Reach::BrowserDirectories;
        return purposeIs(o, NamePurpose::Extract) ? Reach::ExtractBrowser : Reach::BrowserFiles;
    }
    if (is(16, 23, 3, 48) || is(16, 7, 3, 67) || is(17, 10, 3, 59) || is(17, 23, 4, 45))
        return Reach::BrowserNotice;
    if (is(10, 20, 4, 40)) return Reach::LoadError;
    if (is(16, 23, 3, 53)) return Reach::ReadOnlyQuestion;
    if (is(17, 18, 4, 49) || is(17, 18, 4, 57)) return Reach::AttributeFailure;
    if (is(17, 4, 3, 71)) return Reach::RestoreAttribute;
    if (is(10, 13, 5, 56)) return Reach::LongFileNotice;
    if (is(10, 10, 5, 54)) return o.repositionFromViewer ? Reach::Reposition : Reach::StartPosition;
    if (is(13, 15, 4, 42)) return Reach::PositionRefused;
    // The same frame reports both failures. A file operation still recorded in the viewing means
    // the viewed file's error, and None means the write test.
    if (is(11, 6, 4, 67))
        return o.fileOp != ViewedFileOp::None ? Reach::ViewedFileError : Reach::WriteTestFailure;
    if (is(12, 23, 3, 34)) return Reach::ViewerQuit;
    if (is(11, 12, 4, 56)) return Reach::BackupQuestion;
    if (is(13, 6, 4, 67)) return Reach::BackupFailure;
    if (is(13, 16, 4, 55)) return Reach::BackupSameName;
    // This frame and the next differ by one column of width. Only the wider one can carry the
    // read-only refusal, so only there is the text read.
    if (is(16, 6, 3, 68))
        return o.shows(17, 8, "FILE IS READ ONLY") ? Reach::CreateRefused : Reach::CreateMessage;
    if (is(16, 6, 3, 67)) return Reach::CreateMessage;
    if (is(10, 16, 3, 48))
        return o.shows(11, 18, "FILE ALREADY EXISTS") ? Reach::CreateOverwrite : Reach::NotFound;
    // Both positions are typed in one window, so the cursor's row tells them apart: row 12 is the
    // field of the last byte.
    if (is(10, 10, 6, 63)) return o.cursor.row == 12 ? Reach::PrintEnd : Reach::PrintRange;
    if (is(14, 15, 4, 42)) return Reach::PrintRefused;
    // The text is compared with its leading blanks, from column 16. Any other message in this
    // frame counts as a refused value, like the narrower frame above.
    if (is(14, 15, 4, 47))
        return o.shows(15, 16, "   PLEASE READY") ? Reach::PrinterReady : Reach::PrintRefused;
    if (is(12, 13, 4, 44)) return Reach::PrintCharacters;
    if (is(15, 6, 3, 67)) return Reach::PrinterNotReady;
    if (is(9, 20, 10, 41) || is(9, 20, 6, 41)) return Reach::FindPrompt;
    if (is(13, 15, 3, 49)) return Reach::FindOddHex;
    if (is(12, 24, 4, 32)) return Reach::Found;
    if (is(16, 18, 4, 48)) return Reach::ExtractSameFile;
    if (is(16, 18, 4, 52)) return Reach::ExtractExists;
    // Close to the frame of the next test: 4 rows by 66 columns or 3 by 65 at this corner is a
    // refused target, while 4 by 65 is a disk that is not ready.
    if (is(16, 10, 4, 66) || is(16, 20, 4, 45) || is(16, 10, 3, 65))
        return Reach::ExtractTargetRefused;
    if (is(16, 10, 4, 65)) return Reach::ExtractNotReady;
    // As in the print window, the cursor's row tells which field is being typed: row 16 is the
    // last byte.
    if (is(5, 3, 16, 76)) return o.cursor.row == 16 ? Reach::ExtractEnding : Reach::ExtractRange;
    if (is(19, 13, 4, 53)) return Reach::ExtractRefused;
    if (is(19, 13, 4, 55)) return Reach::ExtractCopyFailure;
    if (is(19, 24, 3, 49)) return Reach::ExtractComplete;
    if (is(19, 13, 4, 58)) return Reach::ExtractPickedReadOnly;
    return Reach::Unknown;
}

// Counts the bytes that do not continue a character, which in UTF-8 have the form 10xxxxxx. The
// two bytes C3 A9 give 1, since A9 & C0 is 80 and is skipped.
int codePoints(std::string_view utf8) {
    return static_cast<int>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

// The index is not checked, so reach must be a real enumerator; a loop over them has to stop below
// reachCount.
std::string_view reachName(Reach reach) {
    return reachNames[static_cast<std::size_t>(reach)];
}

bool reachRequired(Reach reach) {
    return reach != Reach::Malfunction && reach != Reach::Unknown;
}

std::string Observation::textAt(int row, int column, int length) const {
    return scripted::screenText(cells, row, column, length);
}

// The length is counted in characters because a cell shows one character, however many bytes it
// has in UTF-8. With text.size() a text outside ASCII would read too many cells and never match.
bool Observation::shows(int row, int column, std::string_view text) const {
    return textAt(row, column, codePoints(text)) == text;
}

// An empty stack matches nothing, which also keeps front() from being called on an empty vector.
bool Observation::topIs(int top, int left, int height, int width) const {
    if (windows.empty()) return false;
    const SavedWindow& w = windows.front();
    return w.top == top && w.left == left && w.height == height && w.width == width;
}

// An empty field reads as 0, not as nothing. In decimal, "12 4" gives 12 with toFirstBlank and 124
// without; a character other than a digit or a blank gives nothing if it is reached. Seven places
// hold at most 9999999, so the sum cannot overflow. toFirstBlank has no effect on HEX.
std::optional<long long> Observation::numberAt(int row, int column, bool hex,
                                               bool toFirstBlank) const {
    const std::string places = textAt(row, column, 7);
    if (!hex) {
        long long value = 0;
        for (const char c : places) {
            if (c == ' ') {
                if (toFirstBlank) break;
                continue;
            }
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        return value;
    }
    // HEX uses six of the seven places, which is three pairs.
    const std::string digits = places.substr(0, 6);
    const std::size_t last = digits.find_last_not_of(' ');
    if (last == std::string::npos) return 0;
    // The count runs to the last character that is not blank: "1A2" ends at index 2, so 3 places
    // are odd and give nothing, while "1A2F" has 4 and is parsed.
    if ((last + 1) % 2 != 0) return std::nullopt;
    return parseHexText(digits);
}

Observation observe(Context& ctx, scripted::ScriptedPlatform& host) {
    Observation o;
    o.cells = ctx.screen.cells();
    o.cursor = ctx.screen.cursor();
    const WindowStack& stack = ctx.screen.windows();
    o.depth = stack.windowDepth;
    // The depth itself is kept as it is and only the copying is limited, so the index stays inside
    // entries and classify can still see that the stack is too deep.
    for (int i = 0; i < std::min(o.depth, WindowStack::capacity); ++i)
        o.windows.push_back(stack.entries[static_cast<std::size_t>(i)]);
    o.keysTaken = host.keyboard.keysTaken();
    o.sleeps = host.keyboard.sleeps();
    const Viewing& viewing = ctx.viewing;
    o.fileOpen = viewing.viewedFile.has_value();
    o.viewedIdentity = viewing.viewedIdentity;
    o.fileOp = viewing.fileOp;
    o.attributeCleared = viewing.attributeCleared;
    o.attributeToClear =
        ctx.readOnly.readOnlyState == ReadOnlyOutcome::ClearForEditing && !viewing.attributeCleared;
    o.wroteBytes = viewing.wroteBytes;
    o.repositionFromViewer = viewing.repositionFromViewer;
    o.fileLength = viewing.fileLength;
    o.pageStart = viewing.pageStart;
    o.mode = ctx.grid.displayMode;
    o.bytesPerRow = ctx.grid.bytesPerRow;
    o.bytesPerPage = ctx.grid.bytesPerPage;
    o.pageBytes = ctx.page.pageBytes;
    o.undoBytes = ctx.page.undoBytes;
    o.eofCell = ctx.page.eofCell;
    o.editOn = ctx.edit.editOn;
    o.editCell = ctx.edit.editCell;
    o.backupDone = ctx.edit.backupDone;
    o.findState = ctx.find.findState;
    o.searchBytes = ctx.find.searchBytes;
    o.searchPos = ctx.find.searchPos;
    o.fileName = ctx.names.fileName;
    o.nameText = ctx.names.nameText;
    o.purpose = ctx.names.namePurpose;
    o.extractTarget = ctx.extract.extractTarget;
    // Takes the name by value because it cuts off the trailing blanks. For a name of blanks alone,
    // find_last_not_of gives npos, npos + 1 wraps to 0, and the whole copy is erased.
    const auto inodeOf = [&host](std::string name) -> std::optional<unsigned long long> {
        name.erase(name.find_last_not_of(' ') + 1);
        const std::optional<FileIdentity> id = host.files().identify(name);
        if (!id) return std::nullopt;
        return id->inode;
    };
    o.fileNameInode = inodeOf(o.fileName);
    o.extractTargetInode = inodeOf(o.extractTarget);
    // Asked of the open target and not of its name, so it can differ from extractTargetInode once
    // the name has been linked to another file. It stays empty when no target is held.
    if (ctx.extract.target) {
        if (const std::optional<FileIdentity> held = host.files().identify(*ctx.extract.target))
            o.heldTargetInode = held->inode;
    }
    o.extractTotal = ctx.extract.extractTotal;
    o.browserMode = ctx.browser.mode;
    o.colours = ctx.colours;
    o.printerJobs = host.printer.jobs.size();
    // Has to come last: classify reads the cells, cursor, windows, purpose, browser mode and
    // viewing state filled in above.
    o.screen = classify(o);
    return o;
}

}  // namespace zephyra::keyfuzz
