#include "viewer/ViewedFile.h"

#include <algorithm>
#include <span>

#include "context/Context.h"
#include "context/Control.h"
#include "files/PathPrompt.h"
#include "screen/MessageWindow.h"

namespace zephyra {

namespace {

// The viewed file is opened for reading only, so that a viewing that writes nothing leaves no
// trace on it, and only ever the file the viewing is held to: a name that reaches another file
// now fails as a missing file would.
FileResult<FileHandle> openHeldFile(Context& ctx) {
    FileSystem& files = ctx.platform.files;
    Viewing& viewing = ctx.viewing;
    const std::string name = viewedFileName(ctx);
    if (viewing.viewedIdentity) return files.open(name, *viewing.viewedIdentity);
    const FileResult<FileHandle> opened = files.open(name, OpenMode::Read);
    if (opened.ok()) viewing.viewedIdentity = files.identify(opened.value);
    return opened;
}

// Also on the ways out that can show nothing, the written bytes get their one chance of reaching
// the disk before the file is let go, the journal's first.
void closeQuietly(Context& ctx) {
    Viewing& viewing = ctx.viewing;
    if (!viewing.viewedFile) return;
    ctx.platform.journal.flush();
    if (viewing.wroteBytes) ctx.platform.files.flush(*viewing.viewedFile);
    ctx.platform.files.close(*viewing.viewedFile);
    viewing.viewedFile.reset();
}

[[noreturn]] void programMalfunction(Context& ctx) {
    Screen& screen = ctx.screen;
    screen.setColours(colour::LightGrey, colour::Black);
    screen.clearScreen();
    screen.printAt(10, 1,
                   "PROGRAM MALFUNCTION - CONTACT THE TORVANE COMPANY - PRESS ANY KEY TO EXIT");
    screen.hideCursor();
    screen.waitAnyKeyWithoutClock();
    screen.clearScreen();
    throw ProgramEnd{1};
}

// A journal that cannot be written is said once, with its reason, and the edit goes on without it.
void showJournalNotice(Context& ctx, std::string_view reason) {
    constexpr std::size_t width = 65;
    const std::string reasonLine =
        std::string((width - std::min(reason.size(), width)) / 2, ' ') + std::string(reason);
    Screen& screen = ctx.screen;
    showMessage(screen, {10, 6, 5, 67},
                {{11, 7, "  CHANGE JOURNAL CANNOT BE WRITTEN - THE EDIT GOES ON WITHOUT IT"},
                 {12, 7, reasonLine},
                 {13, 7, std::string(22, ' ') + "PRESS ◄─┘ TO CONTINUE"}},
                MessageTone::Long, MessageWait::None);
    while (!screen.waitKey().is(keycode::Enter)) {
    }
    screen.closeWindow();
}

void journalChange(Context& ctx, const ByteChange& change) {
    const JournalResult result =
        ctx.platform.journal.record(*ctx.viewing.viewedFile, viewedFileName(ctx), change);
    if (result.status == JournalResult::Status::Failed) showJournalNotice(ctx, result.reason);
}

}  // namespace

bool askRetryAfterDiskError(Context& ctx, FileError error) {
    return showMessage(ctx.screen, {11, 6, 4, 67},
                       {{12, 7,
                         error == FileError::PermissionDenied
                             ? " DISK WRITE PROTECTED - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE"
                             : "  DISK NOT READY - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE"},
                        {13, 7, std::string(20, ' ') + "(PRESS 'Esc' TO CANCEL)"}},
                       MessageTone::Long, MessageWait::RetryOrCancel);
}

std::string viewedFileName(const Context& ctx) {
    const std::string& name = ctx.names.fileName;
    return name.substr(0, name.find_last_not_of(' ') + 1);
}

void openViewedFile(Context& ctx) {
    Viewing& viewing = ctx.viewing;
    for (;;) {
        viewing.fileOp = ViewedFileOp::Open;
        const FileResult<FileHandle> opened = openHeldFile(ctx);
        if (opened.ok()) {
            viewing.viewedFile = opened.value;
            viewing.fileOp = ViewedFileOp::None;
            return;
        }
        viewedFileFailed(ctx, opened.error);
    }
}

std::string readBytes(Context& ctx, long long offset, int count, ViewedFileOp op) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    bytes.resize(readInto(
        ctx, offset, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()), op));
    return bytes;
}

std::size_t readInto(Context& ctx, long long offset, std::span<std::uint8_t> buffer,
                     ViewedFileOp op) {
    Viewing& viewing = ctx.viewing;
    for (;;) {
        viewing.fileOp = op;
        const FileResult<std::size_t> got = ctx.platform.files.readAt(
            *viewing.viewedFile, static_cast<std::uint64_t>(offset), buffer);
        if (got.ok()) {
            viewing.fileOp = ViewedFileOp::None;
            return got.value;
        }
        viewedFileFailed(ctx, got.error);
    }
}

void writeByte(Context& ctx, long long offset, std::uint8_t value,
               std::optional<std::uint8_t> held) {
    Viewing& viewing = ctx.viewing;
    FileSystem& files = ctx.platform.files;
    const std::uint8_t bytes[] = {value};
    bool journalled = false;
    for (;;) {
        viewing.fileOp = ViewedFileOp::WriteByte;
        // The first write of a viewing opens the same file for writing.
        FileError error = files.allowWriting(*viewing.viewedFile);
        if (error == FileError::None)
            error = files.seek(*viewing.viewedFile, static_cast<std::uint64_t>(offset));
        // Once, and only for a byte about to be written: a write tried again is the same change.
        if (error == FileError::None && !journalled) {
            journalChange(ctx, {static_cast<std::uint64_t>(offset), held, value});
            journalled = true;
        }
        if (error == FileError::None) error = files.write(*viewing.viewedFile, bytes);
        if (error == FileError::None) {
            viewing.fileOp = ViewedFileOp::None;
            return;
        }
        viewedFileFailed(ctx, error);
    }
}

void closeViewedFile(Context& ctx) {
    Viewing& viewing = ctx.viewing;
    viewing.fileOp = ViewedFileOp::Close;
    // A flush that fails is a failed close: the error window says so, and the file is given up.
    if (viewing.wroteBytes && viewing.viewedFile) {
        ctx.platform.journal.flush();
        if (const FileError error = ctx.platform.files.flush(*viewing.viewedFile);
            error != FileError::None)
            viewedFileFailed(ctx, error);
    }
    closeQuietly(ctx);
    ctx.viewing.fileOp = ViewedFileOp::None;
}

void viewedFileFailed(Context& ctx, FileError error) {
    const ViewedFileOp interrupted = ctx.viewing.fileOp;
    if (!askRetryAfterDiskError(ctx, error)) {
        ctx.screen.closeWindow();
        // Given back through the file while it is still open.
        restoreViewedAttribute(ctx);
        closeQuietly(ctx);
        ctx.viewing.fileOp = ViewedFileOp::None;
        throw ViewingAbandoned{};
    }
    ctx.screen.closeWindow();
    // Closing first lets a disk that was changed or unlocked meanwhile be picked up.
    closeQuietly(ctx);
    switch (interrupted) {
        case ViewedFileOp::None:
            programMalfunction(ctx);
        case ViewedFileOp::Close:
            ctx.viewing.fileOp = ViewedFileOp::None;
            throw ViewingAbandoned{};
        case ViewedFileOp::Open:
            return;
        case ViewedFileOp::ReadPage:
        case ViewedFileOp::WriteByte:
        case ViewedFileOp::FindRead:
        case ViewedFileOp::PrintRead:
            openViewedFile(ctx);
            ctx.viewing.fileOp = interrupted;
            return;
    }
}

void restoreViewedAttribute(Context& ctx) {
    if (!ctx.viewing.attributeCleared) return;
    restoreAttribute(ctx);
    ctx.viewing.attributeCleared = false;
}

ViewingScope::ViewingScope(Context& ctx) : ctx_(ctx) {
    ctx_.platform.journal.beginViewing();
}

ViewingScope::~ViewingScope() {
    if (ctx_.viewing.attributeCleared) {
        changeFileAttributes(ctx_, ctx_.readOnly.savedAttr);
        ctx_.viewing.attributeCleared = false;
    }
    closeQuietly(ctx_);
    ctx_.platform.journal.endViewing();
    ctx_.viewing.fileOp = ViewedFileOp::None;
    ctx_.viewing.viewedIdentity.reset();
}

}  // namespace zephyra
