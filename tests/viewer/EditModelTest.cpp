// Random key sequences in the viewer with edit mode, against a plain model of the file, the page
// and the undo rules. A failing sequence prints its seed; ZEPHYRA_EDIT_SEED=<seed> replays it
// alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "viewer/NumberFormats.h"
#include "viewer/ViewerFixture.h"

namespace zephyra {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Plays random keys into a scripted program run and applies the same key rules to a plain model.
// build() works in two phases: it first queues the whole key script while moving the model along,
// and only a later run.run() plays the script, with checkpoints comparing file and screen. By then
// the model is already in its final state, so the file checks carry their own copy of the expected
// bytes and only the last checkpoint reads the model. Size, contents and keys all come from one
// generator, so a seed replays exactly as long as the order of the draws stays the same.
constexpr int sequences = 3000;
constexpr int keysPerSequence = 60;

std::string onDisk(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the viewer must show and the file must hold, by the rules of the keys alone.
struct Model {
    std::string bytes;
    bool hex = false;
    long long pageStart = 0;
    bool editOn = false;
    bool backupDone = false;
    // Cells count from 1, and editCell never passes eofCell, so a byte can be appended but no gap
    // can be left in the file.
    int editCell = 1;
    // The cell just after the last byte on the page, or perPage() + 1 when bytes fill it. In
    // decimal, 53 bytes give 51 from page start 0 and 44 from page start 10.
    int eofCell = 1;
    // One character per cell of the current page: what F7 would put back there.
    std::string undo;

    int row() const { return hex ? 16 : 10; }
    int perPage() const { return 5 * row(); }
    long long length() const { return static_cast<long long>(bytes.size()); }
    // An empty file gives 0, which keeps the range drawn in reposition() valid.
    long long lastByte() const { return std::max(0LL, length() - 1); }
    // True also when the file ends exactly with the page. With 50 bytes in decimal, paging down
    // then shows an empty page whose first cell is the end mark.
    bool full() const { return eofCell == perPage() + 1; }
    // The byte of cell i (from 1) as the page holds it: a blank after the end.
    char cell(int i) const {
        const long long at = pageStart + i - 1;
        return at < length() ? bytes[static_cast<std::size_t>(at)] : ' ';
    }
    std::string page(int from, int count) const {
        std::string out;
        for (int i = from; i < from + count; ++i)
            out += cell(i);
        return out;
    }
    void read() {
        eofCell = static_cast<int>(std::min<long long>(perPage(), length() - pageStart)) + 1;
        // The new page may hold fewer bytes than the old one, so the edit cell is pulled back to
        // the end mark.
        editCell = std::min(editCell, eofCell);
    }
    void showFull() {
        read();
        undo = page(1, perPage());
    }
    void scrollBack() {
        pageStart -= row();
        // Only the row that comes into view is read from the file. The other rows keep their undo
        // characters, shifted down by one row, so a byte changed earlier can still be undone after
        // a scroll. page() depends on pageStart, which therefore moves first.
        undo = page(1, row()) + undo.substr(0, static_cast<std::size_t>(perPage() - row()));
        read();
    }
    void scrollForward() {
        pageStart += row();
        // The mirror of scrollBack(): the top row is dropped and the new bottom row, cells 41 to
        // 50 in decimal, is read after pageStart has moved.
        undo = undo.substr(static_cast<std::size_t>(row())) + page(perPage() - row() + 1, row());
        read();
    }
    void enterByte(char b) {
        const auto at = static_cast<std::size_t>(editCell - 1);
        // The byte being replaced becomes the undo character, so a second F7 brings back what the
        // first one removed. The parameter is a copy, which matters when the caller passes this
        // same undo character.
        undo[at] = cell(editCell);
        const auto offset = static_cast<std::size_t>(pageStart + editCell - 1);
        if (offset == bytes.size())
            bytes += b;
        else
            bytes[offset] = b;
        // Filling the end cell moves the end mark on by one while the edit cell stays on the new
        // byte. At the last cell of a page this makes full() true.
        if (editCell == eofCell) ++eofCell;
    }
};

// One random sequence: the keys go into the run's script while the model follows them.
class Sequence {
  public:
    Sequence(ProgramRun& run, unsigned seed) : run_(run), random_(seed) {}

    void build(const fs::path& path) {
        model_.showFull();
        for (int k = 0; k < keysPerSequence; ++k) {
            step();
            // A byte entered is in the file before the next key is read; other keys write nothing.
            run_.host.keyboard.checkpoint([this, path, expected = model_.bytes] {
                // After the first difference the later checks are skipped, so the report names the
                // key that caused it and not its consequences.
                if (diskWrong_) return;
                diskWrong_ = onDisk(path) != expected;
                EXPECT_FALSE(diskWrong_) << "the file differs after key " << keysTaken();
            });
        }
        run_.host.keyboard.checkpoint([this] { expectScreen(); });
    }

    Model& model() { return model_; }
    std::mt19937& random() { return random_; }

  private:
    int keysTaken() { return run_.host.keyboard.keysTaken(); }
    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
    void press(Key key) { run_.host.keyboard.press(key); }
    void scan(std::uint8_t code) { press(Key::extended(code)); }

    void step() {
        Model& m = model_;
        const int choice = pick(100);
        if (choice < 8) return up();
        if (choice < 16) return down();
        if (choice < 26) return left();
        if (choice < 36) return right();
        if (choice < 40) return pageUp();
        if (choice < 44) return pageDown();
        if (choice < 47) return modeSwitch();
        if (choice < 50) return reposition();
        if (choice < 54) return toggle();
        if (choice < 58) {
            scan(scan::F7);
            // F7 has no effect on the end cell, where there is no byte to restore.
            if (m.editOn && m.editCell != m.eofCell)
                m.enterByte(m.undo[static_cast<std::size_t>(m.editCell - 1)]);
            return;
        }
        if (choice < 61) {
            scan(scan::F6);
            // F6 enters a zero byte in decimal mode only, and on the end cell it appends one.
            if (m.editOn && !m.hex) m.enterByte('\0');
            return;
        }
        if (choice < 63) {
            // A key that changes nothing here, prompts left at once with Esc (F5 with nothing to
            // find again asks as F4 does), and the quit question answered N.
            const std::uint8_t prompts[] = {scan::F2, scan::F4, scan::F5, scan::F9};
            switch (pick(3)) {
                case 0:
                    scan(scan::Home);
                    break;
                case 1:
                    scan(prompts[pick(4)]);
                    press(Key::character(keycode::Esc));
                    break;
                default:
                    scan(scan::End);
                    press(Key::character('n'));
                    break;
            }
            return;
        }
        typeByte();
    }

    void typeByte() {
        Model& m = model_;
        const char digits[] = "0123456789ABCDEFabcdef";
        if (!m.hex) {
            // Draws 1 to 255; the zero byte is entered through F6 in step().
            const auto c = static_cast<std::uint8_t>(1 + pick(255));
            press(Key::character(c));
            if (m.editOn) m.enterByte(static_cast<char>(c));
            return;
        }
        // None of these characters is a hex digit, so with edit mode on they must not start an
        // entry.
        if (!m.editOn || pick(6) == 0) {
            press(Key::character(static_cast<std::uint8_t>("ghxz!~ "[pick(7)])));
            return;
        }
        const char first = digits[pick(22)];
        press(Key::character(static_cast<std::uint8_t>(first)));
        // Nothing but a second digit ends the entry.
        for (int junk = pick(3); junk > 0; --junk) {
            // The model is left untouched here: between the two digits even Esc and Up must be
            // ignored.
            if (pick(2) == 0)
                press(Key::character(static_cast<std::uint8_t>("gQ\x1b\r"[pick(4)])));
            else
                scan(scan::Up);
        }
        const char second = digits[pick(22)];
        press(Key::character(static_cast<std::uint8_t>(second)));
        // Clearing bit 0x20 turns a lower case letter into its capital, so 'b' gives 11 and the
        // digits "3b" give 16 * 3 + 11 = 59.
        const auto value = [](char c) { return c <= '9' ? c - '0' : (c & ~0x20) - 'A' + 10; };
        m.enterByte(static_cast<char>(16 * value(first) + value(second)));
    }

    void up() {
        Model& m = model_;
        scan(scan::Up);
        // From the top row the page scrolls under an edit cell that keeps its number, so it still
        // moves one row back in the file.
        if (!m.editOn || m.editCell <= m.row()) {
            if (m.pageStart != 0) m.scrollBack();
            return;
        }
        m.editCell -= m.row();
    }

    void down() {
        Model& m = model_;
        scan(scan::Down);
        if (!m.editOn) {
            if (m.full()) m.scrollForward();
            return;
        }
        if (!m.full()) {
            // A short last page does not scroll. With 23 bytes in decimal, cell 18 goes to the end
            // mark at 24, not to 28.
            m.editCell = std::min(m.editCell + m.row(), m.eofCell);
            return;
        }
        if (m.editCell + m.row() > m.perPage())
            m.scrollForward();
        else
            m.editCell += m.row();
    }

    void left() {
        Model& m = model_;
        scan(scan::Left);
        if (!m.editOn || (m.editCell == 1 && m.pageStart == 0)) return;
        if (m.editCell > 1) {
            --m.editCell;
            return;
        }
        // The previous byte is the last one of the row scrolled in: offset 10 in cell 1 becomes
        // offset 9 in cell 10.
        m.editCell = m.row();
        m.scrollBack();
    }

    void right() {
        Model& m = model_;
        scan(scan::Right);
        if (!m.editOn || m.editCell == m.eofCell) return;
        if (m.editCell < m.perPage()) {
            ++m.editCell;
            return;
        }
        m.editCell = m.perPage() - m.row() + 1;
        m.scrollForward();
    }

    void pageUp() {
        Model& m = model_;
        scan(scan::PgUp);
        if (m.pageStart == 0) return;
        m.pageStart = std::max(0LL, m.pageStart - m.perPage());
        m.showFull();
    }

    void pageDown() {
        Model& m = model_;
        scan(scan::PgDn);
        if (!m.full()) return;
        m.pageStart += m.perPage();
        m.showFull();
    }

    void modeSwitch() {
        Model& m = model_;
        scan(scan::F8);
        m.hex = !m.hex;
        // Page starts are multiples of the row length, which keeps scrollBack() from going below
        // 0. Switching from decimal at 50 gives 48 in hex.
        m.pageStart -= m.pageStart % m.row();
        // A hex page has 80 cells and a decimal one 50, so an old cell number could lie outside
        // the new page.
        m.editCell = 1;
        m.showFull();
    }

    // F3 with a position in the file, typed in the mode's notation.
    void reposition() {
        Model& m = model_;
        scan(scan::F3);
        const long long position =
            std::uniform_int_distribution<long long>(0, m.lastByte())(random_);
        // Position 0 is given by Enter alone.
        if (position != 0) {
            std::string text =
                m.hex ? std::string(hexValueText(static_cast<std::uint8_t>(position >> 8))) +
                            std::string(hexValueText(static_cast<std::uint8_t>(position)))
                      : std::to_string(position);
            // Positions below 256 are typed with two digits, so 79 is "4F" while 300 is "012C".
            if (m.hex && text.starts_with("00")) text.erase(0, 2);
            run_.host.keyboard.type(text);
        }
        press(Key::character(keycode::Enter));
        m.pageStart = position - position % m.row();
        m.showFull();
    }

    // F1: off, or on after the backup question (N, Y or Esc) while no backup was made.
    void toggle() {
        Model& m = model_;
        scan(scan::F1);
        if (m.editOn) {
            m.editOn = false;
            return;
        }
        if (!m.backupDone) {
            const int answer = pick(3);
            press(Key::character(answer == 0 ? 'n' : answer == 1 ? 'y' : keycode::Esc));
            // Esc leaves edit mode off. N turns it on without a backup, so the question returns
            // the next time; only Y ends it.
            if (answer == 2) return;
            if (answer == 1) m.backupDone = true;
        }
        m.editOn = true;
        m.editCell = 1;
    }

    void expectScreen() {
        const Model& m = model_;
        const Context& ctx = run_.ctx();
        EXPECT_EQ(ctx.viewing.pageStart, m.pageStart);
        EXPECT_EQ(ctx.viewing.fileLength, m.length());
        EXPECT_EQ(ctx.grid.displayMode == DisplayMode::Hex, m.hex);
        EXPECT_EQ(ctx.edit.editOn, m.editOn);
        EXPECT_EQ(run_.text(5, 15, 9), m.editOn ? "WARNING -" : "         ");
        for (int i = 1; i <= m.perPage(); ++i) {
            const long long offset = m.pageStart + i - 1;
            std::string expected;
            std::uint8_t shown = ' ';
            if (offset < m.length()) {
                const auto byte =
                    static_cast<std::uint8_t>(m.bytes[static_cast<std::size_t>(offset)]);
                expected = m.hex ? hexValueText(byte) : decimalValueText(byte);
                shown = displayChar(byte);
            } else {
                // Only the first cell after the last byte carries the end mark; those behind it
                // are blank.
                expected = offset == m.length() ? (m.hex ? "--" : "EOF") : (m.hex ? "  " : "   ");
            }
            EXPECT_EQ(cellValue(run_, i), expected) << "cell " << i;
            EXPECT_EQ(cellChar(run_, i), shown) << "cell " << i;
            const bool highlighted = run_.attr(grid::cellRow(ctx.grid.displayMode, i),
                                               grid::cellCharColumn(ctx.grid.displayMode, i)) ==
                                     ctx.colours.windowAttr();
            // Checked on each cell, so a highlight left behind by an earlier move fails too.
            EXPECT_EQ(highlighted, m.editOn && i == m.editCell) << "cell " << i;
        }
    }

    ProgramRun& run_;
    std::mt19937 random_;
    Model model_;
    bool diskWrong_ = false;
};

void runSequence(unsigned seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ProgramRun run;
    Sequence sequence(run, seed);
    std::mt19937& random = sequence.random();
    // Sizes at and around the row and page lengths of both modes, with the empty file among them.
    const int sizes[] = {0, 1, 9, 10, 49, 50, 79, 80, 95, 100, 160, 250};
    const int size = random() % 2 == 0 ? sizes[random() % 12] : static_cast<int>(random() % 300);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (char& b : bytes)
        b = static_cast<char>(random());
    sequence.model().bytes = bytes;
    // The model needs its bytes first, since build() begins by reading a page from them. The load
    // call is an argument, so it acts on the run before any key of the sequence is queued.
    sequence.build(loadFromCommandLine(run, bytes));
    run.run();
}

// The sequences flush their files thousands of times; on a memory file system, when the host has
// one, that costs nothing. That the flushes happen is checked by the edit mode tests.
class MemoryTempDirectory {
  public:
    MemoryTempDirectory() {
        if (const char* old = std::getenv("TMPDIR")) saved_ = old;
        if (fs::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);
    }
    ~MemoryTempDirectory() {
        // An empty saved_ means TMPDIR was not set, and it is then removed again instead of being
        // left as an empty value.
        if (saved_)
            setenv("TMPDIR", saved_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    MemoryTempDirectory(const MemoryTempDirectory&) = delete;
    MemoryTempDirectory& operator=(const MemoryTempDirectory&) = delete;

  private:
    std::optional<std::string> saved_;
};

TEST(EditModel, RandomKeySequencesKeepFileAndScreenTrue) {
    // Lives for the whole test, so TMPDIR is changed before the first run is made and restored on
    // the early return as well.
    const MemoryTempDirectory memory;
    unsigned first = 1, count = sequences;
    if (const char* replay = std::getenv("ZEPHYRA_EDIT_SEED")) {
        // Text that is not a number becomes seed 0, which the normal range, starting at 1, does
        // not contain.
        first = static_cast<unsigned>(std::strtoul(replay, nullptr, 10));
        count = 1;
    }
    for (unsigned seed = first; seed < first + count; ++seed) {
        runSequence(seed);
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "failing seed " << seed << " (replay: ZEPHYRA_EDIT_SEED=" << seed
                          << ")";
            return;
        }
    }
}

}  // namespace
}  // namespace zephyra
