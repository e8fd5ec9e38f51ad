/*
 * Runs the key loops of two fixed-width text fields, a 12-character name and a 60-character path,
 * and holds what is typed to the DOS 8.3 shape as it goes in. Each loop places the cursor, waits
 * for a key, closes any refusal window still open and then acts on that same key. The text is kept
 * padded with blanks, one character to a screen cell, so a cursor column converts directly to a
 * text position. The name field's cursor and point live in ctx.names, so nameEntry can resume, but
 * openNameEntry must set them first. The path field works its state out from fileName at each
 * start.
 */
#include "files/NameEntry.h"

#include <string_view>

#include "context/Context.h"
#include "platform/DosNameCharacters.h"
#include "screen/MessageWindow.h"

namespace zephyra {

namespace {

// Column and text position differ by a constant: name columns 27 to 38 are positions 1 to 12, path
// columns 10 to 69 are positions 1 to 60.
constexpr int nameRow = 10, nameFirstCol = 27, nameLastCol = 38;
constexpr int pathRow = 14, pathFirstCol = 10, pathLastCol = 69;
constexpr int drivePosition = 1, afterRootPosition = 4;

bool isBlank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Positions count from 1. The range is not checked, so the position must lie between 1 and the
// text's length.
char& at(std::string& text, int position) {
    return text[static_cast<std::size_t>(position - 1)];
}

// A refusal: a small window with the message and the short tone; it closes at the next key.
struct MessagePlace {
    int top, left, width, column;
};
// Each place is sized for two messages of equal length: 43 characters in columns 12 to 54 for the
// name, 38 in columns 21 to 58 for the path. A longer text needs a wider window.
constexpr MessagePlace nameMessagePlace{12, 9, 49, 12};
constexpr MessagePlace pathMessagePlace{16, 19, 42, 21};

// Returns without waiting for a key, so the caller must record that the window is open; otherwise
// the key loop would not close it.
void showFieldMessage(Context& ctx, const MessagePlace& place, std::string_view message) {
    showMessage(ctx.screen, {place.top, place.left, 3, place.width},
                {{place.top + 1, place.column, message}}, MessageTone::Short, MessageWait::None);
}

void showNameMessage(Context& ctx, std::string_view message) {
    showFieldMessage(ctx, nameMessagePlace, message);
    ctx.names.nameMessageOpen = true;
}

void putFieldChar(Context& ctx, int row, int column, char c) {
    ctx.screen.useWindowColours();
    ctx.screen.locate(row, column);
    ctx.screen.printCodes(std::string_view(&c, 1));
}

// The cursor normally stands on the next free cell, so it steps back before erasing. In a full
// field it still stands on the twelfth character, in column 38, and erases that in place; the next
// erase moves to 37. In an empty field it stays in column 27.
void eraseName(Context& ctx) {
    NameState& names = ctx.names;
    if (!(names.nameCol == nameLastCol && at(names.nameText, 12) != ' ') &&
        names.nameCol > nameFirstCol)
        --names.nameCol;
    char& erased = at(names.nameText, names.nameCol - 26);
    // Forgetting the point allows a new one and brings back the limit of eight characters.
    if (erased == '.') names.nameDotCol = 0;
    erased = ' ';
    putFieldChar(ctx, nameRow, names.nameCol, ' ');
}

// Whether a typed character may go into the name field at the cursor; a point is recorded.
bool acceptNameChar(NameState& names, std::uint8_t c) {
    if (c == '.') {
        if (names.nameDotCol != 0 || names.nameCol == nameFirstCol) return false;
        names.nameDotCol = names.nameCol;
        return true;
    }
    if (!isDosNameCharacter(static_cast<char>(c))) return false;
    // Eight characters without a point fill columns 27 to 34; in column 35 only a point is
    // accepted.
    if (names.nameDotCol == 0) return names.nameCol != nameFirstCol + 8;
    // With the point in column 30, columns 31 to 33 take the extension, and column 34 gives 4 and
    // is refused.
    return names.nameCol - names.nameDotCol <= 3;
}

// Lasts for one run of pathEntry. componentStart is the position of the separator before the
// current component, not of its first character, and a pathDotPos of 0 means that the component
// has no point yet.
struct PathField {
    int pathCol = pathFirstCol;
    int componentStart = 0;
    int pathDotPos = 0;
    bool pathMessageOpen = false;

    int position() const { return pathCol - 9; }
};

// The component's start and point, found again by scanning left from a position.
void rescanComponent(const std::string& text, PathField& field, int from) {
    field.componentStart = 0;
    field.pathDotPos = 0;
    // Erasing the last "\" of "C:\AB.C\" scans from position 7, finds the point at 6 and stops at
    // the separator at 3, so the limits of the earlier component apply again.
    for (int p = from; p >= 1; --p) {
        const char c = text[static_cast<std::size_t>(p - 1)];
        if (c == '\\') {
            field.componentStart = p;
            return;
        }
        if (c == '.' && field.pathDotPos == 0) field.pathDotPos = p;
    }
}

PathField startPathField(const std::string& text) {
    PathField field;
    if (isBlank(text)) return field;
    bool textEndFound = false;
    for (int p = NameState::fieldWidth; p >= 1; --p) {
        const char c = text[static_cast<std::size_t>(p - 1)];
        if (c != ' ' && !textEndFound) {
            // The cursor goes one cell past the last character: "C:\" ends at position 3, which
            // gives column 13, position 4.
            field.pathCol = pathFirstCol + p;
            textEndFound = true;
        }
        if (c == '.' && field.pathDotPos == 0) field.pathDotPos = p;
        if (c == '\\' || c == ':') {
            field.componentStart = p;
            break;
        }
    }
    // A text that fills all 60 positions would put the cursor in column 70, outside the field.
    if (field.pathCol > pathLastCol) field.pathCol = pathLastCol;
    return field;
}

void erasePath(Context& ctx, PathField& field) {
    std::string& text = ctx.names.fileName;
    // As in the name field, a filled last cell is erased in place, because the cursor could not
    // move past it.
    if (!(field.pathCol == pathLastCol && at(text, NameState::fieldWidth) != ' ')) {
        // The ":" and "\" after the drive letter are skipped over, never erased.
        if (field.position() == afterRootPosition)
            field.pathCol = pathFirstCol;
        else if (field.pathCol > pathFirstCol)
            --field.pathCol;
    }
    char& erased = at(text, field.position());
    const char was = erased;
    erased = ' ';
    putFieldChar(ctx, pathRow, field.pathCol, ' ');
    if (was == '.') field.pathDotPos = 0;
    if (was == '\\') rescanComponent(text, field, field.position() - 1);
}

// Whether a typed character may go into the path field at the cursor; "\" and "." update the
// component it starts or marks.
bool acceptPathChar(const std::string& text, PathField& field, std::uint8_t c) {
    // When this returns true, a point or separator is already recorded at this position, so the
    // caller must store the character there.
    const int p = field.position();
    if (p == drivePosition) return c >= 'A' && c <= 'Z';
    if (!isPathCharacter(c)) return false;
    if (c == '.') {
        if (field.pathDotPos != 0) return false;
        field.pathDotPos = p;
        return true;
    }
    if (c == '\\') {
        // Position 1 has returned above, so p is at least 2 and the index is valid.
        if (text[static_cast<std::size_t>(p - 2)] == '\\') return false;
        field.pathDotPos = 0;
        field.componentStart = p;
        return true;
    }
    if (field.pathDotPos != 0) return p - field.pathDotPos <= 3;
    // With the separator at position 3, positions 4 to 11 take eight characters; at 12 only a
    // point or another separator goes in.
    return p - field.componentStart <= 8;
}

// Enter: false when the field must stay open.
bool acceptPath(Context& ctx, PathField& field) {
    NameState& names = ctx.names;
    const bool directoryWanted = names.namePurpose != NamePurpose::Load;
    if (isBlank(names.fileName)) {
        if (!directoryWanted) {
            showFieldMessage(ctx, pathMessagePlace, "SOMETHING MUST BE ENTERED  - TRY AGAIN");
            field.pathMessageOpen = true;
            return false;
        }
        // A blank directory is accepted as an empty path. Returning here also keeps back() below
        // from being called on an empty string.
        names.fileName.clear();
        return true;
    }
    // Trimming waits until the text is accepted, since the key loop writes by position into the
    // full width.
    names.fileName.erase(names.fileName.find_last_not_of(' ') + 1);
    if (directoryWanted && names.fileName.back() != '\\') names.fileName += '\\';
    return true;
}

}  // namespace

// Refuses control codes, the space, and 58 to 63, which include the colon and "?". From 91 up only
// the five listed characters pass, so lower-case letters are refused and the caller must convert
// to upper case first.
bool isPathCharacter(std::uint8_t c) {
    if (c < 33 || c == '"' || c == '*' || c == '+' || c == '/' || (c >= 58 && c <= 63))
        return false;
    if (c >= 91) return c == '\\' || c == '`' || c == '{' || c == '}' || c == '~';
    return true;
}

void openNameEntry(Context& ctx) {
    NameState& names = ctx.names;
    Screen& screen = ctx.screen;
    names.promptResult = PromptResult::Accepted;
    names.nameText.assign(12, ' ');
    screen.openWindow(6, 10, 8, 46);
    if (names.namePurpose == NamePurpose::Create) {
        screen.printAt(7, 12, "ENTER NAME OF FILE TO CREATE AND PRESS ◄─┘");
    } else {
        screen.printAt(7, 12, " ENTER NAME OF EXTRACT FILE AND PRESS ◄─┘ ");
        screen.printAt(8, 19, "OR PRESS 'F1' FOR SELECTION");
    }
    screen.printAt(9, 25, "┌──────────────┐");
    screen.printAt(10, 25, "│              │");
    screen.printAt(11, 25, "└──────────────┘");
    screen.printAt(12, 21, "(PRESS 'Esc' TO CANCEL)");
    names.nameCol = nameFirstCol;
    names.nameDotCol = 0;
    names.nameMessageOpen = false;
    nameEntry(ctx);
}

void nameEntry(Context& ctx) {
    NameState& names = ctx.names;
    for (;;) {
        ctx.screen.showCursorAt(nameRow, names.nameCol);
        const Key key = ctx.screen.waitKey();
        // The message window is on top, so it must go before the key is handled; this also keeps a
        // second message from stacking on it.
        if (names.nameMessageOpen) {
            ctx.screen.closeWindow();
            names.nameMessageOpen = false;
        }
        if (key.is(keycode::Enter)) {
            if (!isBlank(names.nameText)) {
                // nameText keeps its blank padding to 12 characters.
                names.promptResult = PromptResult::Accepted;
                return;
            }
            showNameMessage(ctx, "   SOMETHING MUST BE ENTERED - TRY AGAIN   ");
        } else if (key.is(keycode::Esc)) {
            names.promptResult = PromptResult::Cancelled;
            return;
        } else if (key.is(keycode::Backspace) || key.isScan(scan::Left)) {
            eraseName(ctx);
        } else if (key.isScan(scan::F1) && names.namePurpose == NamePurpose::Extract) {
            // Text, cursor and point are left as they are, so a later nameEntry call goes on from
            // here.
            names.promptResult = PromptResult::SelectionWanted;
            return;
        } else if (key.isChar()) {
            const std::uint8_t c = key.upper();
            if (!acceptNameChar(names, c)) {
                showNameMessage(ctx, "INVALID DOS FILE NAME CHARACTER - TRY AGAIN");
                continue;
            }
            at(names.nameText, names.nameCol - 26) = static_cast<char>(c);
            putFieldChar(ctx, nameRow, names.nameCol, static_cast<char>(c));
            // In the last column the cursor stays put, so another accepted character replaces the
            // twelfth.
            if (names.nameCol < nameLastCol) ++names.nameCol;
        }
    }
}

void pathEntry(Context& ctx) {
    NameState& names = ctx.names;
    Screen& screen = ctx.screen;
    // The text must have its full width before the loop, because characters are stored by position
    // and the string does not grow.
    names.fileName.resize(NameState::fieldWidth, ' ');
    screen.useWindowColours();
    screen.hideCursor();
    screen.locate(pathRow, pathFirstCol);
    screen.printCodes(names.fileName);
    PathField field = startPathField(names.fileName);
    for (;;) {
        screen.showCursorAt(pathRow, field.pathCol);
        const Key key = screen.waitKey();
        if (field.pathMessageOpen) {
            screen.closeWindow();
            field.pathMessageOpen = false;
        }
        // On these exits fileName keeps its padding; only an accepted Enter trims it.
        if (key.is(keycode::Esc) || key.isScan(scan::F1)) {
            names.lastKey = key;
            return;
        }
        if (key.is(keycode::Enter)) {
            if (acceptPath(ctx, field)) {
                names.lastKey = key;
                return;
            }
        } else if (key.is(keycode::Backspace) || key.isScan(scan::Left)) {
            erasePath(ctx, field);
        } else if (key.isChar()) {
            const std::uint8_t c = key.upper();
            const int p = field.position();
            if (!acceptPathChar(names.fileName, field, c)) {
                showFieldMessage(ctx, pathMessagePlace, "INVALID DOS PATH CHARACTER - TRY AGAIN");
                field.pathMessageOpen = true;
                continue;
            }
            at(names.fileName, p) = static_cast<char>(c);
            putFieldChar(ctx, pathRow, field.pathCol, static_cast<char>(c));
            // After the drive letter the cursor jumps over the ":\" already in the text.
            if (p == drivePosition)
                field.pathCol = pathFirstCol + afterRootPosition - 1;
            else if (field.pathCol < pathLastCol)
                ++field.pathCol;
        }
    }
}

}  // namespace zephyra
