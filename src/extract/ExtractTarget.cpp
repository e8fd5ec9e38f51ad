#include "extract/ExtractTarget.h"

#include <optional>
#include <string>

#include "context/Context.h"
#include "extract/RangeCopy.h"
#include "files/CutToDirectory.h"
#include "files/DirectoryBrowser.h"
#include "files/DriveBox.h"
#include "files/NameEntry.h"
#include "files/PathPrompt.h"
#include "screen/MessageWindow.h"

namespace zephyra {

namespace {

// How the choice of the target ended.
enum class Settled { HandOver, Restart, End };
// Where the look at a typed target leads.
enum class Answer { HandOver, Retry, Restart, ReenterPath, End, CurrentFile };

std::string withoutTrailingBlanks(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The target is the current file by its text, or by the host file any other name reaches (a
// link, a second drive on the same directory), which an overwrite would delete.
bool isCurrentFile(Context& ctx, const std::string& target) {
    if (target == ctx.extract.savedName) return true;
    const std::optional<FileHandle>& viewed = ctx.viewing.viewedFile;
    if (!viewed) return false;
    FileSystem& files = ctx.platform.files;
    const std::optional<FileIdentity> targetFile = files.identify(target);
    return targetFile && targetFile == files.identify(*viewed);
}

void refuseCurrentFile(Context& ctx) {
    showMessage(ctx.screen, {16, 18, 4, 48},
                {{17, 20, "CURRENT AND EXTRACT FILES CANNOT BE THE SAME"},
                 {18, 29, "PRESS ANY KEY TO TRY AGAIN"}},
                MessageTone::Short, MessageWait::AnyKey);
}

// Opens the target (creating it empty when missing) and takes its length. The file opened is held
// from here on, so that the file looked at is the file the copy writes, whatever the name reaches
// later.
FileError holdTarget(Context& ctx, std::uint64_t& length) {
    FileSystem& files = ctx.platform.files;
    ExtractState& extract = ctx.extract;
    const FileResult<FileHandle> opened = files.open(extract.extractTarget, OpenMode::ReadWrite);
    if (!opened.ok()) return opened.error;
    extract.target = opened.value;
    const FileResult<std::uint64_t> measured = files.length(opened.value);
    if (!measured.ok()) closeTarget(ctx);
    length = measured.value;
    return measured.error;
}

Answer answerCheckError(Context& ctx, FileError error) {
    Screen& screen = ctx.screen;
    switch (error) {
        case FileError::AccessError:
            if (!showMessage(
                    screen, {16, 10, 4, 66},
                    {{17, 12, "FILE IS READ ONLY OR EXISTING DIRECTORY WITH SAME NAME AS FILE"},
                     {18, 14, "PRESS ◄─┘ TO REENTER FILE NAME OR 'Esc' TO CANCEL EXTRACT"}},
                    MessageTone::Short, MessageWait::RetryOrCancel))
                return Answer::End;
            screen.closeAllWindows();
            showFileLine(ctx, ctx.extract.savedName);
            return Answer::Restart;
        case FileError::PathNotFound:
            if (!showMessage(screen, {16, 20, 4, 45},
                             {{17, 22, "INVALID DRIVE/PATH - PRESS ◄─┘ TO REENTER"},
                              {18, 29, "OR 'Esc' TO CANCEL EXTRACT"}},
                             MessageTone::Short, MessageWait::RetryOrCancel))
                return Answer::End;
            screen.closeWindow();
            ctx.names.fileName = ctx.extract.extractTarget;
            cutToDirectory(ctx.names);
            return Answer::ReenterPath;
        case FileError::DiskFull:
            showMessage(
                screen, {16, 10, 3, 65},
                {{17, 12, "DISK FULL - CANNOT PERFORM EXTRACT - PRESS ANY KEY TO CONTINUE"}},
                MessageTone::Short, MessageWait::AnyKey);
            return Answer::End;
        default:
            if (!showMessage(
                    screen, {16, 10, 4, 65},
                    {{17, 22, "DISK NOT READY OR DISK IS WRITE PROTECTED"},
                     {18, 12, "CORRECT AND PRESS ◄─┘ TO TRY AGAIN OR 'Esc' TO CANCEL EXTRACT"}},
                    MessageTone::Short, MessageWait::RetryOrCancel))
                return Answer::End;
            screen.closeWindow();
            return Answer::Retry;
    }
}

enum class ExistingFile { Append, Overwrite, Cancel };

ExistingFile askAppendOrOverwrite(Context& ctx) {
    showMessage(ctx.screen, {16, 18, 4, 52},
                {{17, 20, "FILE ALREADY EXISTS - PRESS ◄─┘ TO APPEND TO IT,"},
                 {18, 22, "'F1' TO OVERWRITE OR 'Esc' TO CANCEL EXTRACT"}},
                MessageTone::Short, MessageWait::None);
    for (;;) {
        const Key key = ctx.screen.waitKey();
        if (key.is(keycode::Enter)) return ExistingFile::Append;
        if (key.isScan(scan::F1)) return ExistingFile::Overwrite;
        if (key.is(keycode::Esc)) return ExistingFile::Cancel;
    }
}

// Which look at the target an answer's retry repeats.
enum class CheckStep { Open, Delete };

// A typed target: created when missing; an existing one with bytes is appended to or overwritten.
// The file opened is the one checked, held and written: when it is the current file (a link made
// to it since the name was typed), it is refused as always. An overwrite deletes the file agreed
// to only, and another file that takes the name meanwhile (a host name differing only in case) is
// looked at as the target anew.
Answer checkTypedTarget(Context& ctx) {
    FileSystem& files = ctx.platform.files;
    ExtractState& extract = ctx.extract;
    const std::string& target = extract.extractTarget;
    CheckStep step = CheckStep::Open;
    std::optional<FileIdentity> agreed;
    for (;;) {
        FileError error = FileError::None;
        if (step == CheckStep::Delete) {
            if (files.identify(target) == agreed) error = files.deleteFile(target);
            // Gone already (a retry after the delete had succeeded): the overwrite has its way.
            if (error == FileError::NotFound) error = FileError::None;
        }
        std::uint64_t length = 0;
        if (error == FileError::None) error = holdTarget(ctx, length);
        if (error != FileError::None) {
            if (const Answer answer = answerCheckError(ctx, error); answer != Answer::Retry)
                return answer;
            continue;
        }
        if (isViewedFile(ctx, *extract.target)) {
            closeTarget(ctx);
            return Answer::CurrentFile;
        }
        if (length == 0) return Answer::HandOver;
        switch (askAppendOrOverwrite(ctx)) {
            case ExistingFile::Append:
                return Answer::HandOver;
            case ExistingFile::Overwrite:
                agreed = files.identify(*extract.target);
                closeTarget(ctx);
                step = CheckStep::Delete;
                break;
            case ExistingFile::Cancel:
                closeTarget(ctx);
                return Answer::End;
        }
    }
}

// The typed name with its path: the same-file refusal, then the look at the target. A path that
// cannot be reached is typed again in the path field of the prompt still open.
std::optional<Settled> settleTypedTarget(Context& ctx, int promptDepth) {
    NameState& names = ctx.names;
    ExtractState& extract = ctx.extract;
    for (;;) {
        extract.extractTarget = withoutTrailingBlanks(names.fileName + names.nameText);
        const Answer answer =
            isCurrentFile(ctx, extract.extractTarget) ? Answer::CurrentFile : checkTypedTarget(ctx);
        if (answer == Answer::CurrentFile) {
            refuseCurrentFile(ctx);
            ctx.screen.closeAllWindows();
            return Settled::Restart;
        }
        if (answer == Answer::HandOver) return Settled::HandOver;
        if (answer == Answer::Restart) return Settled::Restart;
        if (answer == Answer::End) return Settled::End;
        // A picked path leaves the drive box and the browser above the prompt.
        while (ctx.screen.windowDepth() > promptDepth)
            ctx.screen.closeWindow();
        names.pickedFromList = false;
        if (reenterPathPrompt(ctx) == PromptResult::Cancelled) return std::nullopt;
    }
}

// The file picked in the browser is refused when it is read-only or the current file, and the
// browser takes keys again.
std::optional<Settled> settlePickedTarget(Context& ctx, BrowseOutcome outcome) {
    ExtractState& extract = ctx.extract;
    for (;;) {
        if (outcome == BrowseOutcome::Cancelled) return std::nullopt;
        const auto picked = static_cast<std::size_t>(ctx.browser.pickedIndex);
        if (isReadOnlyFile(ctx.browser.dirListAttr[picked])) {
            if (!showMessage(ctx.screen, {19, 13, 4, 58},
                             {{20, 21, "FILE IS READ ONLY - CANNOT USE FOR EXTRACT"},
                              {21, 15, "PRESS ◄─┘ TO SELECT ANOTHER OR 'Esc' TO CANCEL EXTRACT"}},
                             MessageTone::Short, MessageWait::RetryOrCancel))
                return Settled::End;
            ctx.screen.closeWindow();
        } else {
            extract.extractTarget = withoutTrailingBlanks(ctx.browser.browseResult);
            if (!isCurrentFile(ctx, extract.extractTarget)) return Settled::HandOver;
            refuseCurrentFile(ctx);
        }
        outcome = browserKeyLoop(ctx);
    }
}

// F1 in the name field: the drive box, then the browser in file mode. Nothing when the user
// stepped back out of the box to the name field.
std::optional<Settled> selectTarget(Context& ctx) {
    std::optional<char> drive = openDriveBox(ctx);
    while (drive) {
        if (const std::optional<Settled> settled =
                settlePickedTarget(ctx, openBrowser(ctx, BrowserMode::Files, *drive)))
            return settled;
        if (ctx.browser.windowDrawn) ctx.screen.closeWindow();
        drive = driveBoxLoop(ctx);
    }
    ctx.screen.closeWindow();
    return std::nullopt;
}

void backToNameField(Context& ctx) {
    ctx.names.promptResult = PromptResult::Accepted;
    nameEntry(ctx);
}

Settled chooseTarget(Context& ctx) {
    NameState& names = ctx.names;
    ExtractState& extract = ctx.extract;
    extract.extractTotal = 0;
    extract.targetOpen = false;
    names.fileName.assign(NameState::fieldWidth, ' ');
    names.namePurpose = NamePurpose::Extract;
    openNameEntry(ctx);
    const int nameDepth = ctx.screen.windowDepth();
    for (;;) {
        if (names.promptResult == PromptResult::Cancelled) return Settled::End;
        std::optional<Settled> settled;
        if (names.promptResult == PromptResult::SelectionWanted) {
            settled = selectTarget(ctx);
        } else if (pathPrompt(ctx) == PromptResult::Accepted) {
            settled = settleTypedTarget(ctx, nameDepth + 1);
            if (!settled) ctx.screen.closeWindow();
        } else {
            ctx.screen.closeWindow();
        }
        if (settled) return *settled;
        backToNameField(ctx);
    }
}

void endExtraction(Context& ctx) {
    ExtractState& extract = ctx.extract;
    if (!extract.targetOpen) showFileLine(ctx, extract.savedName);
    closeTarget(ctx);
    ctx.screen.closeAllWindows();
    ctx.names.fileName = extract.savedName;
}

}  // namespace

bool isViewedFile(Context& ctx, FileHandle file) {
    const std::optional<FileHandle>& viewed = ctx.viewing.viewedFile;
    FileSystem& files = ctx.platform.files;
    return viewed && files.identify(file) == files.identify(*viewed);
}

void closeTarget(Context& ctx) {
    ExtractState& extract = ctx.extract;
    if (extract.target) ctx.platform.files.close(*extract.target);
    extract.target.reset();
    extract.targetOpen = false;
    // A part of a block that could not be cut off belongs to the file let go, never to the next.
    extract.partialBlock = false;
}

void showFileLine(Context& ctx, std::string_view name) {
    Screen& screen = ctx.screen;
    screen.setAttr(ctx.colours.frameAttr());
    screen.printAt(4, 1, "FILE = ");
    screen.printCodes(std::string(72, ' '));
    screen.setAttr(ctx.colours.dataAttr());
    screen.locate(4, 8);
    screen.printCodes(name.size() > 60 ? name.substr(name.size() - 60) : name);
}

void extractByteRange(Context& ctx) {
    const std::string& name = ctx.names.fileName;
    ctx.extract.savedName = name.substr(0, name.find(' '));
    try {
        for (;;) {
            const Settled settled = chooseTarget(ctx);
            if (settled == Settled::Restart) continue;
            if (settled == Settled::HandOver && copyRanges(ctx) == CopyEnd::CurrentFile) {
                refuseCurrentFile(ctx);
                ctx.screen.closeAllWindows();
                continue;
            }
            endExtraction(ctx);
            return;
        }
    } catch (...) {
        // An ending signal: the target holds what the total counts, and is let go.
        cutPartialBlock(ctx, false);
        closeTarget(ctx);
        throw;
    }
}

}  // namespace zephyra
