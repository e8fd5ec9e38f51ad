#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "context/Viewing.h"
#include "platform/FileSystem.h"

namespace zephyra {

struct Context;

// Thrown when the user gives up the viewing in the viewed file's error window (Esc), and caught
// where the viewing began, which then shows the main menu. The file is already closed.
struct ViewingAbandoned {};

// The window of a failed operation on the disk of the file edited or viewed: true for Enter
// (retry), false for Esc. The window stays open.
bool askRetryAfterDiskError(Context& ctx, FileError error);

// The current file's DOS name without the blanks of its field.
std::string viewedFileName(const Context& ctx);

// The operations on the viewed file. Each runs under the error handler: a failure opens its
// window, and Enter reopens the file and repeats the operation from its beginning.
void openViewedFile(Context& ctx);
// Up to count bytes from offset; fewer only where the file ends.
std::string readBytes(Context& ctx, long long offset, int count,
                      ViewedFileOp op = ViewedFileOp::ReadPage);
// The same into a buffer of the caller's: how many bytes it now holds.
std::size_t readInto(Context& ctx, long long offset, std::span<std::uint8_t> buffer,
                     ViewedFileOp op);
// The byte at offset becomes value; held is the byte the page showed there, none where the byte is
// appended. The change journal gets the change before the file does.
void writeByte(Context& ctx, long long offset, std::uint8_t value,
               std::optional<std::uint8_t> held);
void closeViewedFile(Context& ctx);

// The error handler, for a failure of the operation in ctx.viewing.fileOp. Returns when that
// operation is to be repeated, with the file open again (for a failed open: closed); throws
// ViewingAbandoned on Esc, and ProgramEnd after the malfunction message for a failure outside the
// known operations.
void viewedFileFailed(Context& ctx, FileError error);

// Gives a cleared read-only attribute back, with the retry window until it succeeds: through the
// viewed file while it is open, else by its name when that still reaches the viewed file.
void restoreViewedAttribute(Context& ctx);

// Held for the whole of a viewing, which the change journal is told of. The normal ends restore
// the attribute and close the file themselves; when anything else unwinds through the viewing (a
// signal from the host, the fatal stop), the file is closed here and the attribute given back in
// one quiet attempt, since no window can be shown any more.
class ViewingScope {
  public:
    explicit ViewingScope(Context& ctx);
    ~ViewingScope();
    ViewingScope(const ViewingScope&) = delete;
    ViewingScope& operator=(const ViewingScope&) = delete;

  private:
    Context& ctx_;
};

}  // namespace zephyra
