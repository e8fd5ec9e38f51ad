/*
 * Lets the user walk the directories of one drive in a window of six list rows and pick a file or
 * a directory, depending on the mode. Entries are read from the disk only as the display needs
 * them: startListing begins a search, readNextEntry appends to the list in ctx.browser, and moving
 * down or paging down reads further. Each key handler returns a Step, and browserKeyLoop runs
 * until that Step is a pick or a cancel, which finish turns into the outcome. The list, the top
 * entry and the highlighted row live in ctx.browser and not in locals, so the loop can be left and
 * entered again. A disk that is not ready can interrupt a read, and declining the retry cancels
 * the whole browser.
 */
#include "files/DirectoryBrowser.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "context/Context.h"
#include "platform/FileSystem.h"
#include "screen/MessageWindow.h"

namespace zephyra {

namespace {

// The window covers rows 5 to 20 and columns 48 to 79. The list lies inside it on rows 11 to 16
// and columns 52 to 78, which leaves columns 49 to 51 for the selection letters.
constexpr int windowTop = 5, windowLeft = 48, windowHeight = 16, windowWidth = 32;
constexpr int listTop = 11, listRows = 6, listCol = 52, listWidth = 27;
// Nine characters which, after a 12-character name, make up the 21 of BrowserState::entryWidth.
// Names, this mark and that width have to change together.
constexpr std::string_view dirMark = "    <DIR>";
constexpr int nameWidth = 12;
constexpr int rootLength = 3;  // "A:\"

// NoMore is the normal end of a search, while Cancelled means the user declined to retry a failed
// read. Callers pass Cancelled on as Step::Cancelled, which ends the browser.
enum class Read { Entry, NoMore, Cancelled };
// What a key leaves the browser doing.
enum class Step { Continue, Picked, Cancelled };
enum class Highlight { Off, On };

// browseDir always ends in "\", because opening a directory appends one and going back cuts just
// after one. The length alone therefore tells the root from the rest.
bool atRoot(const BrowserState& b) {
    return b.browseDir.size() == rootLength;
}

// Entries are numbered from 1, so entry 3 starts at offset 42 of dirList. The result is a view
// into the list and shows new text once that slot is stored again.
std::string_view entryText(const BrowserState& b, int k) {
    return std::string_view(b.dirList).substr(
        static_cast<std::size_t>((k - 1) * BrowserState::entryWidth), BrowserState::entryWidth);
}

// Returns a copy without the padding blanks. For an all-blank name find_last_not_of gives npos,
// and npos + 1 wraps to 0, so the result is empty.
std::string entryName(const BrowserState& b, int k) {
    std::string name(entryText(b, k).substr(0, nameWidth));
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

// Tests the stored text, not the attribute: the mark's four blanks follow the 12 name characters,
// so "<DIR>" fills the last five positions, from offset 16.
bool entryIsDirectory(const BrowserState& b, int k) {
    return entryText(b, k).substr(nameWidth + 4) == "<DIR>";
}

// The file line on row 4 with its label only.
void showFileLineLabel(Context& ctx) {
    ctx.screen.setAttr(ctx.colours.frameAttr());
    ctx.screen.printAt(4, 1, "FILE =");
    // The six characters of the label and these 74 blanks fill 80 columns, so nothing of a longer
    // path shown before remains.
    ctx.screen.printCodes(std::string(74, ' '));
}

// The file line showing the directory being listed, its last 60 characters when it is longer.
void showBrowseDir(Context& ctx) {
    const std::string& dir = ctx.browser.browseDir;
    showFileLineLabel(ctx);
    ctx.screen.setAttr(ctx.colours.dataAttr());
    ctx.screen.locate(4, 8);
    ctx.screen.printCodes(dir.size() > 60 ? dir.substr(dir.size() - 60) : dir);
}

// Returns true to try again. The message window is closed for either answer, so the list window is
// the current one again when the caller goes on.
bool retryNotReady(Context& ctx) {
    const bool retry = showMessage(ctx.screen, {17, 23, 4, 45},
                                   {{18, 25, "   DISK NOT READY - PLEASE CORRECT AND   "},
                                    {19, 25, "PRESS ◄─┘ TO TRY AGAIN OR 'Esc' TO CANCEL"}},
                                   MessageTone::Short, MessageWait::RetryOrCancel);
    ctx.screen.closeWindow();
    return retry;
}

// The next entry the list would show from the search for pattern. The pattern is emptied once the
// search has begun, so that a read repeated after a failure is the same kind of read.
Read readListable(Context& ctx, std::string& pattern, DirEntry& entry) {
    for (;;) {
        const FindStatus status = ctx.platform.files.findEntry(pattern, directorySearchAttr, entry);
        if (status == FindStatus::NoMoreEntries) return Read::NoMore;
        if (status != FindStatus::Found) {
            if (!retryNotReady(ctx)) return Read::Cancelled;
            // If the search had not begun, the pattern is still set and the retry starts it;
            // otherwise the pattern is empty and the retry continues it.
            continue;
        }
        pattern.clear();
        // Drops the "." and ".." entries of a subdirectory, along with any other name that begins
        // with a dot. Going back up is done with F2 instead.
        if (entry.name.starts_with('.')) continue;
        if (ctx.browser.mode == BrowserMode::Directories && !isDirectoryEntry(entry.attributes))
            continue;
        return Read::Entry;
    }
}

// Appends one entry to the text, attribute, size and identity lists under the same 1-based number.
// The caller must make sure that listEnded is not set, since there is no check for a full list
// here.
void storeEntry(BrowserState& b, std::string_view name, std::uint8_t attributes, std::uint32_t size,
                const FileIdentity& identity = {}) {
    const int k = ++b.entryCount;
    // Cut or padded to 12 characters, then given nine more, the text is exactly one slot long. The
    // replace below then leaves the offsets of the other entries unchanged.
    std::string text(name.substr(0, nameWidth));
    text.resize(nameWidth, ' ');
    text += isDirectoryEntry(attributes) ? dirMark : std::string_view("         ");
    b.dirList.replace(static_cast<std::size_t>((k - 1) * BrowserState::entryWidth),
                      BrowserState::entryWidth, text);
    b.dirListAttr[static_cast<std::size_t>(k)] = attributes;
    b.dirListSize[static_cast<std::size_t>(k)] = size;
    b.dirListIdentity[static_cast<std::size_t>(k)] = identity;
    // A full list counts as ended. The callers test listEnded before they read on, which keeps
    // entry 501 from being stored.
    if (k == BrowserState::maxEntries) b.listEnded = true;
}

// Reads one more entry into the list. On NoMore and on Cancelled entryCount stays as it was, but
// only NoMore marks the list as ended.
Read readNextEntry(Context& ctx) {
    BrowserState& b = ctx.browser;
    DirEntry entry;
    const Read read = readListable(ctx, b.searchSpec, entry);
    if (read == Read::NoMore) b.listEnded = true;
    if (read == Read::Entry)
        storeEntry(b, entry.name, entry.attributes, entry.size, entry.identity);
    return read;
}

// Row 1 shows topEntry, so with topEntry 7 row 3 shows entry 9. A row past the last entry read is
// drawn blank, which also wipes what stood there.
void drawListRow(Context& ctx, int row, Highlight highlight) {
    const BrowserState& b = ctx.browser;
    const int k = b.topEntry + row - 1;
    std::string text(listWidth, ' ');
    if (k <= b.entryCount) text.replace(2, BrowserState::entryWidth, entryText(b, k));
    ctx.screen.setAttr(highlight == Highlight::On ? ctx.colours.windowAttr()
                                                  : ctx.colours.dataAttr());
    ctx.screen.locate(listTop + row - 1, listCol);
    ctx.screen.printCodes(text);
}

void drawPage(Context& ctx) {
    for (int row = 1; row <= listRows; ++row)
        drawListRow(ctx, row, row == 1 ? Highlight::On : Highlight::Off);
}

// Moves five list rows one row, from the rows starting at `from` to those starting at `to`.
void moveListRows(Context& ctx, int from, int to) {
    // All five rows are saved before any is written back, so it does no harm that source and
    // target overlap by four rows.
    std::string chars, attrs;
    ctx.screen.saveScreenRect(from, listCol, listRows - 1, listWidth, chars, attrs);
    ctx.screen.putScreenRect(to, listCol, listRows - 1, listWidth, chars, attrs);
}

void drawSeparator(Context& ctx, int row) {
    Screen& screen = ctx.screen;
    screen.useWindowColours();
    screen.printAt(row, windowLeft, "╟───");
    screen.setAttr(ctx.colours.dataAttr());
    screen.locate(row, listCol);
    // printCodes takes screen codes, so the line character is given by its code page 437 value,
    // while the frame pieces go through printAt as text.
    screen.printCodes(std::string(listWidth, '\xC4'));  // "─"
    screen.useWindowColours();
    screen.printAt(row, windowLeft + windowWidth - 1, "╢");
}

void drawWindow(Context& ctx) {
    Screen& screen = ctx.screen;
    const BrowserState& b = ctx.browser;
    screen.openWindow(windowTop, windowLeft, windowHeight, windowWidth);
    if (b.mode == BrowserMode::Files) {
        screen.printAt(6, windowLeft,
                       ctx.names.namePurpose == NamePurpose::Extract
                           ? "║  Highlight Extract File Or   ║"
                           : "║  Highlight File To Load Or   ║");
        screen.printAt(7, windowLeft, "║   Directory To Open Using    ║");
        screen.printAt(8, windowLeft, "║    ↑↓ Keys And Press ◄─┘     ║");
        screen.printAt(9, windowLeft, "║ Or Press Selection Character ║");
    } else {
        screen.printAt(6, windowLeft, "║ Press Selection Character Or ║");
        screen.printAt(7, windowLeft, "║  Highlight Directory Using   ║");
        screen.printAt(8, windowLeft, "║ ↑↓ Keys & Press ◄─┘ If Last  ║");
        screen.printAt(9, windowLeft, "║   In Path Or 'F1' To Open    ║");
    }
    drawSeparator(ctx, 10);
}

// The frame of the list and the first page, reading the entries it shows.
Step showList(Context& ctx) {
    BrowserState& b = ctx.browser;
    Screen& screen = ctx.screen;
    screen.hideCursor();
    showBrowseDir(ctx);
    b.topEntry = 1;
    b.highlightRow = 1;
    // The frame and the help lines above the list are drawn once per openBrowser. Listing another
    // directory reuses the window and renews only the rows below them.
    if (!b.windowDrawn) {
        drawWindow(ctx);
        b.windowDrawn = true;
    }
    for (int row = 1; row <= listRows; ++row) {
        const char selection[] = {' ', static_cast<char>('A' + row - 1), ' ', '\0'};
        screen.useWindowColours();
        screen.printAt(listTop + row - 1, windowLeft + 1, selection);
        screen.setAttr(ctx.colours.dataAttr());
        screen.locate(listTop + row - 1, listCol);
        screen.printCodes(std::string(listWidth, ' '));
    }
    drawSeparator(ctx, 17);
    screen.printAt(18, windowLeft, "║   Press 'F2' For Previous    ║");
    screen.printAt(19, windowLeft, "║  Directory, 'Esc' To Cancel  ║");
    // Each pass draws one entry and then reads the next, so the rows fill as the disk delivers. If
    // the read finds nothing, entryCount does not grow and the loop ends. After the sixth row
    // nothing is read ahead; moving down fetches entry 7 when it is asked for.
    for (int row = 1; row <= listRows && b.entryCount >= row; ++row) {
        drawListRow(ctx, row, row == 1 ? Highlight::On : Highlight::Off);
        if (row == listRows || b.listEnded) break;
        if (readNextEntry(ctx) == Read::Cancelled) return Step::Cancelled;
    }
    return Step::Continue;
}

// Lists browseDir from its beginning, discarding the old entries. Setting searchSpec makes the
// next read start a new search instead of continuing an earlier one.
Step startListing(Context& ctx) {
    BrowserState& b = ctx.browser;
    b.entryCount = 0;
    b.listEnded = false;
    b.searchSpec = b.browseDir + "*.*";
    if (b.mode == BrowserMode::Directories && atRoot(b)) {
        // The root itself, "A:\" with <DIR>, lets a path be picked at the root.
        storeEntry(b, b.browseDir, attr::Directory, 0);
    } else {
        const Read first = readNextEntry(ctx);
        if (first == Read::Cancelled) return Step::Cancelled;
        // When this happens as the browser opens, showList has not run, so windowDrawn is still
        // false and the caller has no list window to close.
        if (first == Read::NoMore && b.mode == BrowserMode::Files) {
            showMessage(ctx.screen, {16, 23, 3, 48},
                        {{17, 25, "DISK IS EMPTY - PRESS ANY KEY TO TRY ANOTHER"}},
                        MessageTone::Short, MessageWait::AnyKey);
            return Step::Cancelled;
        }
    }
    return showList(ctx);
}

// Probes the directory for an entry the list would show before listing it, so that an empty
// one is refused with its message and the current list comes back.
Step openDirectory(Context& ctx, const std::string& name) {
    BrowserState& b = ctx.browser;
    // The probe works on its own pattern and starts a search of its own, so the one behind the
    // current list cannot be continued. That is why startListing runs below even when the
    // directory was refused, and the highlight then returns to the first entry.
    std::string pattern = b.browseDir + name + "\\*.*";
    DirEntry entry;
    const Read probe = readListable(ctx, pattern, entry);
    if (probe == Read::Cancelled) return Step::Cancelled;
    if (probe == Read::Entry) {
        b.browseDir += name + "\\";
    } else {
        showMessage(ctx.screen, {16, 7, 3, 67},
                    {{17, 9,
                      b.mode == BrowserMode::Files
                          ? "       DIRECTORY IS EMPTY - PRESS ANY KEY TO TRY ANOTHER"
                          : "DIRECTORY HAS NO SUB-DIRECTORIES - PRESS ANY KEY TO TRY ANOTHER"}},
                    MessageTone::Short, MessageWait::AnyKey);
    }
    return startListing(ctx);
}

int highlightedEntry(const BrowserState& b) {
    return b.topEntry + b.highlightRow - 1;
}

// Redraws only the two rows concerned. The old row must be drawn before highlightRow changes,
// since that field is the only record of where the highlight was.
void moveHighlightTo(Context& ctx, int row) {
    drawListRow(ctx, ctx.browser.highlightRow, Highlight::Off);
    ctx.browser.highlightRow = row;
    drawListRow(ctx, row, Highlight::On);
}

Step up(Context& ctx) {
    BrowserState& b = ctx.browser;
    if (b.highlightRow == 1 && b.topEntry == 1) {
        ctx.screen.playTone(0.5);
        return Step::Continue;
    }
    if (b.highlightRow > 1) {
        moveHighlightTo(ctx, b.highlightRow - 1);
        return Step::Continue;
    }
    // The highlight stays on row 1 and the list moves down beneath it. Row 1 is first drawn plain,
    // because its colours are copied to row 2 along with its text. topEntry changes before the
    // last draw, so that row 1 gets the newly revealed entry.
    drawListRow(ctx, 1, Highlight::Off);
    moveListRows(ctx, listTop, listTop + 1);
    --b.topEntry;
    drawListRow(ctx, 1, Highlight::On);
    return Step::Continue;
}

Step down(Context& ctx) {
    BrowserState& b = ctx.browser;
    // The highlight is on the last entry read, which need not be the last in the directory. With
    // six entries read and the sixth highlighted, entry 7 is fetched here before the list scrolls.
    if (highlightedEntry(b) >= b.entryCount) {
        if (b.listEnded) {
            ctx.screen.playTone(0.5);
            return Step::Continue;
        }
        const Read read = readNextEntry(ctx);
        if (read == Read::Cancelled) return Step::Cancelled;
        if (read == Read::NoMore) {
            ctx.screen.playTone(0.5);
            return Step::Continue;
        }
    }
    if (b.highlightRow < listRows) {
        moveHighlightTo(ctx, b.highlightRow + 1);
        return Step::Continue;
    }
    // The mirror image of scrolling in up: row 6 loses its highlight, rows 12 to 16 move up one,
    // and the new entry appears highlighted on row 6.
    drawListRow(ctx, listRows, Highlight::Off);
    moveListRows(ctx, listTop + 1, listTop);
    ++b.topEntry;
    drawListRow(ctx, listRows, Highlight::On);
    return Step::Continue;
}

void showPageFrom(Context& ctx, int top) {
    ctx.browser.topEntry = top;
    ctx.browser.highlightRow = 1;
    drawPage(ctx);
}

Step pageUp(Context& ctx) {
    const BrowserState& b = ctx.browser;
    if (b.topEntry == 1)
        ctx.screen.playTone(0.5);
    else
        showPageFrom(ctx, std::max(1, b.topEntry - listRows));
    return Step::Continue;
}

// Reads as far as the next page needs and shows it if it has at least one entry. From topEntry 1
// the next page starts at 7 and reading goes on up to entry 12; if the directory ends at 8, two
// entries and four blank rows appear. With nothing from 7 on, the tone sounds and page and
// highlight stay.
Step pageDown(Context& ctx) {
    BrowserState& b = ctx.browser;
    const int nextTop = b.topEntry + listRows;
    if (b.entryCount < nextTop && b.listEnded) {
        ctx.screen.playTone(0.5);
        return Step::Continue;
    }
    while (b.entryCount < nextTop + listRows - 1 && !b.listEnded)
        if (readNextEntry(ctx) == Read::Cancelled) return Step::Cancelled;
    if (b.entryCount < nextTop)
        ctx.screen.playTone(0.5);
    else
        showPageFrom(ctx, nextTop);
    return Step::Continue;
}

Step previousDirectory(Context& ctx) {
    BrowserState& b = ctx.browser;
    if (atRoot(b)) {
        ctx.screen.playTone(0.5);
        return Step::Continue;
    }
    // The search starts before the final "\", so it finds the one that ends the parent:
    // "A:\ONE\TWO\" becomes "A:\ONE\", and "A:\ONE\" becomes "A:\".
    b.browseDir.erase(b.browseDir.rfind('\\', b.browseDir.size() - 2) + 1);
    return startListing(ctx);
}

Step enter(Context& ctx) {
    BrowserState& b = ctx.browser;
    const int k = highlightedEntry(b);
    if (k > b.entryCount) {
        // Only an emptied directory in directory mode leaves nothing to act on.
        ctx.screen.playTone(0.5);
        return Step::Continue;
    }
    // Also set when the entry is a directory that is about to be opened; the pick that ends the
    // browser overwrites it.
    b.pickedIndex = k;
    const std::string name = entryName(b, k);
    if (b.mode == BrowserMode::Files) {
        if (entryIsDirectory(b, k)) return openDirectory(ctx, name);
        b.browseResult = b.browseDir + name;
    } else if (atRoot(b) && k == 1) {
        // In directory mode the first entry at the root is the root itself, and it is returned as
        // the drive alone, such as "A:".
        b.browseResult = b.browseDir.substr(0, 2);
    } else {
        b.browseResult = b.browseDir + name;
    }
    return Step::Picked;
}

// F1 in directory mode opens the highlighted directory instead of picking it.
Step openHighlighted(Context& ctx) {
    BrowserState& b = ctx.browser;
    const int k = highlightedEntry(b);
    if (k > b.entryCount) {
        ctx.screen.playTone(0.5);
        return Step::Continue;
    }
    if (atRoot(b) && k == 1) {
        showMessage(ctx.screen, {17, 10, 3, 59},
                    {{18, 12, "ROOT DIRECTORY ALREADY OPEN - PRESS ANY KEY TO CONTINUE"}},
                    MessageTone::Short, MessageWait::AnyKey);
        return Step::Continue;
    }
    return openDirectory(ctx, entryName(b, k));
}

// A letter whose row is empty is ignored without a tone. In file mode the letter acts at once like
// Enter, so the highlight must move first, as enter works on the highlighted entry. In directory
// mode it only moves the highlight, because the user still has to choose between picking with
// Enter and opening with F1.
Step select(Context& ctx, int row) {
    BrowserState& b = ctx.browser;
    if (b.topEntry + row - 1 > b.entryCount) return Step::Continue;
    moveHighlightTo(ctx, row);
    return b.mode == BrowserMode::Files ? enter(ctx) : Step::Continue;
}

Step handleKey(Context& ctx, const Key& key) {
    if (key.is(keycode::Enter)) return enter(ctx);
    if (key.isChar()) {
        const std::uint8_t c = key.upper();
        // The range follows listRows, so six rows give A to F, in either case of letter.
        if (c >= 'A' && c < 'A' + listRows) return select(ctx, c - 'A' + 1);
        return Step::Continue;
    }
    switch (key.code()) {
        case scan::Up:
            return up(ctx);
        case scan::Down:
            return down(ctx);
        case scan::PgUp:
            return pageUp(ctx);
        case scan::PgDn:
            return pageDown(ctx);
        case scan::F1:
            if (ctx.browser.mode == BrowserMode::Directories) return openHighlighted(ctx);
            return Step::Continue;
        case scan::F2:
            return previousDirectory(ctx);
        default:
            return Step::Continue;
    }
}

// Clears the path from the file line for both outcomes and leaves the window open. A cancel
// replaces any earlier result with a single blank.
BrowseOutcome finish(Context& ctx, Step step) {
    showFileLineLabel(ctx);
    if (step == Step::Picked) return BrowseOutcome::Picked;
    ctx.browser.browseResult = " ";
    return BrowseOutcome::Cancelled;
}

}  // namespace

bool isDirectoryEntry(std::uint8_t attributes) {
    return attributes >= 16 && attributes <= 19;
}

BrowseOutcome openBrowser(Context& ctx, BrowserMode mode, char drive) {
    BrowserState& b = ctx.browser;
    b.mode = mode;
    // Makes showList draw a new window. It must be reset before the listing starts, as must mode,
    // which decides what the list contains.
    b.windowDrawn = false;
    b.browseDir = std::string{drive, ':', '\\'};
    const Step listed = startListing(ctx);
    if (listed == Step::Cancelled) return finish(ctx, listed);
    return browserKeyLoop(ctx);
}

BrowseOutcome browserKeyLoop(Context& ctx) {
    // finish blanked the file line when the loop was last left, so the directory is shown again on
    // re-entry.
    showBrowseDir(ctx);
    for (;;) {
        ctx.screen.hideCursor();
        const Key key = ctx.screen.waitKey();
        if (key.is(keycode::Esc)) return finish(ctx, Step::Cancelled);
        if (const Step step = handleKey(ctx, key); step != Step::Continue) return finish(ctx, step);
    }
}

}  // namespace zephyra
