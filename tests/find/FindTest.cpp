/*
 * Drives the viewer's find feature through scripted key presses and checks the screen, the context
 * and the speaker. A test loads a made-up file, queues keys and checkpoints on the run's keyboard,
 * and then plays them with runWholeScript, so the checks inside a checkpoint see the program as it
 * waits for the next key. Variables that checkpoints capture by reference must therefore outlive
 * that call. Two tests call the search function directly from a checkpoint instead, one against
 * known positions and one against a plain model of the chunked search kept here.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "find/Find.h"
#include "platform/scripted/FaultInjector.h"
#include "viewer/NumberFormats.h"
#include "viewer/ViewerFixture.h"

namespace zephyra {
namespace {

using namespace testing_support;

// The same tone is expected with the found message, the not found message and the refusal of an
// odd count of hex digits, so the tests clear earlier tones before comparing the whole list.
const scripted::Tone findTone{600, 55};

// A file of points with the given strings planted at their positions.
std::string plantedFile(std::size_t size,
                        std::initializer_list<std::pair<std::size_t, std::string>> planted) {
    // The filler dot occurs in none of the strings the tests search for, so a match can only come
    // from planted text. Planted text must fit inside size: a position beyond the end throws, and
    // text crossing the end would lengthen the file.
    std::string bytes(size, '.');
    for (const auto& [at, text] : planted)
        bytes.replace(at, text.size(), text);
    return bytes;
}

// F8 switches the display mode, so this must be queued once, while the viewer itself waits for a
// key. Hex mode also changes what the search field accepts, to pairs of digits.
void startHex(ProgramRun& run) {
    run.host.keyboard.pressScan(scan::F8);
}

// F4 opens the field and F1 starts the search. After startHex the text has to be hex digits, two
// for each byte sought.
void typeSearch(ProgramRun& run, std::string_view text) {
    run.host.keyboard.pressScan(scan::F4).type(text).pressScan(scan::F1);
}

long long pageStart(ProgramRun& run) {
    return run.ctx().viewing.pageStart;
}

// True only while the message still waits for its key, so it has to be asked before the key that
// closes it.
bool foundMessageShown(ProgramRun& run) {
    return run.text(13, 25, 19) == " STRING FOUND AT - " &&
           run.text(14, 26, 27) == "  PRESS ANY KEY TO CONTINUE";
}

bool notFoundShown(ProgramRun& run) {
    return run.text(11, 17, 46) == " STRING NOT FOUND - PRESS ANY KEY TO CONTINUE ";
}

// Where a search lands: the page, the edit cell and the position in the found message.
struct Landing {
    // Always a multiple of the row length: 10 bytes in ASCII mode, 16 in hex.
    long long pageStart;
    // Counts from 1, so the match stands at pageStart + editCell - 1.
    int editCell;
    // Padded on the left to the width of the field, 9 columns in ASCII and 6 in hex, because the
    // comparison is exact.
    std::string shown;
};

// Checks everything a successful search leaves behind, with expectations that do not stop the
// test, so one wrong landing reports all its differences. The display mode is taken from the
// context, so callers give only the landing.
void expectLanding(ProgramRun& run, const Landing& want, const std::string& label) {
    EXPECT_TRUE(foundMessageShown(run)) << label << "\n" << run.dump();
    EXPECT_EQ(pageStart(run), want.pageStart) << label;
    EXPECT_EQ(run.ctx().edit.editCell, want.editCell) << label;
    const bool ascii = run.ctx().grid.displayMode == DisplayMode::Ascii;
    EXPECT_EQ(run.text(13, 44, ascii ? 9 : 6), want.shown) << label;
    // The message names the match while the first row's label names the start of its row: for a
    // match at 1,234 the label must stand for 1,230.
    EXPECT_EQ(rowLabel(run, 1),
              ascii ? formatDecimalOffset(want.pageStart) : formatHexOffset(want.pageStart))
        << label;
}

TEST(Find, MatchRowBecomesTheFirstRowAndTheMessageGivesThePosition) {
    struct Case {
        bool hex;
        std::size_t at;
        Landing landing;
    };
    // The landing follows from rounding the match down to its row: 1234 gives row 1230 and cell
    // 1234 - 1230 + 1 = 5, and 0x1F3 gives row 0x1F0 and cell 4. The cases at 0 and 0x1000 lie on
    // a row start and so land on cell 1.
    const Case cases[] = {
        {false, 1234, {1230, 5, "    1,234"}},
        {false, 0, {0, 1, "        0"}},
        {true, 0x1F3, {0x1F0, 4, "  01F3"}},
        {true, 0x1000, {0x1000, 1, "  1000"}},
    };
    for (const Case& c : cases) {
        const std::string label = "match at " + std::to_string(c.at);
        ProgramRun run;
        loadFromCommandLine(run, plantedFile(6000, {{c.at, "Key"}}));
        if (c.hex) startHex(run);
        // Drops whatever sounded before the search, so that the list compared below holds the find
        // tone alone.
        run.host.keyboard.checkpoint([&] { run.host.speaker.tones.clear(); });
        // The hex digits spell the same three bytes, 4B 65 79, as the characters of "Key".
        if (c.hex)
            typeSearch(run, "4b6579");
        else
            typeSearch(run, "Key");
        run.host.keyboard
            .checkpoint([&] {
                expectLanding(run, c.landing, label);
                EXPECT_EQ(run.host.speaker.tones, std::vector<scripted::Tone>{findTone}) << label;
                // The search field and any searching window must be gone by now, leaving the
                // message as the only saved window.
                EXPECT_EQ(run.ctx().screen.windowDepth(), 1) << label;
            })
            // The key that closes the message does nothing else.
            .pressScan(scan::Down)
            .checkpoint([&] {
                EXPECT_FALSE(foundMessageShown(run)) << label;
                EXPECT_EQ(run.ctx().screen.windowDepth(), 0) << label;
                EXPECT_EQ(pageStart(run), c.landing.pageStart) << label;
                EXPECT_EQ(run.ctx().find.findState, FoundMessage::None) << label;
            });
        run.runWholeScript();
    }
}

TEST(Find, StartsAtThePageInViewModeAndAfterTheEditCellInEditMode) {
    // The matches are three bytes apart on one row, so both searches land on page 100 and only the
    // cell tells which match was taken.
    const std::string bytes = plantedFile(300, {{100, "ab"}, {103, "ab"}});
    {
        ProgramRun run;
        loadFromCommandLine(run, bytes, "100");
        typeSearch(run, "ab");
        run.host.keyboard.checkpoint([&] { expectLanding(run, {100, 1, "      100"}, "view"); });
        run.runWholeScript();
    }
    {
        ProgramRun run;
        loadFromCommandLine(run, bytes, "100");
        // Edit mode is switched on directly in the context, without the keys that lead to it. With
        // the edit cell on position 100 the search begins at 101, passes over the match under the
        // cell and finds the one at 103, which is cell 4.
        run.host.keyboard.checkpoint([&] {
            run.ctx().edit.editOn = true;
            run.ctx().edit.editCell = 1;
        });
        typeSearch(run, "ab");
        run.host.keyboard.checkpoint([&] { expectLanding(run, {100, 4, "      103"}, "edit"); });
        run.runWholeScript();
    }
}

TEST(Find, FindAgainGoesOnAfterTheMatchOverlapsIncludedUntilTheViewMoves) {
    ProgramRun run;
    // "aaa" at 20 holds "aa" at 20 and 21; the next is at 45 and one more at 120.
    loadFromCommandLine(run, plantedFile(300, {{20, "aaa"}, {45, "aa"}, {120, "aa"}}));
    typeSearch(run, "aa");
    // Queues the check of one landing, the key that closes its message and the F5 that leads to
    // the next. The landing is captured by value because the checkpoint runs long after this call
    // has returned.
    const auto expectNext = [&](const Landing& want) {
        run.host.keyboard.checkpoint([&run, want] { expectLanding(run, want, want.shown); })
            .press('x')
            .pressScan(scan::F5);
    };
    expectNext({20, 1, "       20"});
    // The second search goes on one byte after the last match, not after its end, which is how 21
    // is found inside the "aaa" at 20.
    expectNext({20, 2, "       21"});
    // Scrolled away from the match's row: the search starts at the page again.
    run.host.keyboard.checkpoint([&] {
                         expectLanding(run, {40, 6, "       45"}, "45");
                     })
        .press('x')
        .pressScan(scan::Up)
        .pressScan(scan::F5)
        .checkpoint([&] {
            // Up moved the page from 40 to 30, which is no longer the match's row, so the search
            // starts at 30 and meets 45 again instead of going on to 120.
            expectLanding(run, {40, 6, "       45"}, "from the page");
        })
        .press('x')
        .pressScan(scan::F5)
        .checkpoint([&] {
            // The page starts at the match's row once more, so this search goes on from 46.
            expectLanding(run, {120, 1, "      120"}, "120");
        })
        .press('x')
        .pressScan(scan::F5)
        .checkpoint([&] {
            EXPECT_TRUE(notFoundShown(run)) << run.dump();
            // A failed search leaves the page on the row of the last match.
            EXPECT_EQ(pageStart(run), 120);
        })
        .press('x')
        .checkpoint([&] {
            EXPECT_FALSE(notFoundShown(run));
            EXPECT_EQ(run.ctx().screen.windowDepth(), 0);
        });
    run.runWholeScript();
}

TEST(Find, NotFoundLeavesTheViewAndKeepsTheStringForFindAgain) {
    ProgramRun run;
    // The planted text differs from the search only in case, so finding nothing also shows that
    // upper and lower case are kept apart.
    loadFromCommandLine(run, plantedFile(300, {{150, "ABC"}}), "50");
    std::string before;
    run.host.keyboard.checkpoint([&] {
        before = run.dump();
        run.host.speaker.tones.clear();
    });
    typeSearch(run, "abc");
    run.host.keyboard
        .checkpoint([&] {
            EXPECT_TRUE(notFoundShown(run)) << run.dump();
            // These two corners fix the message's window at rows 10 to 12 and columns 16 to 63.
            EXPECT_EQ(run.text(10, 16, 1), "╔");
            EXPECT_EQ(run.text(12, 63, 1), "╝");
            EXPECT_EQ(run.host.speaker.tones, std::vector<scripted::Tone>{findTone});
        })
        .press('x')
        .checkpoint([&] {
            // Comparing the whole dump shows that closing the message gives back every character
            // it covered.
            EXPECT_EQ(run.dump(), before);
            EXPECT_EQ(pageStart(run), 50);
            EXPECT_EQ(run.ctx().find.searchBytes, "abc");
        })
        .pressScan(scan::F5)
        .checkpoint([&] { EXPECT_TRUE(notFoundShown(run)); })
        .press('x')
        .checkpoint([&] { EXPECT_EQ(run.dump(), before); });
    run.runWholeScript();
}

TEST(Find, EscCancelsAndForgetsTheString) {
    ProgramRun run;
    loadFromCommandLine(run, plantedFile(300, {{150, "xy"}}));
    std::string before;
    // A completed search stores a string first; otherwise the check that Esc empties it would pass
    // without Esc doing anything.
    typeSearch(run, "xy");
    run.host.keyboard.press('x').checkpoint([&] { before = run.dump(); });
    run.host.keyboard.pressScan(scan::F4)
        .type("q")
        .checkpoint([&] {
            EXPECT_EQ(run.text(10, 22, 33), "  ENTER STRING TO FIND & PRESS F1");
            EXPECT_EQ(run.text(11, 24, 25), "       [q               ]");
            // The code of the character stands below it as three digits read downwards: 'q' is
            // 113, so the rows hold 1, 1 and 3.
            EXPECT_EQ(run.text(12, 32, 1), "1");
            EXPECT_EQ(run.text(13, 32, 1), "1");
            EXPECT_EQ(run.text(14, 32, 1), "3");
            EXPECT_EQ(run.text(16, 22, 36), "F2 = Null  F3 = Delete End Character");
            EXPECT_EQ(run.text(17, 22, 33), "     (PRESS 'Esc' TO CANCEL FIND)");
            EXPECT_EQ(run.text(18, 60, 1), "╝");
        })
        .press(keycode::Esc)
        .checkpoint([&] {
            // The page is the one the first search landed on, since cancelling moves nothing.
            EXPECT_EQ(run.dump(), before);
            EXPECT_TRUE(run.ctx().find.searchBytes.empty());
        })
        // F5 with no string is F4: a fresh, empty field.
        .pressScan(scan::F5)
        .checkpoint([&] { EXPECT_EQ(run.text(11, 24, 25), "       [                ]"); });
    run.runWholeScript();
}

TEST(Find, FieldEditing) {
    struct Case {
        const char* name;
        bool hex;
        std::vector<Key> keys;
        std::string searchBytes;
    };
    // Turns text into single character keys, so that Enter and Tab can be mixed freely with
    // function and cursor keys.
    const auto chars = [](std::string_view text) {
        std::vector<Key> keys;
        for (const char c : text)
            keys.push_back(Key::character(static_cast<std::uint8_t>(c)));
        return keys;
    };
    const auto plus = [](std::vector<Key> a, std::vector<Key> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Key f2 = Key::extended(scan::F2), f3 = Key::extended(scan::F3),
              left = Key::extended(scan::Left), right = Key::extended(scan::Right);
    // Strings holding a null byte are built with an explicit length, as a plain literal would end
    // at the null. In the hex case the 'g' is ignored, so 4a0g0 becomes the pairs 4A and 00, that
    // is 'J' and a null. In the last but one case two Lefts reach the 'a', three Rights stop after
    // the 'b', and 'c' is appended there.
    const Case cases[] = {
        {"sixteen fill the field, the last place is replaced", false, chars("ABCDEFGHIJKLMNOPQ"),
         "ABCDEFGHIJKLMNOQ"},
        {"F2 is the null byte, control keys are taken", false, plus(chars("a"), {f2}),
         std::string("a\0", 2)},
        {"Enter and Tab are characters", false, chars("\r\t"), "\r\t"},
        {"F3 deletes the end character", false, plus(chars("abc"), {f3, f3}), "a"},
        {"left and replace", false, plus(chars("abc"), {left, left, Key::character('X')}), "aXc"},
        {"right never beyond the end", false,
         plus(plus(chars("ab"), {left, left, right, right, right}), chars("c")), "abc"},
        {"hex digits in pairs, lower case taken", true, chars("4a0g0"), std::string("J\0", 2)},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        loadFromCommandLine(run, plantedFile(100, {}));
        if (c.hex) startHex(run);
        run.host.keyboard.pressScan(scan::F4);
        for (const Key& key : c.keys)
            run.host.keyboard.press(key);
        // Looks at the stored bytes only after F1, when the field has been taken over as the
        // search string; whether a match exists does not matter here.
        run.host.keyboard.pressScan(scan::F1).checkpoint(
            [&] { EXPECT_EQ(run.ctx().find.searchBytes, c.searchBytes) << c.name; });
        run.runWholeScript();
    }
}

TEST(Find, FieldShowsCharactersWithTheirCodesAndDeletesThem) {
    ProgramRun run;
    loadFromCommandLine(run, plantedFile(100, {}));
    run.host.keyboard.pressScan(scan::F4)
        .type("A\r")
        .checkpoint([&] {
            // 'A' is 065 and Enter is 013, so reading across the two columns gives 00, 61 and 53.
            // The field's first place is column 32, which puts the cursor on 34 after two
            // characters.
            EXPECT_EQ(run.text(11, 31, 4), "[A  ");
            EXPECT_EQ(run.text(12, 32, 2), "00");
            EXPECT_EQ(run.text(13, 32, 2), "61");
            EXPECT_EQ(run.text(14, 32, 2), "53");
            EXPECT_EQ(run.ctx().screen.cursor().column, 34);
        })
        .pressScan(scan::F3)
        .checkpoint([&] {
            EXPECT_EQ(run.text(11, 32, 2), "A ");
            EXPECT_EQ(run.text(14, 32, 2), "5 ");
            EXPECT_EQ(run.ctx().screen.cursor().column, 33);
        })
        .pressScan(scan::Left)
        .pressScan(scan::F3)
        // The cursor within the text stays where it is.
        .checkpoint([&] {
            EXPECT_EQ(run.text(11, 32, 1), " ");
            // Left had moved the cursor from 33 onto the 'A' at 32. Deleting that last character
            // leaves the cursor on 32, now the end of an empty text.
            EXPECT_EQ(run.ctx().screen.cursor().column, 32);
        })
        .pressScan(scan::F1)
        .checkpoint([&] { EXPECT_EQ(run.text(10, 22, 33), "  ENTER STRING TO FIND & PRESS F1"); });
    run.runWholeScript();
}

TEST(Find, OddHexCountIsRefusedAndTheClosingKeyIsTyped) {
    ProgramRun run;
    loadFromCommandLine(run, plantedFile(600, {{0x123, "\xAB\xCD"}}));
    startHex(run);
    run.host.keyboard.pressScan(scan::F4)
        .checkpoint([&] {
            // The hex prompt does not offer F2, and its window ends at row 14 where the ASCII one
            // reaches row 18.
            EXPECT_EQ(run.text(12, 22, 31), "      F3 = Delete End Character");
            EXPECT_EQ(run.text(14, 60, 1), "╝");
        })
        .type("abc")
        .checkpoint([&] { run.host.speaker.tones.clear(); })
        .pressScan(scan::F1)
        .checkpoint([&] {
            EXPECT_EQ(run.text(14, 16, 47), " EVEN NUMBER OF VALUES MUST BE ENTERED FOR HEX ");
            EXPECT_EQ(run.host.speaker.tones, std::vector<scripted::Tone>{findTone});
        })
        .press('d')
        .checkpoint([&] {
            // The key that closes this message is not swallowed: 'd' completes the second pair, so
            // the next F1 searches for AB CD and finds them at 0x123, cell 4 of row 0x120.
            EXPECT_EQ(run.text(11, 31, 6), "[ABCD ");
            EXPECT_EQ(run.text(14, 16, 47).find("EVEN NUMBER"), std::string::npos);
        })
        .pressScan(scan::F1)
        .checkpoint([&] {
            expectLanding(run, {0x120, 4, "  0123"}, "hex ABCD");
        });
    run.runWholeScript();
}

TEST(Find, EveryOccurrenceIsFoundAcrossChunksAndAtTheLastByte) {
    // Chunks start at the multiple of 10 below the start and are 5,000 bytes long.
    const std::size_t size = 12'000;
    const std::string needle = "0123456789abcdef";
    for (const std::size_t length : {std::size_t{2}, std::size_t{16}}) {
        const std::string text = needle.substr(0, length);
        const std::size_t lastStart = size - length;
        // With 16 bytes the first chunk ends at 4999, so a match at 4984 would still fit and 5000
        // - 16 + 1 = 4985 is the first that does not. The other positions lie around later chunk
        // ends, and lastStart makes the match end with the file.
        for (const std::size_t at : {std::size_t{4998}, std::size_t{4999}, 5000 - length + 1,
                                     std::size_t{9985}, std::size_t{9995}, lastStart}) {
            ProgramRun run;
            loadFromCommandLine(run, plantedFile(size, {{at, text}}), "3");
            run.host.keyboard.checkpoint([&] {
                const std::string label = std::to_string(length) + " at " + std::to_string(at);
                EXPECT_EQ(searchViewedFile(run.ctx(), text, 3, 1), static_cast<long long>(at))
                    << label;
                // Skip 2 begins one byte after the only occurrence, so nothing may be found; skip
                // 1 would find it again.
                EXPECT_EQ(searchViewedFile(run.ctx(), text, static_cast<long long>(at), 2),
                          std::nullopt)
                    << label;
                // The longer needle matches the planted text in all but its last byte. For a match
                // at the file's end that byte would lie beyond the data.
                EXPECT_EQ(searchViewedFile(run.ctx(), text + "!", 0, 1), std::nullopt) << label;
            });
            run.runWholeScript();
        }
    }
}

// The search as chunks of 5,000 bytes that overlap by the needle's length less one make it, on
// the bytes themselves: the match, or where searchPos is left when there is none.
struct Chunked {
    std::optional<long long> match;
    long long searchPos;
};
Chunked chunkedSearch(const std::string& file, long long fileLength, const std::string& needle,
                      long long start, int skip) {
    // The bytes repeated between neighbouring chunks. A match cut by the end of one chunk then
    // lies whole in the next: with 16 bytes the chunk after 0 begins at 4985. A needle of one byte
    // needs no overlap.
    const auto overlap = static_cast<long long>(needle.size()) - 1;
    // The first chunk begins on a multiple of 10, but the search begins at from, which never lies
    // before it. Until a second chunk is begun, searchPos stays at start itself, not at the
    // rounded position.
    long long searchPos = start, chunkStart = start - start % 10, from = start + skip - 1;
    while (chunkStart < fileLength) {
        const long long length = std::min(5000LL, fileLength - chunkStart);
        const auto size = static_cast<long long>(file.size());
        // The given length may exceed the real bytes, and substr throws when it begins beyond the
        // end of the string, hence the test.
        const std::string chunk = chunkStart < size
                                      ? file.substr(static_cast<std::size_t>(chunkStart),
                                                    static_cast<std::size_t>(length))
                                      : "";
        const std::size_t found = chunk.find(needle, static_cast<std::size_t>(from - chunkStart));
        if (found != std::string::npos)
            return {chunkStart + static_cast<long long>(found), searchPos};
        // A short chunk means the data has ended, so searchPos keeps the value of this chunk. A
        // full chunk always moves it on: 5,000 bytes without a two-byte needle leave it at 4999,
        // although just one byte remains there.
        if (static_cast<long long>(chunk.size()) < 5000) break;
        chunkStart += 5000 - overlap;
        // Keeps the offset into the next chunk from turning negative once from lies behind it.
        from = std::max(from, chunkStart);
        searchPos = chunkStart;
    }
    return {std::nullopt, searchPos};
}

TEST(Find, FindsWhatTheChunksFindAcrossEveryReadAndWhereTheFileEnds) {
    // Random bytes with needles planted across the ends of the search's reads (the first chunk,
    // then blocks that overlap as the chunks do), and a file length that is the file's, shorter
    // (the file grew since it was loaded) or longer (it shrank).
    std::mt19937 random(21);
    std::string file(3 * searchBlockSize + 10'000, '\0');
    for (char& c : file)
        c = static_cast<char>(random() % 256);
    const long long size = static_cast<long long>(file.size());
    const std::string needles[] = {"Q", "xy", "abc", "0123456789abcdef", "ZZZZZZZZZZZZZZZ!"};
    const long long starts[] = {0, 3, 4'999, searchBlockSize + 2'000, 2 * searchBlockSize + 7};
    for (const long long start : starts) {
        for (const std::string& needle : needles) {
            if (needle.back() == '!') continue;  // absent
            const auto length = static_cast<long long>(needle.size());
            // Walks over the ends of the reads a search from this start makes: 5,000 bytes after
            // the rounded start, then one block less the overlap each time.
            for (long long end = start - start % 10 + 5'000; end < size;
                 end += searchBlockSize - (length - 1)) {
                // Plants at several offsets around that end. Copies overwrite one another and
                // those of other needles, which does no harm, because the expected match is worked
                // out from the finished bytes.
                for (long long at = end - length - 1; at <= end && at + length <= size; at += 2)
                    file.replace(static_cast<std::size_t>(at), needle.size(), needle);
            }
        }
    }
    ProgramRun run;
    loadFromCommandLine(run, file);
    run.host.keyboard.checkpoint([&] {
        Context& ctx = run.ctx();
        // The length of 4,998 lies below most of the starts, so searches that begin beyond the end
        // are covered too; they find nothing and leave searchPos at the start.
        for (const long long fileLength : {size, size - 7'003, size + 3'000, 4'998LL}) {
            ctx.viewing.fileLength = fileLength;
            for (const long long start : starts) {
                for (const std::string& needle : needles) {
                    for (const int skip : {1, 2}) {
                        const Chunked want = chunkedSearch(file, fileLength, needle, start, skip);
                        const std::string label =
                            "\"" + needle + "\" from " + std::to_string(start) + " skip " +
                            std::to_string(skip) + " length " + std::to_string(fileLength);
                        // A value no search can leave behind, so a search that forgets to set the
                        // position cannot pass on a value from the round before.
                        ctx.find.searchPos = -1;
                        EXPECT_EQ(searchViewedFile(ctx, needle, start, skip), want.match) << label;
                        // The model's searchPos has a meaning only without a match, as its match
                        // branch returns the position of the chunk.
                        if (!want.match) {
                            EXPECT_EQ(ctx.find.searchPos, want.searchPos) << label;
                        }
                    }
                }
            }
        }
        // The run goes on after this checkpoint, so the viewer gets back the length that fits its
        // file.
        ctx.viewing.fileLength = size;
    });
    run.runWholeScript();
}

TEST(Find, FindAgainShowsTheSearchingWindowOnlyWhenItSearchesOnPastTheFirstChunk) {
    ProgramRun run;
    loadFromCommandLine(run, plantedFile(20'000, {{100, "ab"}, {200, "ab"}, {15'000, "ab"}}));
    const auto searchingShown = [&run] {
        // Reads the last frame put on the terminal, not the screen the program is composing. The
        // searching window is already closed when a checkpoint runs and can be seen only there.
        return scripted::screenText(run.host.display.frame, 11, 22, 25) ==
               " SEARCHING - PLEASE WAIT ";
    };
    typeSearch(run, "ab");
    // Each F5 follows a wait that put the page without its message on the terminal.
    run.host.keyboard.checkpoint([&] { EXPECT_TRUE(searchingShown()); })
        .press('x')
        .idle(1)
        .pressScan(scan::F5)
        .checkpoint([&] {
            expectLanding(run, {200, 1, "      200"}, "200");
            EXPECT_FALSE(searchingShown());
        })
        .press('x')
        .idle(1)
        .pressScan(scan::F5)
        .checkpoint([&] {
            // From 201 the first chunk, which begins at 200, ends long before 15,000, so the
            // search has to read on and announces itself.
            expectLanding(run, {15'000, 1, "   15,000"}, "15,000");
            EXPECT_TRUE(searchingShown());
        })
        .press('x')
        .idle(1)
        .pressScan(scan::F5)
        // The rest of the file is within the first chunk.
        .checkpoint([&] {
            EXPECT_TRUE(notFoundShown(run));
            EXPECT_FALSE(searchingShown());
        });
    run.runWholeScript();
}

TEST(Find, KeysTypedDuringTheSearchWaitForTheFirstWaitAfterIt) {
    ProgramRun run;
    loadFromCommandLine(run, plantedFile(20'000, {{17'000, "end"}}));
    typeSearch(run, "end");
    run.host.keyboard
        .checkpoint([&] {
            // The searching window was the last frame shown before the search; nothing was read
            // from the keyboard or shown until the message waits.
            const VideoMemory& shown = run.host.display.frame;
            EXPECT_EQ(scripted::screenText(shown, 11, 22, 25), " SEARCHING - PLEASE WAIT ");
            EXPECT_TRUE(foundMessageShown(run));
        })
        .pressScan(scan::PgUp)
        .checkpoint([&] {
            // PgUp only closed the message: the page is still the match's row, not one page
            // further up.
            EXPECT_EQ(pageStart(run), 17'000);
            EXPECT_FALSE(foundMessageShown(run));
        });
    run.runWholeScript();
}

TEST(Find, ReadFailureIsRetriedAndTheSearchGoesOn) {
    ProgramRun run;
    loadFromCommandLine(run, plantedFile(20'000, {{12'000, "end"}}));
    // The fault is armed only once the file is loaded and the viewer waits, so that the search's
    // read meets it and not a read made while loading.
    run.host.keyboard.checkpoint(
        [&] { run.host.files().faults().fail(FileOp::Read, FileError::NotReady); });
    typeSearch(run, "end");
    run.host.keyboard
        .checkpoint([&] {
            EXPECT_EQ(run.text(12, 7, 59),
                      "  DISK NOT READY - PLEASE CORRECT AND PRESS ◄─┘ TO CONTINUE");
            // Records which operation failed, so that Enter repeats the search's read and not some
            // other access to the file.
            EXPECT_EQ(run.ctx().viewing.fileOp, ViewedFileOp::FindRead);
        })
        .press(keycode::Enter)
        .checkpoint([&] {
            // The search lands where it would have without the fault, so the retry lost neither
            // its place nor the string.
            expectLanding(run, {12'000, 1, "   12,000"}, "after the retry");
        });
    run.runWholeScript();
}

}  // namespace
}  // namespace zephyra
