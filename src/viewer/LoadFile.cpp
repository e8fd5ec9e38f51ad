#include "viewer/LoadFile.h"

#include <algorithm>

#include "context/Context.h"
#include "files/PathPrompt.h"
#include "screen/MessageWindow.h"
#include "viewer/ByteGrid.h"
#include "viewer/StartPosition.h"
#include "viewer/ViewedFile.h"
#include "viewer/ViewerLoop.h"

namespace zephyra {

namespace {

enum class LengthOutcome { Taken, Reenter, Cancelled };

// The typed name's file is opened for its length, and the viewing is held to that file.
FileResult<std::uint64_t> typedFileLength(Context& ctx) {
    FileSystem& files = ctx.platform.files;
    const FileResult<FileHandle> opened = files.open(viewedFileName(ctx), OpenMode::Read);
    if (!opened.ok()) return {0, opened.error};
    const FileResult<std::uint64_t> length = files.length(opened.value);
    ctx.viewing.viewedIdentity = files.identify(opened.value);
    files.close(opened.value);
    return length;
}

// The load error message: true for Enter, false for Esc.
bool askAfterLoadError(Context& ctx, FileError error) {
    const bool notReady = error == FileError::NotReady;
    return showMessage(ctx.screen, {10, 20, 4, 40},
                       {{11, 21,
                         notReady ? " DISK DRIVE NOT READY - PRESS ◄─┘ TO"
                                  : "  FILE DOES NOT EXIST - PRESS ◄─┘ TO  "},
                        {12, 21,
                         notReady ? "  TRY AGAIN OR 'Esc' TO CANCEL LOAD "
                                  : " REENTER PATH OR 'Esc' TO CANCEL LOAD "}},
                       MessageTone::Long, MessageWait::RetryOrCancel);
}

// A picked file's length comes from the listing, without opening it, and the viewing is held to
// the file it was listed from; a typed name's file is opened for its length and closed again.
// cut tells whether the file is longer than the viewer handles.
LengthOutcome takeLength(Context& ctx, bool& cut) {
    std::uint64_t length = 0;
    ctx.viewing.viewedIdentity.reset();
    if (ctx.names.pickedFromList) {
        const auto k = static_cast<std::size_t>(ctx.browser.pickedIndex);
        length = ctx.browser.dirListSize[k];
        ctx.viewing.viewedIdentity = ctx.browser.dirListIdentity[k];
    } else {
        for (;;) {
            const FileResult<std::uint64_t> typed = typedFileLength(ctx);
            if (typed.ok()) {
                length = typed.value;
                break;
            }
            if (!askAfterLoadError(ctx, typed.error)) return LengthOutcome::Cancelled;
            ctx.screen.closeWindow();
            if (typed.error != FileError::NotReady) return LengthOutcome::Reenter;
        }
    }
    // The bytes beyond the cap are out of reach.
    const auto cap = static_cast<std::uint64_t>(Viewing::maxLength);
    cut = length > cap;
    ctx.viewing.fileLength = static_cast<long long>(std::min(length, cap));
    return LengthOutcome::Taken;
}

// Said before the start position is asked, so that the end mark is not taken for the file's end.
// Esc goes on as Enter does: there is nothing to give up here, and the start-position prompt
// that follows leads back.
void tellFileIsCut(Context& ctx) {
    showMessage(ctx.screen, {10, 13, 5, 56},
                {{11, 15, "FILE IS LONGER THAN 9,999,999 BYTES - ONLY ITS FIRST"},
                 {12, 24, "9,999,999 CAN BE SHOWN AND EDITED"},
                 {13, 30, "PRESS ◄─┘ TO CONTINUE"}},
                MessageTone::Short, MessageWait::RetryOrCancel);
    ctx.screen.closeWindow();
}

}  // namespace

Resume loadExistingFile(Context& ctx) {
    ctx.names.namePurpose = NamePurpose::Load;
    PromptResult prompt = pathPrompt(ctx);
    for (;; prompt = reenterPathPrompt(ctx)) {
        if (prompt == PromptResult::Cancelled) {
            ctx.screen.closeAllWindows();
            ctx.viewing.viewedIdentity.reset();
            return Resume::MenuLoop;
        }
        bool cut = false;
        const LengthOutcome length = takeLength(ctx, cut);
        if (length == LengthOutcome::Cancelled) {
            ctx.screen.closeAllWindows();
            ctx.viewing.viewedIdentity.reset();
            return Resume::MenuLoop;
        }
        if (length == LengthOutcome::Reenter) continue;

        readOnlyTestForLoading(ctx);
        if (ctx.readOnly.readOnlyState == ReadOnlyOutcome::CancelLoad) {
            ctx.screen.closeWindow();
            continue;
        }
        if (cut) tellFileIsCut(ctx);
        ctx.viewing.repositionFromViewer = false;
        if (startPositionPrompt(ctx) == StartOutcome::Cancelled) continue;
        return viewFile(ctx);
    }
}

Resume viewFile(Context& ctx) {
    if (ctx.readOnly.readOnlyState == ReadOnlyOutcome::ClearForEditing) {
        clearAttribute(ctx);
        if (ctx.readOnly.readOnlyState == ReadOnlyOutcome::CancelLoad) {
            ctx.screen.closeAllWindows();
            ctx.viewing.viewedIdentity.reset();
            return Resume::MenuLoop;
        }
        ctx.viewing.attributeCleared = true;
    }
    ctx.viewing.wroteBytes = false;
    const ViewingScope scope(ctx);
    drawViewScreen(ctx, FileLine::Draw);
    try {
        openViewedFile(ctx);
        alignPageStart(ctx);
        prepareFullPage(ctx, FrameRedraw::Keep);
        showPage(ctx);
        return viewerLoop(ctx);
    } catch (const ViewingAbandoned&) {
        // The file is closed already; its protection is given back all the same.
        restoreViewedAttribute(ctx);
        return Resume::MainMenu;
    }
}

}  // namespace zephyra
