#include "viewer/CreateFile.h"

#include <optional>
#include <string>

#include "context/Context.h"
#include "files/CutToDirectory.h"
#include "files/NameEntry.h"
#include "files/PathPrompt.h"
#include "screen/MessageWindow.h"
#include "viewer/LoadFile.h"

namespace zephyra {

namespace {

enum class Existence { Exists, Missing, Reenter, Cancelled };
enum class Creation { Created, Cancelled };

// The retry questions of this flow, on row 17 with the tone of 1 tick: true for Enter.
bool askCreateRetry(Context& ctx, int width, std::string_view text) {
    return showMessage(ctx.screen, {16, 6, 3, width}, {{17, 8, text}}, MessageTone::Long,
                       MessageWait::RetryOrCancel);
}

// Every way back to the menu once a full name was formed closes the windows and leaves the
// directory in fileName for the next prompt.
Resume backToMenu(Context& ctx) {
    ctx.screen.closeAllWindows();
    cutToDirectory(ctx.names);
    return Resume::MenuLoop;
}

Existence existenceTest(Context& ctx) {
    FileSystem& files = ctx.platform.files;
    for (;;) {
        const FileResult<FileHandle> opened = files.open(ctx.names.fileName, OpenMode::Read);
        if (opened.ok()) {
            files.close(opened.value);
            return Existence::Exists;
        }
        if (opened.error == FileError::NotFound) return Existence::Missing;
        const bool invalidPathRetry =
            opened.error == FileError::AccessError || opened.error == FileError::PathNotFound;
        if (!askCreateRetry(ctx, 68,
                            invalidPathRetry
                                ? "INVALID DRIVE/PATH - PRESS ◄─┘ TO REENTER OR 'Esc' TO CANCEL"
                                : "   DISK NOT READY - PRESS ◄─┘ TO TRY AGAIN OR 'Esc' TO CANCEL"))
            return Existence::Cancelled;
        ctx.screen.closeWindow();
        if (invalidPathRetry) return Existence::Reenter;
    }
}

// A failure to make the new file: the write-protected disk's question, or the not-ready one's.
bool askAfterCreateFailure(Context& ctx, FileError error) {
    return askCreateRetry(ctx, 67,
                          error == FileError::PermissionDenied
                              ? "DISK WRITE PROTECTED - CORRECT AND PRESS ◄─┘ OR 'Esc' TO CANCEL"
                              : "  DISK NOT READY - CORRECT AND PRESS ◄─┘ OR 'Esc' TO CANCEL");
}

enum class Replacement { Replaced, Gone, Cancelled };

// The file the user agreed to overwrite gives way to an empty new file only once that is made:
// a failure leaves the old file whole, and the new file takes the host name of the file the DOS
// name reaches, never another one's (a host name differing only in case). A read-only file is
// never overwritten.
Replacement replaceExisting(Context& ctx, const FileIdentity& agreed) {
    for (;;) {
        const FileError error = ctx.platform.files.replaceWithEmptyFile(ctx.names.fileName, agreed);
        if (error == FileError::None) return Replacement::Replaced;
        // Gone, or another file under the name since the question: made anew as a missing one.
        if (error == FileError::NotFound) return Replacement::Gone;
        if (error == FileError::AccessError) {
            showMessage(
                ctx.screen, {16, 6, 3, 68},
                {{17, 8, "FILE IS READ ONLY - CANNOT OVERWRITE - PRESS ANY KEY TO CONTINUE"}},
                MessageTone::Short, MessageWait::AnyKey);
            return Replacement::Cancelled;
        }
        if (!askAfterCreateFailure(ctx, error)) return Replacement::Cancelled;
        ctx.screen.closeWindow();
    }
}

// A new file, made only where the name reaches nothing: a file that has taken the name meanwhile
// is never emptied, the creation then fails as on a full directory.
Creation createEmpty(Context& ctx) {
    for (;;) {
        const FileResult<FileHandle> created =
            ctx.platform.files.open(ctx.names.fileName, OpenMode::CreateNew);
        if (created.ok()) {
            ctx.platform.files.close(created.value);
            return Creation::Created;
        }
        if (!askAfterCreateFailure(ctx, created.error)) return Creation::Cancelled;
        ctx.screen.closeWindow();
    }
}

enum class Overwrite { Yes, No };

Overwrite overwriteQuestion(Context& ctx) {
    if (!showMessage(ctx.screen, {10, 16, 3, 48},
                     {{11, 18, "FILE ALREADY EXISTS - OK TO OVERWRITE (Y/N)?"}}, MessageTone::Long,
                     MessageWait::YesNo))
        return Overwrite::No;
    ctx.screen.closeWindow();
    return Overwrite::Yes;
}

std::string typedName(const NameState& names) {
    return names.nameText.substr(0, names.nameText.find_last_not_of(' ') + 1);
}

// Closes what the path prompt left above its own window (the drive box and the browser after a
// pick), so that its field can be entered again.
void closeDownTo(Screen& screen, int depth) {
    while (screen.windowDepth() > depth)
        screen.closeWindow();
}

enum class Named { Missing, Exists, CancelledInName, CancelledLater };

// From the name field's first end to the existence test of the full name, which is then in
// fileName. Esc in the path prompt goes back into the name field as it was left; an invalid path
// back into the path field with the directory kept.
Named nameNewFile(Context& ctx) {
    NameState& names = ctx.names;
    Screen& screen = ctx.screen;
    const int promptDepth = screen.windowDepth() + 1;
    for (bool promptOpen = false;;) {
        if (!promptOpen && names.promptResult == PromptResult::Cancelled)
            return Named::CancelledInName;
        const PromptResult prompt = promptOpen ? reenterPathPrompt(ctx) : pathPrompt(ctx);
        promptOpen = true;
        if (prompt == PromptResult::Cancelled) {
            screen.closeWindow();
            names.promptResult = PromptResult::Accepted;
            nameEntry(ctx);
            promptOpen = false;
            continue;
        }
        // An empty path is the current directory of the current drive: the root of C:.
        if (names.fileName.empty()) names.fileName = "C:\\";
        names.fileName += typedName(names);
        switch (existenceTest(ctx)) {
            case Existence::Exists:
                return Named::Exists;
            case Existence::Missing:
                return Named::Missing;
            case Existence::Cancelled:
                return Named::CancelledLater;
            case Existence::Reenter:
                cutToDirectory(names);
                closeDownTo(screen, promptDepth);
                names.pickedFromList = false;
                break;
        }
    }
}

}  // namespace

Resume createNewFile(Context& ctx) {
    for (;;) {
        ctx.names.namePurpose = NamePurpose::Create;
        openNameEntry(ctx);
        const Named named = nameNewFile(ctx);
        if (named == Named::CancelledInName) {
            ctx.screen.closeAllWindows();
            return Resume::MenuLoop;
        }
        if (named == Named::CancelledLater) return backToMenu(ctx);
        if (named == Named::Exists) {
            if (overwriteQuestion(ctx) == Overwrite::No) {
                backToMenu(ctx);
                continue;
            }
            const std::optional<FileIdentity> agreed =
                ctx.platform.files.identify(ctx.names.fileName);
            const Replacement replaced = agreed ? replaceExisting(ctx, *agreed) : Replacement::Gone;
            if (replaced == Replacement::Cancelled) return backToMenu(ctx);
            if (replaced == Replacement::Replaced) return startCreatedFile(ctx);
        }
        if (createEmpty(ctx) == Creation::Cancelled) return backToMenu(ctx);
        return startCreatedFile(ctx);
    }
}

Resume startCreatedFile(Context& ctx) {
    Viewing& viewing = ctx.viewing;
    viewing.fileLength = 0;
    viewing.lastByte = 0;
    viewing.pageStart = 0;
    viewing.repositionFromViewer = false;
    ctx.readOnly.readOnlyState = ReadOnlyOutcome::NotReadOnly;
    viewing.editAfterCreate = true;
    return viewFile(ctx);
}

}  // namespace zephyra
