#include "print/PrintRange.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "context/Context.h"
#include "print/PrintLayout.h"
#include "screen/MessageWindow.h"
#include "viewer/NumberFormats.h"
#include "viewer/PositionField.h"
#include "viewer/ViewedFile.h"

namespace zephyra {

namespace {

constexpr int startRow = 11;
constexpr int endRow = 12;
constexpr int fieldColumn = 63;
// How long one wait on the printer may last before the keyboard is polled.
constexpr int printerWaitMs = 100;

struct ByteRange {
    long long start = 0;
    long long end = 0;
};

bool hexMode(const Context& ctx) {
    return ctx.grid.displayMode == DisplayMode::Hex;
}

std::string lastByteText(const Context& ctx) {
    return hexMode(ctx) ? formatHexOffset(ctx.viewing.lastByte)
                        : formatDecimalOffset(ctx.viewing.lastByte);
}

PositionField startField(bool hex) {
    return {hex, startRow, fieldColumn, hex ? 68 : 69, hex ? "00     " : "0      ", hex ? 65 : 64};
}

// The end field starts out with the last byte's position, its digits from the first place on.
PositionField endField(const Context& ctx) {
    const bool hex = hexMode(ctx);
    std::string text =
        hex ? formatHexOffset(ctx.viewing.lastByte) : std::to_string(ctx.viewing.lastByte);
    text.erase(0, text.find_first_not_of(' '));
    text.resize(7, ' ');
    PositionField field{hex, endRow, fieldColumn, hex ? 68 : 69, text, 0};
    field.cursorColumn = field.columnAfterDigits();
    return field;
}

// The value typed, blanks counting as nothing; nothing for an odd count of hexadecimal digits.
std::optional<long long> typedValue(const PositionField& field) {
    if (field.hex) {
        const std::string places = field.places.substr(0, 6);
        if ((places.find_last_not_of(' ') + 1) % 2 != 0) return std::nullopt;
        return parseHexText(places);
    }
    long long value = 0;
    for (const char c : field.places)
        if (c != ' ') value = value * 10 + (c - '0');
    return value;
}

void refuseValue(Context& ctx, const char* message) {
    showMessage(ctx.screen, {14, 15, 4, 42},
                {{15, 16, message}, {16, 16, "       PRESS ANY KEY TO TRY AGAIN       "}},
                MessageTone::Beep, MessageWait::AnyKey);
}

void refuseOrder(Context& ctx) {
    showMessage(ctx.screen, {14, 15, 4, 47},
                {{15, 16, " ENDING VALUE MUST BE GREATER THAN BEGINNING "},
                 {16, 16, "         PRESS ANY KEY TO TRY AGAIN          "}},
                MessageTone::Beep, MessageWait::AnyKey);
}

// A field's value within the file, or nothing after a refusal (the field stays as it was).
std::optional<long long> validValue(Context& ctx, const PositionField& field) {
    const std::optional<long long> value = typedValue(field);
    if (!value) {
        refuseValue(ctx, " EVEN NUMBER OF VALUES MUST BE ENTERED  ");
        return std::nullopt;
    }
    if (*value > ctx.viewing.lastByte) {
        refuseValue(ctx, " VALUE ENTERED GREATER THAN FILE LENGTH ");
        return std::nullopt;
    }
    return value;
}

void drawRangeWindow(Context& ctx) {
    Screen& screen = ctx.screen;
    screen.openWindow(10, 10, 6, 63);
    screen.printAt(startRow, 11,
                   hexMode(ctx) ? " ENTER STARTING BYTE POSITION WITHIN FILE TO PRINT: 00       "
                                : " ENTER STARTING BYTE POSITION WITHIN FILE TO PRINT: 0        ");
    screen.printAt(13, 11, "         FIRST BYTE IS 0 - LAST BYTE IS  ");
    screen.printAt(13, 53, lastByteText(ctx));
    screen.printAt(14, 11, "                   (PRESS 'Esc' TO CANCEL)                   ");
}

void showEndField(Screen& screen, const PositionField& field) {
    screen.printAt(endRow, 11, "   ENTER ENDING BYTE POSITION WITHIN FILE TO PRINT: ");
    screen.printCodes(field.places);
}

// The two fields of the range window: the start, then the end, which goes back to the start
// when it lies before it. Nothing when the window was cancelled with Esc (all windows closed).
std::optional<ByteRange> enterRange(Context& ctx) {
    Screen& screen = ctx.screen;
    drawRangeWindow(ctx);
    PositionField start = startField(hexMode(ctx));
    PositionField end;
    PositionField* active = &start;
    ByteRange range;
    for (;;) {
        screen.showCursorAt(active->row, active->cursorColumn);
        const Key key = screen.waitKey();
        if (key.is(keycode::Esc)) {
            screen.closeAllWindows();
            return std::nullopt;
        }
        if (!key.is(keycode::Enter)) {
            active->edit(screen, key);
            continue;
        }
        const std::optional<long long> value = validValue(ctx, *active);
        if (!value) continue;
        if (active == &start) {
            range.start = *value;
            end = endField(ctx);
            showEndField(screen, end);
            active = &end;
        } else if (*value < range.start) {
            refuseOrder(ctx);
            start.cursorColumn = start.columnAfterDigits();
            active = &start;
        } else {
            range.end = *value;
            return range;
        }
    }
}

printed::Characters askCharacters(Context& ctx) {
    const bool printed =
        showMessage(ctx.screen, {12, 13, 4, 44},
                    {{13, 14, "    DO YOU WISH TO PRINT THE CHARACTERS   "},
                     {14, 14,
                      hexMode(ctx) ? "  CORRESPONDING TO THE HEX VALUES? (Y/N)  "
                                   : " CORRESPONDING TO THE ASCII VALUES? (Y/N) "}},
                    MessageTone::None, MessageWait::YesNo);
    ctx.screen.closeWindow();
    return printed ? printed::Characters::Printed : printed::Characters::Left;
}

// The prompt that stays on the screen while the pages are printed: true for Enter.
bool printerReady(Context& ctx) {
    return showMessage(ctx.screen, {14, 15, 4, 47},
                       {{15, 16, "   PLEASE READY YOUR PRINTER AND PRESS ◄─┘"},
                        {16, 16, " PRESS 'Esc' AT ANY TIME TO CANCEL THE PRINT "}},
                       MessageTone::Long, MessageWait::RetryOrCancel);
}

// The printer fault: true for Enter (send again), false for Esc (the print ends).
bool printerNotReady(Context& ctx) {
    if (!showMessage(ctx.screen, {15, 6, 3, 67},
                     {{16, 7, " PRINTER NOT READY - PRESS ◄─┘ WHEN CORRECTED OR 'Esc' TO CANCEL "}},
                     MessageTone::Long, MessageWait::RetryOrCancel))
        return false;
    ctx.screen.closeWindow();
    return true;
}

// The job of one print. Unless it was ended, leaving its scope gives it up, so that nothing of a
// print stopped from outside (the program ending) stays half sent.
class PrintJob {
  public:
    explicit PrintJob(Context& ctx) : ctx_(ctx), printer_(ctx.platform.printer) {
        printer_.begin(viewedFileName(ctx));
    }
    ~PrintJob() {
        if (open_) printer_.cancel();
    }
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Sends a piece of the print. False when the print was cancelled: in the fault window, or
    // with Esc while the printer was taking its time.
    bool send(std::string_view output) {
        return untilDone([&] { return printer_.send(output, printerWaitMs); });
    }

    // Hands what was sent on to the printer, with the fault window until it gets there or the
    // print is cancelled. Esc while it is on its way stops it.
    void end() {
        if (open_ && untilDone([&] { return printer_.finish(printerWaitMs); })) open_ = false;
    }

  private:
    // Repeats a step on the printer until it is done: after a failure once the fault window's
    // Enter asks for it, after a wait once the keyboard has been polled (where a key other than
    // Esc is dropped). False when the print was given up.
    template <class Step>
    bool untilDone(Step step) {
        for (;;) {
            switch (step()) {
                case Printer::Job::Done:
                    return true;
                case Printer::Job::Failed:
                    if (!printerNotReady(ctx_)) return giveUp();
                    break;
                case Printer::Job::Sending:
                    ctx_.screen.showWhileWaiting();
                    if (ctx_.screen.pollKey().is(keycode::Esc)) return giveUp();
                    break;
            }
        }
    }

    bool giveUp() {
        printer_.cancel();
        open_ = false;
        return false;
    }

    Context& ctx_;
    Printer& printer_;
    bool open_ = true;
};

// How many pages one read of the viewed file takes in: tens of kilobytes a read, not one page.
constexpr long long pagesPerRead = 64;

// The viewed file's bytes for the pages of a print, read many pages at a time. A read that fails
// part way keeps the bytes it read before the failure, and the page that reaches the failure meets
// it as if that page had been read alone: the disk window, then (after Enter) the page read again.
class PageReader {
  public:
    PageReader(Context& ctx, long long perPage) : ctx_(ctx), perPage_(perPage) {}

    // count bytes from offset, fewer only where the file ends; remaining: the bytes of the range
    // from offset on, which the read may take in for the pages that follow.
    std::string_view page(long long offset, long long count, long long remaining) {
        for (;;) {
            if (filled_ && offset >= start_ && offset + count <= start_ + asked_) {
                const auto from = static_cast<std::size_t>(offset - start_);
                const std::size_t upTo = from + static_cast<std::size_t>(count);
                if (upTo <= got_ || failure_ == FileError::None)
                    return std::string_view(block_).substr(from,
                                                           std::clamp(got_, from, upTo) - from);
                ctx_.viewing.fileOp = ViewedFileOp::PrintRead;
                filled_ = false;
                viewedFileFailed(ctx_, failure_);
            }
            read(offset, std::min(remaining, pagesPerRead * perPage_));
        }
    }

  private:
    void read(long long offset, long long count) {
        block_.resize(static_cast<std::size_t>(count));
        ctx_.viewing.fileOp = ViewedFileOp::PrintRead;
        const FileResult<std::size_t> got = ctx_.platform.files.readAt(
            *ctx_.viewing.viewedFile, static_cast<std::uint64_t>(offset),
            std::span(reinterpret_cast<std::uint8_t*>(block_.data()), block_.size()));
        ctx_.viewing.fileOp = ViewedFileOp::None;
        start_ = offset;
        asked_ = count;
        got_ = got.value;
        failure_ = got.error;
        filled_ = true;
    }

    Context& ctx_;
    long long perPage_;
    std::string block_;
    bool filled_ = false;
    long long start_ = 0;  // where the block begins in the file
    long long asked_ = 0;
    std::size_t got_ = 0;  // its bytes read, all those asked unless the file ended or failed
    FileError failure_ = FileError::None;
};

enum class Printing { GoesOn, Ends };

// One page: its opening (the header, after a form feed from the second page on), then its rows,
// the keyboard polled between two rows, made in the page's buffer. The rows printed before an
// Esc are sent all the same.
Printing printPage(Context& ctx, PrintJob& job, std::string& page, std::string_view opening,
                   printed::RowWriter& rows, std::string_view bytes) {
    const auto perRow = static_cast<std::size_t>(ctx.grid.bytesPerRow);
    const std::size_t perPage = perRow * printed::rowsPerPage;
    opening.copy(page.data(), opening.size());
    std::size_t length = opening.size();
    Printing next = Printing::GoesOn;
    for (std::size_t at = 0; at < bytes.size(); at += perRow) {
        rows.write(page.data() + length,
                   std::string_view(bytes.data() + at, std::min(perRow, bytes.size() - at)));
        length += rows.rowLength();
        if (bytes.size() < perPage && at + perRow >= bytes.size()) {
            next = Printing::Ends;
            break;
        }
        if (ctx.screen.pollKey().is(keycode::Esc)) {
            next = Printing::Ends;
            break;
        }
    }
    if (bytes.empty()) next = Printing::Ends;
    if (!job.send(std::string_view(page.data(), length))) return Printing::Ends;
    return next;
}

// The pages of the range, widened to whole rows. The last row ends with the file as the viewer
// knows it, so that no byte beyond the handled length is ever printed.
void printPages(Context& ctx, PrintJob& job, const ByteRange& range,
                printed::Characters characters) {
    const long long perRow = ctx.grid.bytesPerRow;
    const long long perPage = perRow * printed::rowsPerPage;
    long long rowStart = range.start / perRow * perRow;
    const long long limit = std::min(range.end / perRow * perRow + perRow, ctx.viewing.fileLength);
    long long remaining = std::max(0LL, limit - rowStart);
    const std::string header =
        printed::pageHeader(viewedFileName(ctx), ctx.grid.displayMode, characters);
    const std::string nextHeader = std::string(printed::pageBreak) + header;
    printed::RowWriter rows(rowStart, ctx.grid.displayMode, characters);
    std::string page(nextHeader.size() + printed::rowsPerPage * rows.rowLength(), '\0');
    PageReader reader(ctx, perPage);
    // An empty file still prints the header of its one page.
    for (bool firstPage = true; firstPage || remaining > 0; firstPage = false) {
        const std::string_view bytes =
            reader.page(rowStart, std::min(perPage, remaining), remaining);
        if (printPage(ctx, job, page, firstPage ? header : nextHeader, rows, bytes) ==
            Printing::Ends)
            return;
        rowStart += perPage;
        remaining -= perPage;
    }
}

}  // namespace

void printRange(Context& ctx) {
    Screen& screen = ctx.screen;
    const std::optional<ByteRange> range = enterRange(ctx);
    if (!range) return;
    screen.closeWindow();
    const printed::Characters characters = askCharacters(ctx);
    if (!printerReady(ctx)) {
        screen.closeAllWindows();
        return;
    }
    PrintJob job(ctx);
    try {
        printPages(ctx, job, *range, characters);
    } catch (const ViewingAbandoned&) {
        // The pages already printed still go out, as after an Esc between two rows.
        job.end();
        throw;
    }
    job.end();
    screen.closeAllWindows();
}

}  // namespace zephyra
