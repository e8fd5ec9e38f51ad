/*
 * Obtains a path from the keyboard, the command line or the directory browser, and manages the
 * read-only attribute of a file to be loaded. enterField repeats the typed field until a path is
 * accepted or Esc cancels; F1 leads through the drive box to the browser, and each cancel there
 * goes back one step, closing the top window first. pickedFromList records whether the browser was
 * the source: reenterPathPrompt uses it to choose where to resume, and the read-only test to
 * choose where the attribute comes from. That test must come before restoreAttribute, which writes
 * back the value it saved.
 */
#include "files/PathPrompt.h"

#include <optional>
#include <string>
#include <string_view>

#include "context/Context.h"
#include "files/DirectoryBrowser.h"
#include "files/DriveBox.h"
#include "files/NameEntry.h"
#include "platform/FileSystem.h"
#include "screen/MessageWindow.h"

namespace zephyra {

namespace {

std::string_view promptText(NamePurpose purpose) {
    switch (purpose) {
        case NamePurpose::Load:
            return "ENTER PATH & NAME OF FILE TO LOAD AND PRESS ◄─┘ OR PRESS F1 FOR SELECTION";
        case NamePurpose::Create:
            return "   ENTER PATH OF FILE TO CREATE AND PRESS ◄─┘ OR PRESS F1 FOR SELECTION";
        case NamePurpose::Extract:
            // Leaves the switch for the return below, which also ensures that the function returns
            // a text for a value matching no case.
            break;
    }
    return "    ENTER PATH OF EXTRACT FILE AND PRESS ◄─┘ OR PRESS F1 FOR SELECTION";
}

void drawPromptWindow(Context& ctx) {
    Screen& screen = ctx.screen;
    screen.openWindow(11, 2, 7, 77);
    screen.printAt(12, 4, promptText(ctx.names.namePurpose));
    screen.locate(13, 7);
    // The corners fall in columns 8 and 71. The 62 cells between them hold the field's columns 10
    // to 69 with one blank on either side.
    screen.printCodes(" \xDA" + std::string(62, '\xC4') + "\xBF");  // " ┌───┐"
    screen.locate(14, 7);
    screen.printCodes(" \xB3" + std::string(62, ' ') + "\xB3");  // " │   │"
    screen.locate(15, 7);
    screen.printCodes(" \xC0" + std::string(62, '\xC4') + "\xD9");  // " └───┘"
    screen.printAt(16, 28, "(PRESS 'Esc' TO CANCEL)");
}

// The field's 60 characters: a text too long to show is dropped, a blank one offers C:.
void prepareFileName(std::string& name) {
    if (name.size() > NameState::fieldWidth)
        name.assign(NameState::fieldWidth, ' ');
    else
        name.resize(NameState::fieldWidth, ' ');
    // Three blanks are replaced by three characters, so the text keeps its full width, and the
    // field will start with its cursor after the root.
    if (name.find_first_not_of(' ') == std::string::npos) name.replace(0, 3, "C:\\");
}

bool directoryWanted(const Context& ctx) {
    return ctx.names.namePurpose != NamePurpose::Load;
}

// A typed path on B: is refused when the machine has a single diskette drive.
bool refusedDriveB(Context& ctx) {
    // Only the typed route comes through here. After a refusal enterField opens the field again
    // with the same path in it, ready to be changed.
    if (!ctx.names.fileName.starts_with("B:") || ctx.shell.diskDrives > 1) return false;
    showMessage(ctx.screen, {16, 25, 4, 35},
                {{17, 30, "DISK DRIVE NOT INSTALLED"}, {18, 27, "PRESS ANY KEY TO SELECT ANOTHER"}},
                MessageTone::Short, MessageWait::AnyKey);
    return true;
}

enum class Selection { Picked, BackToField };

BrowseOutcome browse(Context& ctx, char drive) {
    // Set before the browser runs, so it is true even if the user cancels; enterField clears it
    // when control returns to the field.
    ctx.names.pickedFromList = true;
    return openBrowser(ctx, directoryWanted(ctx) ? BrowserMode::Directories : BrowserMode::Files,
                       drive);
}

// From the browser's result on: a pick ends the selection, a cancel steps back into the drive
// box, and Esc there back to the path field.
Selection afterBrowser(Context& ctx, BrowseOutcome outcome) {
    // Each turn handles one browser result. After a cancel the drive box, still open beneath,
    // takes keys again, and the drive chosen there starts a new browser.
    for (;;) {
        if (outcome == BrowseOutcome::Picked) {
            ctx.names.fileName = ctx.browser.browseResult;
            if (directoryWanted(ctx)) ctx.names.fileName += '\\';
            return Selection::Picked;
        }
        // A browser that ended without drawing has no window of its own; closing one anyway would
        // remove the drive box instead.
        if (ctx.browser.windowDrawn) ctx.screen.closeWindow();
        const std::optional<char> chosenDrive = driveBoxLoop(ctx);
        if (!chosenDrive) {
            // Closes the drive box, so that the path prompt is the top window again.
            ctx.screen.closeWindow();
            return Selection::BackToField;
        }
        outcome = browse(ctx, *chosenDrive);
    }
}

Selection selection(Context& ctx) {
    const std::optional<char> chosenDrive = openDriveBox(ctx);
    if (!chosenDrive) {
        ctx.screen.closeWindow();
        return Selection::BackToField;
    }
    return afterBrowser(ctx, browse(ctx, *chosenDrive));
}

PromptResult enterField(Context& ctx) {
    NameState& names = ctx.names;
    for (;;) {
        // Reset on every turn, because a cancelled selection leaves it true and the path typed
        // next would be treated as a pick.
        names.pickedFromList = false;
        ctx.viewing.repositionFromViewer = false;
        if (ctx.shell.commandLinePending) {
            // The name from the command line is taken as typed, once: a load that fails on it
            // comes back to a field the user can type in.
            ctx.shell.commandLinePending = false;
            // pathEntry is skipped on this route, so the name is printed here at the field's first
            // column.
            ctx.screen.hideCursor();
            ctx.screen.locate(14, 10);
            ctx.screen.printCodes(names.fileName);
            names.fileName.erase(names.fileName.find_last_not_of(' ') + 1);
            return PromptResult::Accepted;
        }
        pathEntry(ctx);
        if (names.lastKey.is(keycode::Esc)) {
            names.promptResult = PromptResult::Cancelled;
            return PromptResult::Cancelled;
        }
        if (names.lastKey.isScan(scan::F1)) {
            // After a cancelled selection the field starts again with the text that stood in it
            // before F1.
            if (selection(ctx) == Selection::Picked) return PromptResult::Accepted;
            continue;
        }
        if (!refusedDriveB(ctx)) return PromptResult::Accepted;
    }
}

}  // namespace

PromptResult pathPrompt(Context& ctx) {
    ctx.names.promptResult = PromptResult::Accepted;
    drawPromptWindow(ctx);
    prepareFileName(ctx.names.fileName);
    return enterField(ctx);
}

PromptResult reenterPathPrompt(Context& ctx) {
    ctx.names.promptResult = PromptResult::Accepted;
    // Only a picked name goes back to the browser, whose window and drive box must still be open,
    // since afterBrowser closes them on a cancel. If the user backs out of both, the typed field
    // follows with fileName as it stands.
    if (ctx.names.pickedFromList && afterBrowser(ctx, browserKeyLoop(ctx)) == Selection::Picked)
        return PromptResult::Accepted;
    prepareFileName(ctx.names.fileName);
    return enterField(ctx);
}

// For example, 33 (archive and read-only) counts, 17 does not because it is a directory, and 41
// does not because it exceeds 39.
bool isReadOnlyFile(std::uint8_t attributes) {
    // 1, 3, 5, ... 15 and 33 to 39: the read-only bit without the directory bit.
    return attributes <= 39 && (attributes & attr::ReadOnly) != 0 &&
           (attributes & attr::Directory) == 0;
}

void readOnlyTestForLoading(Context& ctx) {
    ReadOnlyState& readOnly = ctx.readOnly;
    // Set first, so that the early return for a file without protection leaves a definite outcome.
    readOnly.readOnlyState = ReadOnlyOutcome::NotReadOnly;
    std::uint8_t attributes = 0;
    if (ctx.names.pickedFromList) {
        // The browser's list already holds the attribute, so a picked file is not looked up again;
        // pickedIndex must still refer to that list.
        attributes = ctx.browser.dirListAttr[static_cast<std::size_t>(ctx.browser.pickedIndex)];
    } else {
        // Asked again after Enter, so that the answer rests on the file's real attribute.
        DirEntry entry;
        // Every status other than Found leads to the message, and the lookup repeats until it
        // succeeds or the user gives up.
        while (ctx.platform.files.findEntry(ctx.names.fileName, directorySearchAttr, entry) !=
               FindStatus::Found) {
            if (!showMessage(ctx.screen, {17, 18, 4, 49},
                             {{18, 20, "DISK NOT READY - PLEASE CORRECT AND PRESS ◄─┘"},
                              {19, 25, "TO CONTINUE OR 'Esc' TO CANCEL LOAD"}},
                             MessageTone::Short, MessageWait::RetryOrCancel)) {
                readOnly.readOnlyState = ReadOnlyOutcome::CancelLoad;
                return;
            }
            ctx.screen.closeWindow();
        }
        attributes = entry.attributes;
    }
    if (!isReadOnlyFile(attributes)) return;
    if (!showMessage(ctx.screen, {16, 23, 3, 53},
                     {{17, 25, "FILE IS READ ONLY - OK TO CHANGE ATTRIBUTE (Y/N)?"}},
                     MessageTone::Short, MessageWait::YesNo)) {
        readOnly.readOnlyState = ReadOnlyOutcome::CancelLoad;
        return;
    }
    ctx.screen.closeWindow();
    // Only the consent and the old value are recorded here; the file itself is changed later, by
    // clearAttribute. All the bits are kept, not just the read-only one, because clearing sets the
    // whole attribute to 0.
    readOnly.savedAttr = attributes;
    readOnly.readOnlyState = ReadOnlyOutcome::ClearForEditing;
}

DosError changeFileAttributes(Context& ctx, int attributes) {
    FileSystem& files = ctx.platform.files;
    const Viewing& viewing = ctx.viewing;
    // The open file is tried first because it does not depend on the name, which may have come to
    // mean another file.
    if (viewing.viewedFile) return files.setFileAttributes(*viewing.viewedFile, attributes);
    if (viewing.viewedIdentity)
        return files.setFileAttributes(ctx.names.fileName, attributes, *viewing.viewedIdentity);
    return files.setFileAttributes(ctx.names.fileName, attributes);
}

void clearAttribute(Context& ctx) {
    // Writes 0, which drops the other attribute bits too: a file saved as 33 has 0 from here until
    // restoreAttribute writes 33 again.
    while (changeFileAttributes(ctx, 0) != DosError::None) {
        if (!showMessage(ctx.screen, {17, 18, 4, 57},
                         {{18, 19, "DISK NOT READY OR IS WRITE PROTECTED - PLEASE CORRECT"},
                          {19, 21, "AND PRESS ◄─┘ TO CONTINUE OR 'Esc' TO CANCEL LOAD"}},
                         MessageTone::Short, MessageWait::RetryOrCancel)) {
            // The message window stays open on this exit, as it does when the read-only test
            // cancels.
            ctx.readOnly.readOnlyState = ReadOnlyOutcome::CancelLoad;
            return;
        }
        ctx.screen.closeWindow();
    }
}

void restoreAttribute(Context& ctx) {
    // Unlike clearAttribute, this offers no way to give up: it keeps trying until the write
    // succeeds or the file is reported as not found.
    for (;;) {
        const DosError status = changeFileAttributes(ctx, ctx.readOnly.savedAttr);
        // A file deleted meanwhile, or whose name now reaches something else, has no protection
        // left to give back, and no retry could bring it back.
        if (status == DosError::None || status == DosError::FileNotFound ||
            status == DosError::PathNotFound)
            return;
        showMessage(
            ctx.screen, {17, 4, 3, 71},
            {{18, 6, "DISK NOT READY OR IS WRITE PROTECTED - PLEASE CORRECT AND PRESS ◄─┘"}},
            MessageTone::Short, MessageWait::None);
        // Only Enter closes it: the attribute must be given back.
        while (!ctx.screen.waitKey().is(keycode::Enter)) {
        }
        ctx.screen.closeWindow();
    }
}

}  // namespace zephyra
