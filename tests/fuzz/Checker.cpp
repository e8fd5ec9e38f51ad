#include "fuzz/Checker.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "fuzz/KeyFuzzer.h"
#include "print/PrintLayout.h"
#include "viewer/CellGeometry.h"
#include "viewer/NumberFormats.h"

namespace zephyra::keyfuzz {

namespace {

namespace fs = std::filesystem;

// Files up to this size are read whole at every key wait; the larger ones are made as holes and
// compared where bytes were written, and read whole at the end.
constexpr long long wholeLimit = 1 << 20;

bool isYes(std::optional<Key> k) {
    return k && k->isYes();
}
bool isNo(std::optional<Key> k) {
    return k && k->isNo();
}
bool isChar(std::optional<Key> k, std::uint8_t code) {
    return k && k->is(code);
}
bool isScan(std::optional<Key> k, std::uint8_t code) {
    return k && k->isScan(code);
}

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

int hexValue(Key key) {
    if (!key.isChar()) return -1;
    const std::uint8_t c = key.upper();
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool sameWindow(const SavedWindow& a, const SavedWindow& b) {
    return a.top == b.top && a.left == b.left && a.height == b.height && a.width == b.width &&
           a.chars == b.chars && a.attrs == b.attrs;
}

std::string octal(unsigned mode) {
    std::string text;
    for (int shift = 9; shift >= 0; shift -= 3)
        text.push_back(static_cast<char>('0' + ((mode >> shift) & 7)));
    return text;
}

bool readable(std::uint8_t attr) {
    return (attr & 0x0F) != ((attr >> 4) & 0x07);
}

// The backup's host name beside the viewed file: its DOS name with the extension made KVB.
std::string backupFileName(const std::string& dosName) {
    std::string name = trimmed(dosName.substr(0, dosName.find(' ')));
    name = name.substr(name.find_last_of("\\:") + 1);
    const auto dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ".KVB";
}

// What a print of the range must send, page by page, as the layout prints each row.
std::string expectedPrint(const Content& file, long long start, long long end, DisplayMode mode,
                          bool characters, const std::string& name) {
    const long long perRow = mode == DisplayMode::Ascii ? 10 : 16;
    const long long perPage = perRow * printed::rowsPerPage;
    const auto chars = characters ? printed::Characters::Printed : printed::Characters::Left;
    long long rowStart = start / perRow * perRow;
    // The last row ends with the file as the viewer knows it; an empty file prints a header.
    const long long limit =
        std::min(end / perRow * perRow + perRow, std::min(file.size(), Viewing::maxLength));
    long long remaining = std::max(0LL, limit - rowStart);
    std::string out;
    for (bool first = true; first || remaining > 0; first = false) {
        const std::string bytes = file.slice(rowStart, std::min(perPage, remaining));
        if (!first) out += printed::pageBreak;
        out += printed::pageHeader(name, mode, chars);
        for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(perRow))
            printed::appendRow(out, rowStart + static_cast<long long>(at),
                               std::string_view(bytes).substr(at, static_cast<std::size_t>(perRow)),
                               mode, chars);
        if (static_cast<long long>(bytes.size()) < perPage) break;
        rowStart += perPage;
        remaining -= perPage;
    }
    return out;
}

}  // namespace

Checker::Checker(testing_support::ProgramRun& run, std::ostream* screens)
    : run_(run),
      roots_{run.host.driveRoot('C'), run.host.driveRoot('D'), run.host.currentDirectory()},
      readOnlyRun_(run.host.readOnlyRun()),
      screens_(screens) {
    for (const auto& [path, entry] : scanTree(roots_)) {
        Expected e{entry, {}, entry.modified};
        if (entry.file()) {
            // The fixture makes its large files as holes.
            e.content =
                entry.size > wholeLimit ? Content::zeros(entry.size) : Content(readWhole(path));
        }
        files_.emplace(path, std::move(e));
    }
}

void Checker::fail(std::string message) {
    if (!failure_) failure_ = std::move(message);
    throw InvariantBroken{};
}

std::string Checker::recentScreens() const {
    std::ostringstream out;
    for (const Recent& r : recent_) {
        out << "--- key wait " << r.wait << " (" << reachName(r.screen) << ")";
        if (r.pressed) out << ", after the key " << *r.pressed;
        out << "\n" << scripted::screenDump(r.cells);
    }
    return out.str();
}

const Content* Checker::viewedContent() const {
    if (!previous_) return nullptr;
    const auto path = pathOf(previous_->viewedIdentity);
    return path ? &files_.at(*path).content : nullptr;
}

std::optional<std::string> Checker::pathOf(const std::optional<FileIdentity>& id) const {
    if (!id) return std::nullopt;
    for (const auto& [path, e] : files_) {
        if (e.entry.file() && e.entry.inode == id->inode && e.entry.device == id->device)
            return path;
    }
    return std::nullopt;
}

// The host directory of a DOS name's directory, on the fixture's drives C: and D:.
std::optional<fs::path> Checker::hostDirectory(const std::string& dosName) const {
    const std::string name = trimmed(dosName);
    if (name.size() < 2 || name[1] != ':') return std::nullopt;
    const char drive =
        static_cast<char>(Key::character(static_cast<std::uint8_t>(name[0])).upper());
    if (drive != 'C' && drive != 'D') return std::nullopt;
    const fs::path root = roots_[drive == 'C' ? 0 : 1];
    fs::path dir = root;
    const std::size_t last = name.rfind('\\');
    if (last == std::string::npos) return dir;
    for (std::size_t from = 2; from < last;) {
        const std::size_t end = name.find('\\', from);
        const std::string part = name.substr(from, end - from);
        if (part == "..") {
            if (dir != root) dir = dir.parent_path();
        } else if (!part.empty() && part != ".") {
            dir /= part;
        }
        from = end + 1;
    }
    return dir;
}

std::string Checker::relative(const std::string& path) const {
    constexpr const char* names[] = {"C:", "D:", "current directory:"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const std::string root = roots_[i].string();
        if (path.starts_with(root)) return names[i] + path.substr(root.size());
    }
    return path;
}

Observation Checker::refine(Observation now) const {
    // The printer prompt stays on the screen while the pages go out.
    if (now.screen == Reach::PrinterReady && printing_) now.screen = Reach::Printing;
    return now;
}

void Checker::atWait(std::optional<Key> pressed) {
    Observation now = observe(run_.ctx(), run_.host);
    if (previous_ && now.keysTaken == previous_->keysTaken) pressed.reset();
    // Printing goes on from the Enter at the printer prompt until its window closes.
    if (previous_) {
        const Reach before = previous_->screen;
        if (before == Reach::PrinterReady && isChar(pressed, keycode::Enter)) printing_ = true;
        if (now.screen != Reach::PrinterReady && now.screen != Reach::PrinterNotReady &&
            now.screen != Reach::ViewedFileError)
            printing_ = false;
    }
    now = refine(std::move(now));
    ++waits_;
    if (screens_ != nullptr)
        *screens_ << "--- key wait " << waits_ << " (" << reachName(now.screen) << "), depth "
                  << now.depth << "\n"
                  << scripted::screenDump(now.cells);
    recent_.push_back({waits_, now.screen, pressed, now.cells});
    if (recent_.size() > 4) recent_.pop_front();
    mark(now.screen);
    checkStack(now);
    if (now.screen == Reach::Unknown) fail("[screens] a key wait on a screen no window explains");
    if (readOnlyRun_ && now.editOn) fail("[read-only] edit mode came on");
    // A wait that slept has shown its screen first.
    if (previous_ && now.sleeps != previous_->sleeps) checkPresented(now);
    if (previous_) {
        if (now.keysTaken - previous_->keysTaken == 1) checkClosedWindows(*previous_, now);
        step(*previous_, pressed, now);
    } else {
        compareFiles(now, std::nullopt, now);
    }
    if (now.screen == Reach::Viewer || now.screen == Reach::HexSecondDigit) checkPage(now);
    checkColours(now);
    countWindows(now);
    previous_ = std::move(now);
}

void Checker::countWindows(const Observation& now) {
    Coverage& c = coverage();
    if (previous_ && now.depth > previous_->depth) c.windowsOpened += now.depth - previous_->depth;
    if (now.fileOpen && !(previous_ && previous_->fileOpen)) ++c.viewings;
    c.deepestStack = std::max(c.deepestStack, now.depth);
    for (const SavedWindow& w : now.windows)
        c.windowShapes.emplace(w.top, w.left, w.height, w.width);
    if (now.screen == Reach::Viewer) {
        if (now.mode == DisplayMode::Hex) mark(Reach::ViewerHex);
        if (now.editOn) mark(now.mode == DisplayMode::Hex ? Reach::EditHex : Reach::EditAscii);
    }
}

void Checker::checkStack(const Observation& now) {
    if (now.depth < 0 || now.depth > WindowStack::capacity)
        fail("[windows] window depth " + std::to_string(now.depth));
    for (const SavedWindow& w : now.windows) {
        const bool inside = w.top >= 1 && w.left >= 1 && w.height >= 2 && w.width >= 2 &&
                            w.top + w.height - 1 <= screenRows &&
                            w.left + w.width - 1 <= screenColumns;
        const auto cells = static_cast<std::size_t>(w.height * w.width);
        if (!inside || w.chars.size() != cells || w.attrs.size() != cells)
            fail("[windows] a saved window lies off the screen or has the wrong size");
    }
}

// When the only change one key made is that the newest windows closed, the cells they covered
// are exactly what each had saved. (After more keys, one of them may have typed into the
// uncovered place.)
void Checker::checkClosedWindows(const Observation& before, const Observation& now) {
    const int closed = before.depth - now.depth;
    if (closed <= 0 || before.depth > WindowStack::capacity) return;
    // The name field's window opened anew in the place of the one closed with it (the name was
    // refused): the same place and the same image under it, but an empty field.
    if (now.topIs(6, 10, 8, 46) && now.nameText != before.nameText) return;
    for (int i = 0; i < now.depth; ++i) {
        if (!sameWindow(now.windows[static_cast<std::size_t>(i)],
                        before.windows[static_cast<std::size_t>(i + closed)]))
            return;  // a new window took a place: not a plain close
    }
    std::array<bool, screenRows * screenColumns> covered{};
    VideoMemory restored = before.cells;
    for (int i = 0; i < closed; ++i) {
        const SavedWindow& w = before.windows[static_cast<std::size_t>(i)];
        for (int r = 0; r < w.height; ++r) {
            for (int col = 0; col < w.width; ++col) {
                const auto cell =
                    static_cast<std::size_t>((w.top - 1 + r) * screenColumns + w.left - 1 + col);
                const auto at = static_cast<std::size_t>(r * w.width + col);
                covered[cell] = true;
                restored[cell] = {static_cast<std::uint8_t>(w.chars[at]),
                                  static_cast<std::uint8_t>(w.attrs[at])};
            }
        }
    }
    for (std::size_t i = 0; i < covered.size(); ++i) {
        if (!covered[i] && !(before.cells[i] == now.cells[i])) return;  // more was drawn
    }
    // The viewer draws its cells again after a window closes over them (the byte written after a
    // retry, the highlight); the page check holds them to the file instead.
    std::array<bool, screenRows * screenColumns> redrawn{};
    if (now.screen == Reach::Viewer) {
        const bool ascii = now.mode == DisplayMode::Ascii;
        for (int i = 1; i <= now.bytesPerPage; ++i) {
            const int row = grid::cellRow(now.mode, i), column = grid::cellColumn(now.mode, i);
            for (int k = 0; k < (ascii ? 3 : 2); ++k) {
                redrawn[static_cast<std::size_t>((row - 1) * screenColumns + column - 1 + k)] =
                    true;
                redrawn[static_cast<std::size_t>(row * screenColumns + column - 1 + k)] = true;
            }
        }
        // The rows' position labels, on their value lines.
        for (int r = 0; r < 5; ++r) {
            const int row = grid::firstCharRow + grid::rowStep * r + 1;
            for (int k = 0; k < (ascii ? 9 : 6); ++k)
                redrawn[static_cast<std::size_t>((row - 1) * screenColumns +
                                                 grid::labelColumn(now.mode) - 1 + k)] = true;
        }
    }
    for (std::size_t i = 0; i < covered.size(); ++i) {
        if (covered[i] && !redrawn[i] && !(restored[i] == now.cells[i]))
            fail("[windows] a closed window did not restore what it covered (row " +
                 std::to_string(i / screenColumns + 1) + ", column " +
                 std::to_string(i % screenColumns + 1) + ")");
    }
}

// The terminal holds what video memory holds, cursor included.
void Checker::checkPresented(const Observation& now) {
    const scripted::VirtualDisplay& display = run_.host.display;
    if (!(display.frame == now.cells))
        fail("[terminal] the terminal does not show the screen the program waits on");
    const CursorState& shown = display.lastCursor;
    if (shown.visible != now.cursor.visible ||
        (shown.visible && (shown.row != now.cursor.row || shown.column != now.cursor.column)))
        fail("[terminal] the terminal's cursor is not where the program put it");
}

// Colours chosen on the colour screen never draw text in the colour of its background.
void Checker::checkColours(const Observation& now) {
    if (!previous_ || previous_->screen != Reach::Colours || now.screen == Reach::Colours) return;
    const ColourScheme& s = now.colours;
    if (!readable(s.windowAttr()) || !readable(s.helpAttr) || s.dataFore == colour::Black ||
        s.frameFore == colour::Black)
        fail("[colours] the colours chosen draw text in the colour of its background");
    if (s.windowFore != previous_->colours.windowFore ||
        s.windowBack != previous_->colours.windowBack)
        mark(Reach::ColoursChanged);
}

void Checker::step(const Observation& p, std::optional<Key> k, const Observation& c) {
    FaultInjector& faults = run_.host.files().faults();
    bool faultMet = false;
    for (std::size_t op = 0; op < fileOpCount; ++op) {
        const int taken = faults.taken(static_cast<FileOp>(op));
        if (taken != faultsTaken_[op]) faultMet = true;
        faultsTaken_[op] = taken;
    }
    if (faultMet) mark(Reach::DiskFault);
    if (faults.sizeLimitsMet() > 0) mark(Reach::SizeLimited);
    if (p.screen == Reach::MainMenu && isScan(k, scan::F9)) mark(Reach::Monochrome);
    const bool writeTested = (p.screen == Reach::BackupQuestion && isNo(k)) ||
                             p.screen == Reach::WriteTestFailure ||
                             p.screen == Reach::BackupSameName;
    if (writeTested && !p.editOn && c.editOn && !c.backupDone) mark(Reach::WriteTested);
    flowsBefore(p, k);
    editStep(p, k, c);
    compareFiles(p, k, c);
    checkFind(p, k, c);
    checkPrint(p, k, c);
    checkExtractTotal(p, k, c);
    flowsAfter(c);
}

// The extract target holds what it held before the extraction and exactly the bytes the total
// counts: the total shown on the range form, the one reached at the completion question, and the
// one the extraction ends with, when the target is let go.
void Checker::checkExtractTotal(const Observation& p, std::optional<Key> k, const Observation& c) {
    if (relinked_ && c.screen == Reach::ExtractSameFile) mark(Reach::RelinkedTargetRefused);
    const bool extracting = c.purpose == NamePurpose::Extract && c.depth > 0;
    if (!extracting) relinked_ = false;
    const auto sizeOf =
        [&](unsigned long long inode) -> std::optional<std::pair<std::string, long long>> {
        // A target whose name was taken away while it was held is out of sight.
        for (const auto& [path, a] : scanTree(roots_)) {
            if (a.file() && a.inode == inode) return std::pair{path, a.size};
        }
        return std::nullopt;
    };
    // F1 lets the target go and holds the file made anew, which may have the same number.
    if (p.screen == Reach::ExtractExists && isScan(k, scan::F1)) held_.reset();
    // A target held anew: what it held before the bytes counted so far, taken where no part of a
    // block can stand beyond them.
    if (c.heldTargetInode && (!held_ || held_->inode != *c.heldTargetInode) &&
        c.screen != Reach::ExtractCopyFailure) {
        held_.reset();
        if (const auto found = sizeOf(*c.heldTargetInode))
            held_ = HeldTarget{*c.heldTargetInode, found->second - c.extractTotal};
    }
    if (!held_) return;
    std::optional<long long> total;
    if (c.screen == Reach::ExtractRange) {
        std::string shown;
        for (const char ch : c.textAt(19, 31, 10))
            if (ch != ' ' && ch != ',') shown.push_back(ch);
        total = c.mode == DisplayMode::Hex ? parseHexText(shown) : parseDecimalText(shown);
        if (*total != c.extractTotal)
            fail("[extract] the total shown, " + shown + ", is not the " +
                 std::to_string(c.extractTotal) + " bytes extracted");
    } else if (c.screen == Reach::ExtractComplete || !c.heldTargetInode) {
        total = c.extractTotal;
    }
    if (total) {
        const auto found = sizeOf(held_->inode);
        if (found && found->second != held_->before + *total)
            fail("[extract] the target " + relative(found->first) + " holds " +
                 std::to_string(found->second) + " bytes: " + std::to_string(held_->before) +
                 " before the extraction and " + std::to_string(*total) + " counted as extracted");
    }
    if (!c.heldTargetInode) held_.reset();
}

void Checker::relinkToViewed(const std::string& dosName, bool symbolic) {
    const std::optional<std::string> viewedPath =
        previous_ ? pathOf(previous_->viewedIdentity) : std::nullopt;
    const std::optional<fs::path> dir = hostDirectory(dosName);
    std::string name = trimmed(dosName);
    name = name.substr(name.find_last_of("\\:") + 1);
    if (!viewedPath || !dir || name.empty() || !fs::is_directory(*dir)) return;
    for (char& ch : name)
        ch = static_cast<char>(Key::character(static_cast<std::uint8_t>(ch)).upper());
    const fs::path path = *dir / name;
    const Expected viewed = files_.at(*viewedPath);
    struct stat st {};
    const bool there = ::lstat(path.c_str(), &st) == 0;
    if (there &&
        ((!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) || st.st_ino == viewed.entry.inode))
        return;
    std::error_code error;
    if (there) fs::remove(path, error);
    if (symbolic) {
        fs::create_symlink(*viewedPath, path, error);
    } else {
        fs::create_hard_link(*viewedPath, path, error);
    }
    const Tree tree = scanTree(roots_);
    const auto made = tree.find(path.string());
    if (made == tree.end()) {
        files_.erase(path.string());
        return;
    }
    // A second name of the viewed file holds its bytes and has its mode (which a read-only
    // attribute cleared for the viewing does not change); a link holds none of its own.
    Expected e = made->second.file() ? viewed : Expected{};
    e.entry = made->second;
    if (e.entry.file()) e.entry.mode = viewed.entry.mode;
    files_[path.string()] = std::move(e);
    relinked_ = true;
    mark(Reach::TargetRelinked);
}

// The byte a key writes into the viewed file, by the rules of edit mode alone: at the edit cell's
// position, appended on the end cell, never at or beyond the size limit.
std::optional<Checker::PendingWrite> Checker::typedByte(const Observation& p, Key k) {
    const long long position = p.pageStart + p.editCell - 1;
    const bool ascii = p.mode == DisplayMode::Ascii;
    const bool capped = position >= Viewing::maxLength;
    if (p.screen == Reach::HexSecondDigit) {
        if (!hexFirst_) fail("[edit] a second HEX digit is awaited without a first");
        const int second = hexValue(k);
        if (second < 0) return std::nullopt;
        const auto value = static_cast<char>(*hexFirst_ * 16 + second);
        hexFirst_.reset();
        return PendingWrite{position, value, Reach::TypedHex};
    }
    if (k.isScan(scan::F6)) {
        if (!ascii) return std::nullopt;
        if (capped) {
            mark(Reach::CappedRefused);
            return std::nullopt;
        }
        return PendingWrite{position, '\0', Reach::ZeroByte};
    }
    if (k.isScan(scan::F7)) {
        if (p.editCell == p.eofCell) return std::nullopt;
        return PendingWrite{position, undoAt(position), Reach::Undo};
    }
    if (!k.isChar()) return std::nullopt;
    if (ascii) {
        if (capped) {
            mark(Reach::CappedRefused);
            return std::nullopt;
        }
        return PendingWrite{position, static_cast<char>(k.code()), Reach::TypedAscii};
    }
    const int first = hexValue(k);
    if (first < 0) return std::nullopt;
    if (capped) {
        mark(Reach::CappedRefused);
        return std::nullopt;
    }
    hexFirst_ = first;
    return std::nullopt;
}

char Checker::undoAt(long long position) const {
    const auto found = undo_.find(position);
    if (found != undo_.end()) return found->second;
    const Content* viewed = viewedContent();
    return viewed != nullptr ? viewed->at(position) : '\0';
}

// The page reads that the viewer's keys start, by the rules of the keys: a scroll by one row
// keeps the undo of the rows that stay, every other read of a page starts it afresh.
std::optional<Checker::Shown> Checker::shownBy(const Observation& p, std::optional<Key> k,
                                               const Observation& c) const {
    if (c.screen == Reach::Found && p.screen != Reach::Found) return Shown::Whole;
    if (!k) return std::nullopt;
    if (p.screen == Reach::Reposition && k->is(keycode::Enter) && c.screen != Reach::Reposition &&
        c.screen != Reach::PositionRefused)
        return Shown::Whole;
    if (p.screen != Reach::Viewer) return std::nullopt;
    const int row = p.bytesPerRow, perPage = p.bytesPerPage;
    const bool full = p.eofCell == perPage + 1;
    if (k->isScan(scan::Up) && (!p.editOn || p.editCell <= row) && p.pageStart > 0)
        return Shown::BackOneRow;
    if (k->isScan(scan::Down) && full && (!p.editOn || p.editCell + row > perPage))
        return Shown::ForwardOneRow;
    if (k->isScan(scan::Left) && p.editOn && p.editCell == 1 && p.pageStart > 0)
        return Shown::BackOneRow;
    if (k->isScan(scan::Right) && p.editOn && p.editCell != p.eofCell && p.editCell == perPage)
        return Shown::ForwardOneRow;
    if ((k->isScan(scan::PgUp) && p.pageStart > 0) || (k->isScan(scan::PgDn) && full) ||
        k->isScan(scan::F8))
        return Shown::Whole;
    return std::nullopt;
}

void Checker::pageShown(Shown shown, const Observation& c) {
    const long long first = c.pageStart, end = c.pageStart + c.bytesPerPage;
    const long long freshFrom = shown == Shown::BackOneRow ? first : end - c.bytesPerRow;
    const long long freshTo = shown == Shown::BackOneRow ? first + c.bytesPerRow : end;
    for (auto it = undo_.begin(); it != undo_.end();) {
        const long long position = it->first;
        const bool stays = shown != Shown::Whole && position >= first && position < end &&
                           !(position >= freshFrom && position < freshTo);
        it = stays ? std::next(it) : undo_.erase(it);
    }
}

void Checker::editStep(const Observation& p, std::optional<Key> k, const Observation& c) {
    committed_ = false;
    if (c.viewedIdentity != viewing_ || c.screen == Reach::MainMenu) {
        // Another viewing, or none: its first page is shown whole.
        viewing_ = c.viewedIdentity;
        undo_.clear();
        pendingShow_.reset();
    }
    if (const std::optional<Shown> shown = shownBy(p, k, c)) pendingShow_ = shown;
    // A read that failed is made again after Enter in the error window.
    if (pendingShow_ && c.fileOp == ViewedFileOp::None) {
        if (c.fileOpen) pageShown(*pendingShow_, c);
        pendingShow_.reset();
    }
    const bool atViewer = p.screen == Reach::Viewer || p.screen == Reach::HexSecondDigit;
    if (k && atViewer && p.editOn) {
        if (const std::optional<PendingWrite> write = typedByte(p, *k)) pendingWrite_ = write;
    }
    if (hexFirst_ && c.screen != Reach::HexSecondDigit)
        fail("[edit] the first HEX digit does not wait for the second");
    if (!hexFirst_ && c.screen == Reach::HexSecondDigit)
        fail("[edit] the viewer waits for a second HEX digit that was never begun");
    if (!pendingWrite_) return;
    // A write that failed waits in the error window, and Enter writes it again; Esc gives the
    // viewing up without it.
    if (c.fileOp != ViewedFileOp::None) return;
    const PendingWrite write = *pendingWrite_;
    pendingWrite_.reset();
    if (!c.fileOpen) return;
    const std::optional<std::string> path = pathOf(c.viewedIdentity);
    if (!path) fail("[edit] the viewed file is not one the model knows");
    Content& content = files_.at(*path).content;
    if (write.position > content.size())
        fail("[edit] a byte was typed beyond the end of the file, at " +
             std::to_string(write.position));
    const bool appended = write.position == content.size();
    // The cell's byte before the change, a blank for the end cell, is what F7 gives back.
    undo_[write.position] = appended ? ' ' : content.at(write.position);
    // Every name of the file holds the byte (a hard link on another drive).
    const unsigned long long inode = files_.at(*path).entry.inode;
    for (auto& [name, e] : files_) {
        if (e.entry.file() && e.entry.inode == inode) e.content.set(write.position, write.value);
    }
    committed_ = true;
    mark(write.kind);
    if (appended) mark(Reach::Appended);
}

// What the flows that create and delete files agreed to before this step's key.
void Checker::flowsBefore(const Observation& p, std::optional<Key> k) {
    if (p.screen == Reach::CreateOverwrite && isYes(k)) createAgreed_ = p.fileNameInode;
    // The target is the file the extraction holds, once it holds one.
    const auto target = p.heldTargetInode ? p.heldTargetInode : p.extractTargetInode;
    if (p.screen == Reach::ExtractExists && isScan(k, scan::F1)) extractAgreed_ = target;
    if (p.screen == Reach::ExtractEnding && isChar(k, keycode::Enter)) {
        pendingRange_.reset();
        const bool hex = p.mode == DisplayMode::Hex;
        const auto first = p.numberAt(13, 44, hex, true);
        const auto last = p.numberAt(16, 44, hex, true);
        const Content* viewed = viewedContent();
        std::optional<std::string> targetPath;
        for (const auto& [path, e] : files_) {
            if (target && e.entry.file() && e.entry.inode == *target) targetPath = path;
        }
        if (first && last && target && targetPath && viewed && *last >= *first)
            pendingRange_ = PendingRange{*target, files_.at(*targetPath).content,
                                         viewed->slice(*first, *last - *first + 1)};
    }
}

void Checker::flowsAfter(const Observation& c) {
    static constexpr Reach createScreens[] = {
        Reach::CreateName,         Reach::CreatePath,    Reach::NameRefused,
        Reach::PathRefused,        Reach::DriveBox,      Reach::DriveNotInstalled,
        Reach::BrowserDirectories, Reach::BrowserNotice, Reach::CreateOverwrite,
        Reach::CreateRefused,      Reach::CreateMessage,
    };
    if (std::find(std::begin(createScreens), std::end(createScreens), c.screen) ==
        std::end(createScreens))
        createAgreed_.reset();
    if (c.purpose != NamePurpose::Extract || c.depth == 0) {
        extractAgreed_.reset();
        pendingRange_.reset();
    }
    // Each backup question begins a backup of its own.
    if (c.screen == Reach::BackupQuestion) takenBackupName_.reset();
}

// Where the backup of the file viewed at o goes on the host; nothing for a KVB file, whose backup
// would be itself.
std::optional<std::string> Checker::backupPath(const Observation& o) const {
    const auto dir = hostDirectory(o.fileName);
    if (!pathOf(o.viewedIdentity) || !dir) return std::nullopt;
    const std::string name = trimmed(o.fileName.substr(0, o.fileName.find(' ')));
    const std::string backup = backupFileName(o.fileName);
    if (name.substr(name.find_last_of("\\:") + 1) == backup) return std::nullopt;
    return (*dir / backup).string();
}

// Another program putting a file of its own under the backup's name, just before the next op of
// the copy, perhaps followed by a fault of that op. Only the backup begun at this wait's screen
// meets it; at any other moment that program does nothing.
void Checker::takeBackupNameAt(FileOp op, std::optional<FileError> fault) {
    const std::optional<std::string> path = backupPath(now());
    if (!path) return;
    FaultInjector& faults = run_.host.files().faults();
    faults.actBefore(
        op,
        [this, path = *path] {
            const bool copying = previous_ && (previous_->screen == Reach::BackupQuestion ||
                                               previous_->screen == Reach::BackupFailure);
            if (!copying || backupPath(*previous_) != path) return;
            const fs::path made = fs::path(path).parent_path() / "another-program.tmp";
            std::ofstream(made, std::ios::binary) << "another program's file";
            fs::rename(made, path);
            const Tree tree = scanTree(roots_);
            const Entry& entry = tree.at(path);
            files_[path] = Expected{entry, Content(readWhole(path)), entry.modified};
            takenBackupName_ = path;
            mark(Reach::BackupNameTaken);
        },
        "KVB");
    if (fault) faults.fail(op, *fault, FaultInjector::Repeat::Once, "KVB");
}

// The backup: made whole as a new file before edit mode comes on, and only then under the
// backup's name, in place of whatever had it. Until then, and when it is given up, the name holds
// what it held, which the model compares as it does every file. The path, when the backup was
// made in this step.
std::optional<std::string> Checker::backupStep(const Observation& p, std::optional<Key> k,
                                               const Observation& c, const Tree& tree) {
    const bool backupFlow =
        (p.screen == Reach::BackupQuestion && isYes(k)) || p.screen == Reach::BackupFailure;
    const std::optional<std::string> path = backupPath(p);
    if (!backupFlow || !path) return std::nullopt;
    if (!c.backupDone || p.backupDone) {
        if (c.screen != Reach::BackupFailure && takenBackupName_ == path)
            mark(Reach::TakenNameKept);
        return std::nullopt;
    }
    const auto found = tree.find(*path);
    const Content& viewed = files_.at(*pathOf(p.viewedIdentity)).content;
    if (found == tree.end() || !found->second.file() || !viewed.matchesFile(*path))
        fail("[backup] " + relative(*path) + " does not hold the file as it was");
    const auto before = files_.find(*path);
    if (before != files_.end() && before->second.entry.inode == found->second.inode &&
        before->second.entry.device == found->second.device)
        fail("[backup] the backup was written into the file " + relative(*path) + " was before");
    mark(Reach::BackupMade);
    files_[*path] = Expected{found->second, viewed, found->second.modified};
    return path;
}

void Checker::compareFiles(const Observation& p, std::optional<Key> k, const Observation& c) {
    const Tree tree = scanTree(roots_);
    const std::optional<std::string> backup =
        readOnlyRun_ ? std::nullopt : backupStep(p, k, c, tree);
    std::set<std::string> paths;
    for (const auto& [path, e] : files_)
        paths.insert(path);
    for (const auto& [path, a] : tree)
        paths.insert(path);
    for (const std::string& path : paths) {
        if (path == backup) continue;
        const auto e = files_.find(path);
        const auto a = tree.find(path);
        const Expected* expected = e == files_.end() ? nullptr : &e->second;
        const Entry* actual = a == tree.end() ? nullptr : &a->second;
        const std::optional<std::string> differs =
            expected && actual ? difference(path, *expected, *actual, c)
                               : std::optional<std::string>(!expected ? "appeared" : "disappeared");
        if (!differs) {
            // The time of the last write moves on, and a link leads to whatever file now has the
            // name it holds; the mode stays the file's own.
            e->second.entry.modified = actual->modified;
            e->second.entry.reached = actual->reached;
            continue;
        }
        const std::string& what = *differs;
        if (readOnlyRun_) fail("[read-only] " + relative(path) + " " + what);
        if (justify(path, expected, actual, p, c)) continue;
        const bool viewed = actual && c.viewedIdentity && actual->inode == c.viewedIdentity->inode;
        fail(std::string(!viewed    ? "[files] "
                         : c.editOn ? "[edit] the viewed file "
                                    : "[files] outside edit mode, the viewed file ") +
             relative(path) + " " + what);
    }
}

// How a file differs from the model, or nothing when it does not.
std::optional<std::string> Checker::difference(const std::string& path, const Expected& e,
                                               const Entry& a, const Observation& c) const {
    if (a.kind != e.entry.kind) return "changed its kind";
    if (a.kind == Entry::Kind::Directory) return std::nullopt;
    if (a.kind == Entry::Kind::Other) {
        if (a.inode != e.entry.inode || a.linkTarget != e.entry.linkTarget ||
            a.mode != e.entry.mode)
            return "was changed";
        return std::nullopt;
    }
    if (a.inode != e.entry.inode || a.device != e.entry.device)
        return "was replaced by another file";
    const bool viewed = c.viewedIdentity && c.viewedIdentity->inode == a.inode;
    // Only the viewed file may lose its read-only attribute, and only while it is viewed.
    const unsigned mode = e.entry.mode | (viewed && c.attributeCleared ? S_IWUSR : 0u);
    if (a.mode != mode) return "changed its mode from " + octal(mode) + " to " + octal(a.mode);
    if (a.size != e.content.size())
        return "holds " + std::to_string(a.size) + " bytes, not " +
               std::to_string(e.content.size());
    const bool written = viewed && committed_;
    if (a.modified != e.entry.modified && !written) return "was written";
    if (!e.content.large()) {
        if (e.content.matchesFile(path)) return std::nullopt;
        return "does not hold the bytes it should";
    }
    if (a.modified == e.entry.modified && !written) return std::nullopt;
    for (const long long position : e.content.writtenPositions()) {
        if (readByteAt(path, position) != e.content.at(position))
            return "does not hold the byte it should at " + std::to_string(position);
    }
    return std::nullopt;
}

// Whether a file that differs from the model may: the backup, a created file and an extract
// target are the only files that come, go or change besides the edited one.
bool Checker::justify(const std::string& path, const Expected* e, const Entry* a,
                      const Observation& p, const Observation& c) {
    if ((e && e->entry.kind == Entry::Kind::Directory) || (a && a->kind == Entry::Kind::Directory))
        return false;
    // Nothing but files come or change; a link goes only in place of the file it leads to.
    if (a && !a->file()) return false;
    // The file viewed as the step began changes only by the bytes typed in edit mode, whatever
    // name reaches it.
    if (p.fileOpen && p.viewedIdentity && e && e->entry.file() &&
        e->entry.inode == p.viewedIdentity->inode)
        return false;
    const auto keep = [&](const Content& content) {
        files_[path] = Expected{*a, content, a->modified};
        return true;
    };
    const auto drop = [&] {
        files_.erase(path);
        return true;
    };

    // Create: the file the name reaches is deleted only after Y to the overwrite question and
    // never when read-only; the new file is empty and is the file the name reaches now. (The
    // host may give the new file the number the deleted one had.)
    const auto agreedFile = [&](const std::optional<unsigned long long>& agreed) {
        if (!e || !agreed || (*agreed != e->entry.inode && *agreed != e->entry.reached))
            return false;
        if ((e->entry.mode & S_IWUSR) == 0)
            fail("[files] the read-only file " + relative(path) + " was replaced");
        return true;
    };
    const auto madeEmpty = [&](const std::optional<unsigned long long>& reached) {
        return a && a->size == 0 && reached == a->inode;
    };
    const bool createFlow =
        p.purpose == NamePurpose::Create && !p.fileOpen && c.purpose == NamePurpose::Create;
    if (createFlow) {
        if (agreedFile(createAgreed_)) {
            mark(Reach::FileReplaced);
            if (!a) return drop();
            // The new file in its place, or the old one emptied where it could not be deleted.
            if (madeEmpty(c.fileNameInode)) return keep(Content());
        } else if (!e && madeEmpty(c.fileNameInode)) {
            mark(Reach::FileCreated);
            return keep(Content());
        }
    }

    // Extract: the target is created empty when missing, deleted and made anew only after F1,
    // and grows by the bytes of the range chosen, whole once the range is done.
    const bool extractFlow = p.purpose == NamePurpose::Extract && p.depth > 0 && p.fileOpen;
    if (extractFlow) {
        if (agreedFile(extractAgreed_) && (!a || a->inode != e->entry.inode || a->size == 0)) {
            mark(Reach::TargetReplaced);
            if (!a) return drop();
            if (madeEmpty(c.extractTargetInode)) return keep(Content());
        } else if (!e && madeEmpty(c.extractTargetInode)) {
            mark(Reach::TargetCreated);
            return keep(Content());
        }
        if (e && a && pendingRange_ && a->inode == e->entry.inode &&
            a->inode == pendingRange_->inode) {
            const PendingRange& range = *pendingRange_;
            const long long added = a->size - range.base.size();
            if (added < 0 || added > static_cast<long long>(range.bytes.size()))
                fail("[extract] " + relative(path) + " grew by " + std::to_string(added) +
                     " bytes for a range of " + std::to_string(range.bytes.size()));
            std::string tail;
            if (a->size <= wholeLimit) {
                const Content disk(readWhole(path));
                if (!disk.startsWith(range.base))
                    fail("[extract] the bytes " + relative(path) + " held before changed");
                tail = disk.after(range.base);
            } else {
                for (long long q = range.base.size(); q < a->size; ++q)
                    tail.push_back(readByteAt(path, q).value_or('\0'));
            }
            if (tail != range.bytes.substr(0, tail.size()))
                fail("[extract] " + relative(path) + " does not hold the range chosen");
            const bool done = c.screen == Reach::ExtractComplete;
            if (done && tail.size() != range.bytes.size())
                fail("[extract] the range done is not all in " + relative(path));
            if (done) mark(Reach::RangeExtracted);
            Content grown = range.base;
            for (const char byte : tail)
                grown.set(grown.size(), byte);
            return keep(grown);
        }
    }
    return false;
}

// Find and find again, by the rules of the search alone: where a search starts, the first match
// at or after it wholly inside the file as viewed, and the position the next F5 goes on from.
void Checker::checkFind(const Observation& p, std::optional<Key> k, const Observation& c) {
    const auto startOf = [](const Observation& o) {
        return Search{o.editOn ? o.pageStart + o.editCell : o.pageStart, 1};
    };
    if (p.screen == Reach::FindPrompt && isScan(k, scan::F1)) pendingSearch_ = startOf(p);
    if (p.screen == Reach::Viewer && isScan(k, scan::F5) && !p.searchBytes.empty()) {
        mark(Reach::FindAgain);
        // On after the last match while the page still starts at its row, else from the page.
        const bool onFromMatch = !p.editOn && matchRowStart_ == p.pageStart &&
                                 searchPos_ >= p.pageStart &&
                                 searchPos_ <= p.pageStart + p.bytesPerRow - 1;
        pendingSearch_ = onFromMatch ? Search{searchPos_, 2} : startOf(p);
    }
    if (!pendingSearch_) return;
    if (c.screen != Reach::Found && c.screen != Reach::NotFound) {
        if (c.screen != Reach::ViewedFileError) pendingSearch_.reset();
        return;
    }
    const Search search = *pendingSearch_;
    pendingSearch_.reset();
    const Content* viewed = viewedContent();
    if (viewed == nullptr) fail("[find] a search without a viewed file");
    const std::string& needle = c.searchBytes;
    const long long end = std::min(viewed->size(), Viewing::maxLength);
    const long long from = search.start + search.skip - 1;
    const std::optional<long long> first = viewed->find(needle, from, end);
    if (c.screen == Reach::Found) {
        if (first != c.searchPos)
            fail("[find] found at " + std::to_string(c.searchPos) + ", the first match from " +
                 std::to_string(from) + " is " + (first ? std::to_string(*first) : "none"));
        searchPos_ = *first;
        matchRowStart_ = *first - *first % c.bytesPerRow;
        return;
    }
    if (first)
        fail("[find] not found from " + std::to_string(from) + ", but it is at " +
             std::to_string(*first));
    // A search that finds nothing remembers the start of the last chunk it read, which chunks
    // of 5,000 bytes each take up where an occurrence could still begin.
    searchPos_ = search.start;
    const auto overlap = static_cast<long long>(needle.size()) - 1;
    for (long long chunk = search.start - search.start % 10; chunk < end && end - chunk >= 5000;) {
        chunk += 5000 - overlap;
        searchPos_ = chunk;
    }
}

void Checker::checkPrint(const Observation& p, std::optional<Key> k, const Observation& c) {
    const bool hex = p.mode == DisplayMode::Hex;
    if (p.screen == Reach::PrintEnd && isChar(k, keycode::Enter) &&
        c.screen == Reach::PrintCharacters) {
        const auto start = p.numberAt(11, 63, hex, false);
        const auto end = p.numberAt(12, 63, hex, false);
        if (!start || !end) fail("[print] a range taken that the fields do not show");
        print_ = PrintPlan{*start, *end, false, false};
    }
    if (print_ && p.screen == Reach::PrintCharacters && (isYes(k) || isNo(k)))
        print_->characters = isYes(k);
    if (print_ && isChar(k, keycode::Esc) &&
        (p.screen == Reach::Printing || p.screen == Reach::PrinterNotReady ||
         p.screen == Reach::ViewedFileError))
        print_->cut = true;
    if (c.printerJobs <= p.printerJobs) return;
    if (!print_) fail("[print] a job reached the printer without a range");
    const Content* viewed = viewedContent();
    if (viewed == nullptr) fail("[print] a print without a viewed file");
    const std::string expected = expectedPrint(*viewed, print_->start, print_->end, p.mode,
                                               print_->characters, trimmed(p.fileName));
    const std::string& job = run_.host.printer.jobs.back();
    if (!expected.starts_with(job))
        fail("[print] the printed output is not the range chosen, from " +
             std::to_string(print_->start) + " to " + std::to_string(print_->end));
    if (job != expected) {
        if (!print_->cut) fail("[print] the print stopped short without an Esc");
        mark(Reach::PrintCut);
    }
    mark(Reach::PagesPrinted);
    print_.reset();
}

// The viewer's page is the file: its length, the page's bytes and end, the cells on the screen,
// the undo copy and the edit cell.
void Checker::checkPage(const Observation& c) {
    const auto path = pathOf(c.viewedIdentity);
    if (!path) fail("[viewer] the viewed file is not one the model knows");
    const Content& file = files_.at(*path).content;
    const long long length = std::min(file.size(), Viewing::maxLength);
    if (c.fileLength != length)
        fail("[viewer] the viewer takes the file for " + std::to_string(c.fileLength) +
             " bytes, it holds " + std::to_string(length));
    const int row = c.bytesPerRow, perPage = c.bytesPerPage;
    if (c.pageStart < 0 || c.pageStart % row != 0 || c.pageStart > length)
        fail("[viewer] the page starts at " + std::to_string(c.pageStart));
    const int eof = static_cast<int>(std::min<long long>(perPage, length - c.pageStart)) + 1;
    if (c.eofCell != eof)
        fail("[viewer] the end mark stands on cell " + std::to_string(c.eofCell) + ", not " +
             std::to_string(eof));
    const auto shown = static_cast<std::size_t>(eof - 1);
    if (c.pageBytes.substr(0, shown) != file.slice(c.pageStart, eof - 1))
        fail("[viewer] the page does not hold the file's bytes");
    if (c.editOn && (c.editCell < 1 || c.editCell > eof))
        fail("[edit] the edit cell " + std::to_string(c.editCell) + " lies off the page");
    for (int i = 1; i < eof; ++i) {
        if (c.undoBytes[static_cast<std::size_t>(i - 1)] != undoAt(c.pageStart + i - 1))
            fail("[edit] F7 on cell " + std::to_string(i) +
                 " would not give back the byte it held before its last change");
    }
    if (c.screen != Reach::Viewer) return;
    const DisplayMode mode = c.mode;
    const bool ascii = mode == DisplayMode::Ascii;
    for (int i = 1; i <= perPage; ++i) {
        const int charRow = grid::cellRow(mode, i);
        std::string value = ascii ? "   " : "  ";
        std::uint8_t character = ' ';
        if (i < eof) {
            const auto byte =
                static_cast<std::uint8_t>(c.pageBytes[static_cast<std::size_t>(i - 1)]);
            value = ascii ? decimalValueText(byte) : hexValueText(byte);
            character = displayChar(byte);
        } else if (i == eof) {
            value = ascii ? "EOF" : "--";
        }
        std::string onScreen;
        for (int col = 0; col < static_cast<int>(value.size()); ++col)
            onScreen.push_back(static_cast<char>(
                scripted::charAt(c.cells, charRow + 1, grid::cellColumn(mode, i) + col)));
        if (onScreen != value ||
            scripted::charAt(c.cells, charRow, grid::cellCharColumn(mode, i)) != character)
            fail("[viewer] cell " + std::to_string(i) + " does not show its byte");
    }
    for (int r = 0; r < 5; ++r) {
        const long long offset = c.pageStart + r * row;
        const std::string label = ascii ? formatDecimalOffset(offset) : formatHexOffset(offset);
        const int labelRow = grid::firstCharRow + grid::rowStep * r + 1;
        if (c.textAt(labelRow, grid::labelColumn(mode), static_cast<int>(label.size())) != label)
            fail("[viewer] row " + std::to_string(r + 1) + " is not labelled with its position");
    }
    if (c.shows(5, 15, "WARNING - EDIT IS ON") != c.editOn)
        fail("[edit] the edit warning does not say whether edit mode is on");
    if (c.editOn &&
        scripted::attrAt(c.cells, grid::cellRow(mode, c.editCell),
                         grid::cellCharColumn(mode, c.editCell)) != c.colours.windowAttr())
        fail("[edit] the edit cell is not highlighted");
}

void Checker::atEnd(int exitCode) {
    (void)exitCode;
    for (const Cell& cell : run_.cells()) {
        if (!(cell == Cell{' ', 0x07})) fail("[end] the screen is not cleared at the end");
    }
    for (const Cell& cell : run_.host.display.frame) {
        if (!(cell == Cell{' ', 0x07})) fail("[end] the terminal is not left cleared at the end");
    }
    mark(Reach::ProgramQuit);
    const Tree tree = scanTree(roots_);
    for (const auto& [path, a] : tree) {
        if (!files_.contains(path)) fail("[end] " + relative(path) + " appeared by the end");
    }
    for (const auto& [path, e] : files_) {
        const auto a = tree.find(path);
        if (a == tree.end()) fail("[end] " + relative(path) + " disappeared by the end");
        if (e.entry.kind == Entry::Kind::Directory) continue;
        if (a->second.mode != e.entry.mode || a->second.kind != e.entry.kind)
            fail("[end] " + relative(path) + " did not get its attribute back");
        if (!e.entry.file()) continue;
        if (a->second.mode != e.entry.mode)
            fail("[end] " + relative(path) + " did not get its attribute back");
        if (e.content.large() && a->second.modified == e.readWholeAt) continue;
        if (!e.content.matchesFile(path))
            fail("[end] " + relative(path) + " does not hold what it should");
    }
}

void Checker::atScriptEnd() {
    // The run was cut off in the middle, and what unwinding did (a copy given up, a file closed)
    // is not waited for; but the large files, compared only where bytes were written at the key
    // waits, are read whole once they were written.
    const Tree tree = scanTree(roots_);
    for (const auto& [path, e] : files_) {
        const auto a = tree.find(path);
        if (!e.entry.file() || !e.content.large() || a == tree.end() ||
            a->second.modified == e.readWholeAt)
            continue;
        if (!e.content.matchesFile(path))
            fail("[files] " + relative(path) + " does not hold what it should");
    }
}

}  // namespace zephyra::keyfuzz
