#include "viewer/Backup.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "context/Context.h"
#include "screen/MessageWindow.h"
#include "viewer/ViewedFile.h"

namespace zephyra {

namespace {

constexpr std::size_t copyChunk = 5000;

// A failure while copying, over the question window: Enter retries the step that failed (true);
// Esc, or any key after a full disk, gives the backup up.
bool askAfterCopyFailure(Context& ctx, FileError error) {
    Screen& screen = ctx.screen;
    if (error == FileError::DiskFull || error == FileError::TooManyFiles) {
        showMessage(screen, {13, 6, 4, 67},
                    {{14, 8, "  DISK FULL - CANNOT PROCEED - PRESS ANY KEY TO CANCEL EDIT"},
                     {15, 8, std::string(64, ' ')}},
                    MessageTone::Long, MessageWait::AnyKey);
        return false;
    }
    if (!showMessage(screen, {13, 6, 4, 67},
                     {{14, 8,
                       error == FileError::PermissionDenied
                           ? "DISK WRITE PROTECTED - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE"
                           : "  DISK NOT READY - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE"},
                      {15, 8, std::string(15, ' ') + "(PRESS 'Esc' TO CANCEL THE EDIT)"}},
                     MessageTone::Long, MessageWait::RetryOrCancel))
        return false;
    screen.closeWindow();
    return true;
}

// N, or after the backup: edit mode comes on only once the file itself takes writes. It is opened
// for writing now, as the first typed byte would open it: the same file, and nothing else is made
// or changed.
BackupOutcome writeTest(Context& ctx) {
    const bool writable = retryUntilDone(
        [&](FileError error) {
            if (!askRetryAfterDiskError(ctx, error)) return false;
            ctx.screen.closeWindow();
            return true;
        },
        [&] { return ctx.platform.files.allowWriting(*ctx.viewing.viewedFile); });
    ctx.screen.closeAllWindows();
    return writable ? BackupOutcome::Done : BackupOutcome::GivenUp;
}

// No backup can be made: Enter edits without one once the file takes writes.
BackupOutcome refuseBackup(Context& ctx) {
    const bool goOn = showMessage(ctx.screen, {13, 16, 4, 55},
                                  {{14, 18, "UNABLE TO BACKUP FILE - BACKUP WOULD HAVE SAME NAME"},
                                   {15, 21, "PRESS ◄─┘ TO CONTINUE EDIT OR 'Esc' TO CANCEL"}},
                                  MessageTone::Short, MessageWait::RetryOrCancel);
    ctx.screen.closeAllWindows();
    return goOn ? writeTest(ctx) : BackupOutcome::GivenUp;
}

// The copy while it is made, closed however the copy ends: by a key in an error window or by the
// host ending the run, it has no name yet, so that closing it leaves nothing behind and whatever
// has the backup's name meanwhile is left alone.
class BackupCopy {
  public:
    explicit BackupCopy(FileSystem& files) : files_(files) {}
    ~BackupCopy() {
        if (handle) files_.close(*handle);
    }
    BackupCopy(const BackupCopy&) = delete;
    BackupCopy& operator=(const BackupCopy&) = delete;

    std::optional<FileHandle> handle;

  private:
    FileSystem& files_;
};

// The copy is made as a new file, so that it can never be an old file's longer remains or, through
// a link, the file itself, and takes the backup's name, in place of an earlier backup, only once
// it is on the disk whole: before the first byte of the file is changed.
BackupOutcome copyToBackup(Context& ctx, const std::string& backupName) {
    FileSystem& files = ctx.platform.files;
    const FileHandle viewed = *ctx.viewing.viewedFile;
    BackupCopy backup(files);
    // A name that no file can take: the backup cannot be made.
    bool nameTaken = false;
    const auto askRetry = [&](FileError error) {
        if (error != FileError::FileExists) return askAfterCopyFailure(ctx, error);
        nameTaken = true;
        return false;
    };
    const auto giveUp = [&] {
        if (backup.handle) files.close(*std::exchange(backup.handle, std::nullopt));
        if (nameTaken) return refuseBackup(ctx);
        ctx.screen.closeAllWindows();
        return BackupOutcome::GivenUp;
    };
    if (!retryUntilDone(askRetry, [&] {
            const FileResult<FileHandle> opened = files.openUnnamed(backupName);
            if (opened.ok()) backup.handle = opened.value;
            return opened.error;
        }))
        return giveUp();
    // The whole file on the disk, also beyond the length the viewer shows.
    std::uint64_t length = 0;
    if (!retryUntilDone(askRetry, [&] {
            const FileResult<std::uint64_t> got = files.length(viewed);
            length = got.value;
            return got.error;
        }))
        return giveUp();
    // Only the stretches the file holds are copied, chunk by chunk; its holes stay holes in the
    // copy, which the length set at the end makes up to the file's. An ending signal stops the
    // copy between two chunks.
    std::vector<std::uint8_t> buffer(copyChunk);
    DataRange data;
    for (std::uint64_t position = 0; position < length;) {
        ctx.screen.checkEndSignal();
        if (position >= data.end) {
            if (!retryUntilDone(askRetry, [&] {
                    const FileResult<DataRange> found = files.dataFrom(viewed, position);
                    data = found.value;
                    return found.error;
                }))
                return giveUp();
            position = std::max(position, data.start);
            data.end = std::min(data.end, length);
            if (position >= data.end) break;  // only a hole is left
        }
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(data.end - position, copyChunk));
        std::size_t got = 0;
        if (!retryUntilDone(askRetry, [&] {
                FileError error = files.seek(viewed, position);
                if (error != FileError::None) return error;
                const FileResult<std::size_t> read =
                    files.read(viewed, std::span(buffer).first(chunk));
                got = read.value;
                return read.error;
            }))
            return giveUp();
        if (!retryUntilDone(askRetry, [&] {
                const FileError error = files.seek(*backup.handle, position);
                return error != FileError::None
                           ? error
                           : files.write(*backup.handle, std::span(buffer).first(got));
            }))
            return giveUp();
        position += chunk;
    }
    if (!retryUntilDone(askRetry, [&] { return files.setLength(*backup.handle, length); }))
        return giveUp();
    if (!retryUntilDone(askRetry, [&] { return files.flush(*backup.handle); })) return giveUp();
    if (!retryUntilDone(askRetry, [&] { return files.nameFile(*backup.handle); })) return giveUp();
    ctx.edit.backupDone = true;
    ctx.screen.closeAllWindows();
    // A backup says nothing of whether the file itself takes writes.
    return writeTest(ctx);
}

// A backup under the file's own name (a KVB file being edited) would be the file itself.
BackupOutcome backupOrRefuse(Context& ctx) {
    const std::string& field = ctx.names.fileName;
    const std::string name = field.substr(0, field.find(' '));
    const std::string backupName = backupNameOf(name);
    return backupName == name ? refuseBackup(ctx) : copyToBackup(ctx, backupName);
}

}  // namespace

std::string backupNameOf(std::string_view fileName) {
    const std::string_view name = fileName.substr(0, fileName.find(' '));
    for (std::size_t i = name.size(); i-- > 0;) {
        if (name[i] == '.') return std::string(name.substr(0, i)) + ".KVB";
        if (name[i] == '\\' || name[i] == ':') break;
    }
    return std::string(name) + ".KVB";
}

BackupOutcome backupBeforeEditing(Context& ctx) {
    if (ctx.edit.backupDone) return writeTest(ctx);
    Screen& screen = ctx.screen;
    showMessage(screen, {11, 12, 4, 56},
                {{12, 13, " DO YOU WISH TO BACKUP THE FILE BEFORE EDITING? (Y/N) "},
                 {13, 13, "           (PRESS 'Esc' TO CANCEL THE EDIT)           "}},
                MessageTone::None, MessageWait::None);
    for (;;) {
        const Key key = screen.waitKey();
        if (key.is(keycode::Esc)) {
            screen.closeAllWindows();
            return BackupOutcome::GivenUp;
        }
        if (key.isYes()) return backupOrRefuse(ctx);
        if (key.isNo()) return writeTest(ctx);
    }
}

}  // namespace zephyra
