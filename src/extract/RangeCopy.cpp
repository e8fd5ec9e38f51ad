#include "extract/RangeCopy.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>

#include "context/Context.h"
#include "extract/ExtractTarget.h"
#include "screen/MessageWindow.h"
#include "viewer/NumberFormats.h"

namespace zephyra {

namespace {

// Screen rows of the beginning and ending fields; both start at the column below, which holds
// index 0 of a field's text.
constexpr int firstFieldRow = 13, lastFieldRow = 16;
constexpr int fieldFirstCol = 44;

bool asciiMode(const Context& ctx) {
    return ctx.grid.displayMode == DisplayMode::Ascii;
}

// An empty file gives 0 rather than -1, so the range 0 to 0 can still be entered; the copy then
// reads nothing and stops.
long long lastByteOf(const Context& ctx) {
    return std::max(0LL, ctx.viewing.fileLength - 1);
}

std::string lastSixty(const std::string& name) {
    return name.size() > 60 ? name.substr(name.size() - 60) : name;
}

// A number in the "#,###,###" format; a total past 9,999,999 keeps all its digits.
std::string decimalText(long long value) {
    if (value <= 9'999'999) return formatDecimalOffset(value);
    const std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: 12345678 gets
        // one before index 2 and one before index 5, giving 12,345,678. Testing i keeps a
        // nine-digit number from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

// Opens in the window colours, which every later piece of the extraction is drawn in as well.
void drawExtractionWindow(Context& ctx) {
    Screen& screen = ctx.screen;
    const ExtractState& extract = ctx.extract;
    screen.closeAllWindows();
    showFileLine(ctx, extract.savedName);
    screen.openWindow(5, 3, 16, 76);
    screen.printAt(6, 9, "E X T R A C T I O N    P R O C E S S    I N    O P E R A T I O N");
    screen.printAt(8, 5, "From File - " + lastSixty(extract.savedName));
    screen.printAt(10, 7, "To File - " + lastSixty(extract.extractTarget));
    screen.printAt(12, 42, "┌─────────┐");
}

void drawRangeForm(Context& ctx) {
    Screen& screen = ctx.screen;
    const bool ascii = asciiMode(ctx);
    const long long lastByte = lastByteOf(ctx);
    screen.printAt(13, 14,
                   ascii ? "Enter Beginning Byte Number │ 0       │  (First byte in"
                         : "Enter Beginning Byte Number │ 00      │  (First byte in");
    screen.printAt(14, 42, ascii ? "└─────────┘   file is 0)" : "└─────────┘   file is 00)");
    screen.printAt(16, 55, "(Last byte in file");
    screen.printAt(17, 56, "is");
    if (ascii) {
        screen.printAt(17, 59, formatDecimalOffset(lastByte));
        screen.printAt(17, 68, ")");
    } else {
        screen.printAt(17, 59, formatHexOffset(lastByte) + ")");
    }
    screen.printAt(19, 6, "Bytes Extracted Thus Far:");
    const long long total = ctx.extract.extractTotal;
    const std::string totalText = ascii ? decimalText(total) : formatHexOffset(total);
    screen.printAt(19, 41 - static_cast<int>(totalText.size()), totalText);
    screen.printAt(19, 46, "(Press 'Esc' To Cancel Extract)");
}

void drawEndingField(Context& ctx) {
    Screen& screen = ctx.screen;
    screen.printAt(15, 42, "┌─────────┐");
    screen.printAt(16, 17,
                   asciiMode(ctx) ? "Enter Ending Byte Number │ 0       │"
                                  : "Enter Ending Byte Number │ 00      │");
    screen.printAt(17, 42, "└─────────┘");
}

void blankEndingField(Context& ctx) {
    Screen& screen = ctx.screen;
    screen.printAt(15, 42, std::string(11, ' '));
    screen.printAt(16, 17, std::string(36, ' '));
    screen.printAt(17, 42, std::string(11, ' '));
}

// A refusal of the value typed: Enter edits on, Esc ends the extraction.
bool refuseValue(Context& ctx, int column, std::string_view message) {
    if (!showMessage(
            ctx.screen, {19, 13, 4, 53},
            {{20, column, message}, {21, 15, "PRESS ◄─┘ TO TRY AGAIN OR 'Esc' TO CANCEL EXTRACT"}},
            MessageTone::Short, MessageWait::RetryOrCancel))
        return false;
    ctx.screen.closeWindow();
    return true;
}

// The byte-number field: seven characters in ASCII mode, six in HEX mode, the leading "0" or
// "00" included; position k of the text is shown at column 43 + k.
class ByteField {
  public:
    // The cursor starts just after the leading zeros, leaving room for six more digits in ASCII
    // mode (columns 45 to 50) and four in HEX mode (46 to 49). The text has seven characters in
    // both modes, but in HEX mode the seventh stays blank.
    ByteField(int row, bool ascii)
        : row_(row),
          ascii_(ascii),
          text_(ascii ? "0      " : "00     "),
          cursor_(ascii ? 45 : 46),
          lastCol_(ascii ? 50 : 49) {}

    // The value typed, or nothing when the field is abandoned with Esc.
    std::optional<long long> edit(Context& ctx) {
        Screen& screen = ctx.screen;
        for (;;) {
            screen.showCursorAt(row_, cursor_);
            const Key key = screen.waitKey();
            if (key.is(keycode::Esc)) return std::nullopt;
            if (key.is(keycode::Enter)) {
                if (const std::optional<long long> value = this->value()) return value;
                if (!refuseValue(ctx, 17, "EVEN NUMBER OF VALUES MUST BE ENTERED FOR HEX"))
                    return std::nullopt;
            } else if (key.is(keycode::Backspace) || key.isScan(scan::Left)) {
                erase(screen);
            } else if (key.isChar()) {
                type(screen, key.upper());
            }
        }
    }

  private:
    char& at(int column) { return text_[static_cast<std::size_t>(column - fieldFirstCol)]; }

    void show(Screen& screen, int column) {
        screen.locate(row_, column);
        screen.printCodes(std::string(1, at(column)));
    }

    void erase(Screen& screen) {
        if (cursor_ == fieldFirstCol) return;
        // Normally the cursor stands on the blank after the last digit and must step back first.
        // In a full field it stands on the last digit itself, so that digit is blanked in place;
        // the next erase finds a blank there and steps back.
        if (cursor_ != lastCol_ || at(cursor_) == ' ') --cursor_;
        at(cursor_) = ' ';
        show(screen, cursor_);
    }

    void type(Screen& screen, std::uint8_t c) {
        const bool digit = c >= '0' && c <= '9';
        // Expects the letter already in upper case, as edit passes it; A to F count only in HEX
        // mode.
        if (!digit && (ascii_ || c < 'A' || c > 'F')) return;
        at(cursor_) = static_cast<char>(c);
        show(screen, cursor_);
        // In the last column the cursor stays, so a further digit replaces the last one instead of
        // running past the field.
        if (cursor_ < lastCol_) ++cursor_;
    }

    // Nothing for an odd count of hexadecimal digits.
    std::optional<long long> value() const {
        if (ascii_) return parseDecimalText(text_);
        const std::string digits = text_.substr(0, 6);
        const std::size_t last = digits.find_last_not_of(' ');
        // A field erased down to blanks counts as 0.
        if (last == std::string::npos) return 0;
        // Leading zeros count as digits: "001F" has four and passes, "001" has three and is
        // refused.
        if ((last + 1) % 2 != 0) return std::nullopt;
        return parseHexText(digits);
    }

    int row_;
    bool ascii_;
    std::string text_;
    int cursor_;
    int lastCol_;
};

// A byte number from lowest to the last byte of the file, or nothing when the extraction ends.
std::optional<long long> askByteNumber(Context& ctx, int row, long long lowest) {
    // One field object serves all attempts, so a value refused for its size is still there to be
    // edited.
    ByteField field(row, asciiMode(ctx));
    ctx.screen.playTone(0.2);
    for (;;) {
        const std::optional<long long> value = field.edit(ctx);
        if (!value) return std::nullopt;
        // The upper limit is tested first. For the ending byte, lowest is the beginning just
        // entered, so an accepted range holds at least one byte.
        if (*value > lastByteOf(ctx)) {
            if (!refuseValue(ctx, 15, "VALUE ENTERED CANNOT BE GREATER THAN FILE LENGTH"))
                return std::nullopt;
        } else if (*value < lowest) {
            if (!refuseValue(ctx, 15, "  VALUE ENTERED CANNOT BE LESS THAN FIRST BYTE  "))
                return std::nullopt;
        } else {
            return value;
        }
    }
}

// A failure while copying: Enter tries the failed operation again, Esc gives the copy up.
bool retryCopy(Context& ctx) {
    const bool retry =
        showMessage(ctx.screen, {19, 13, 4, 55},
                    {{20, 22, "DISK NOT READY OR IS WRITE PROTECTED"},
                     {21, 15, "PRESS ◄─┘ WHEN CORRECTED OR 'Esc' TO CANCEL EXTRACT"}},
                    MessageTone::Short, MessageWait::RetryOrCancel);
    ctx.screen.closeWindow();
    return retry;
}

// How the copy of a range ended.
enum class Copied { Whole, GivenUp, CurrentFile };

// At the first copy: a picked target is opened now, and refused when the file opened is the
// viewed file (a link made to it since it was picked); a typed one is held since it was looked
// at. Writing appends from where the target ends now.
Copied takeTarget(Context& ctx) {
    ExtractState& extract = ctx.extract;
    FileSystem& files = ctx.platform.files;
    const auto askRetry = [&](FileError) { return retryCopy(ctx); };
    if (!extract.target) {
        const bool opened = retryUntilDone(askRetry, [&] {
            const FileResult<FileHandle> result =
                files.open(extract.extractTarget, OpenMode::ReadWrite);
            if (result.ok()) extract.target = result.value;
            return result.error;
        });
        if (!opened) return Copied::GivenUp;
        if (isViewedFile(ctx, *extract.target)) {
            closeTarget(ctx);
            return Copied::CurrentFile;
        }
    }
    extract.targetOpen = true;
    const bool measured = retryUntilDone(askRetry, [&] {
        const FileResult<std::uint64_t> result = files.length(*extract.target);
        extract.targetEnd = static_cast<long long>(result.value);
        return result.error;
    });
    return measured ? Copied::Whole : Copied::GivenUp;
}

// The bytes written reach the disk, and the target's name still reaches them: a directory removed
// under the open target would take them with it.
FileError flushTarget(Context& ctx) {
    FileSystem& files = ctx.platform.files;
    const ExtractState& extract = ctx.extract;
    if (const FileError error = files.flush(*extract.target); error != FileError::None)
        return error;
    // The name and the open handle must identify the same file. A name that no longer leads
    // anywhere, or leads to another file, is reported as PathNotFound and so reaches the user as a
    // failure to retry.
    const std::optional<FileIdentity> named = files.identify(extract.extractTarget);
    return named && named == files.identify(*extract.target) ? FileError::None
                                                             : FileError::PathNotFound;
}

}  // namespace

void cutPartialBlock(Context& ctx, bool askRetry) {
    ExtractState& extract = ctx.extract;
    if (!extract.partialBlock || !extract.target) return;
    FileSystem& files = ctx.platform.files;
    const auto cut = [&] {
        const FileError error =
            files.setLength(*extract.target, static_cast<std::uint64_t>(extract.targetEnd));
        if (error == FileError::None) extract.partialBlock = false;
        return error;
    };
    if (askRetry) {
        retryUntilDone([&](FileError) { return retryCopy(ctx); }, cut);
    } else {
        cut();
    }
}

namespace {

// Appends the range to the target block by block, reading no keys. A block is always written from
// where the target ended before it, so that a retry after a write that stored only part of it
// writes that part over itself instead of after it.
Copied copyRange(Context& ctx) {
    ExtractState& extract = ctx.extract;
    FileSystem& files = ctx.platform.files;
    const auto askRetry = [&](FileError) { return retryCopy(ctx); };
    if (!extract.targetOpen) {
        if (const Copied taken = takeTarget(ctx); taken != Copied::Whole) return taken;
    }
    std::array<std::uint8_t, ExtractState::extractBlockSize> buffer;
    long long at = extract.rangeBegin;
    long long remaining = extract.rangeEnd - extract.rangeBegin + 1;
    bool sourcePositioned = false, targetPositioned = false;
    while (remaining > 0) {
        // An ending signal acts between two blocks, when the target holds exactly the blocks the
        // total counts.
        ctx.screen.checkEndSignal();
        const auto block =
            static_cast<std::size_t>(std::min(ExtractState::extractBlockSize, remaining));
        std::size_t got = 0;
        const FileHandle source = *ctx.viewing.viewedFile;
        const bool read = retryUntilDone(askRetry, [&] {
            if (!sourcePositioned) {
                if (const FileError error = files.seek(source, static_cast<std::uint64_t>(at));
                    error != FileError::None)
                    return error;
                sourcePositioned = true;
            }
            const FileResult<std::size_t> result =
                files.read(source, std::span(buffer).first(block));
            got = result.value;
            if (!result.ok()) sourcePositioned = false;
            return result.error;
        });
        if (!read) return Copied::GivenUp;
        // The file ended early (it shrank meanwhile): only what is there is copied.
        if (got == 0) break;
        const bool written = retryUntilDone(askRetry, [&] {
            if (!targetPositioned) {
                if (const FileError error =
                        files.seek(*extract.target, static_cast<std::uint64_t>(extract.targetEnd));
                    error != FileError::None)
                    return error;
                targetPositioned = true;
            }
            const FileError error = files.write(*extract.target, std::span(buffer).first(got));
            extract.partialBlock = error != FileError::None;
            if (error != FileError::None) targetPositioned = false;
            return error;
        });
        if (!written) {
            cutPartialBlock(ctx, true);
            return Copied::GivenUp;
        }
        const auto copied = static_cast<long long>(got);
        extract.targetEnd += copied;
        extract.extractTotal += copied;
        at += copied;
        remaining -= copied;
        if (got < block) break;
    }
    return retryUntilDone(askRetry, [&] { return flushTarget(ctx); }) ? Copied::Whole
                                                                      : Copied::GivenUp;
}

bool askContinue(Context& ctx) {
    return showMessage(ctx.screen, {19, 24, 3, 49},
                       {{20, 26, "PROCESS COMPLETE - CONTINUE EXTRACTION (Y/N)?"}},
                       MessageTone::Short, MessageWait::YesNo);
}

}  // namespace

CopyEnd copyRanges(Context& ctx) {
    ExtractState& extract = ctx.extract;
    drawExtractionWindow(ctx);
    for (;;) {
        drawRangeForm(ctx);
        const std::optional<long long> first = askByteNumber(ctx, firstFieldRow, 0);
        if (!first) return CopyEnd::Ended;
        extract.rangeBegin = *first;
        drawEndingField(ctx);
        const std::optional<long long> last = askByteNumber(ctx, lastFieldRow, *first);
        if (!last) return CopyEnd::Ended;
        extract.rangeEnd = *last;
        const Copied copied = copyRange(ctx);
        if (copied == Copied::CurrentFile) return CopyEnd::CurrentFile;
        if (copied == Copied::GivenUp || !askContinue(ctx)) return CopyEnd::Ended;
        ctx.screen.closeWindow();
        blankEndingField(ctx);
    }
}

}  // namespace zephyra
