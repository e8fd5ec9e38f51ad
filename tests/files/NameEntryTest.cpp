/*
 * Feeds scripted keys to the name field and the path field and compares the stored text, cursor,
 * messages and the way each field ended. Keys are queued before a part runs; runPart then gives
 * true when the part ended itself and false when the keys ran out while it was still waiting. Text
 * and column live in the run's context, so a test can queue more keys and run nameEntry or
 * pathEntry again to go on in the same field.
 */
#include <gtest/gtest.h>

#include "files/CutToDirectory.h"
#include "files/NameEntry.h"
#include "shell/ColourSettings.h"
#include "support/ProgramRun.h"

namespace zephyra {
namespace {

using testing_support::ProgramRun;

const std::string nameMessage = "INVALID DOS FILE NAME CHARACTER - TRY AGAIN";
const std::string pathMessage = "INVALID DOS PATH CHARACTER - TRY AGAIN";

// Codes that no script here needs as characters, so script() can turn them into scan codes without
// ambiguity.
constexpr char left = '\x02', f1 = '\x03';

// Keys for a field: characters as their codes (Backspace \b, Enter \r, Esc \x1b), with two
// stand-ins for the extended keys Left and F1.
void script(ProgramRun& run, std::string_view keys) {
    // The cast matters above 127: where char is signed, \x80 is negative, and as uint8_t it
    // reaches the keyboard as 128.
    for (const char c : keys) {
        if (c == left)
            run.host.keyboard.pressScan(scan::Left);
        else if (c == f1)
            run.host.keyboard.pressScan(scan::F1);
        else
            run.host.keyboard.press(static_cast<std::uint8_t>(c));
    }
}

// Kept apart from the fixture so that a test can hold several independent programs, such as a
// fresh one for each case of a loop.
struct NameFieldRun {
    // Runs a fresh name field over the keys; true when the field ended by itself.
    bool enter(std::string_view keys, NamePurpose purpose = NamePurpose::Create) {
        applyColourNumbers(run.ctx().colours, 30, 14, 9);
        run.ctx().names.namePurpose = purpose;
        script(run, keys);
        return run.runPart(openNameEntry);
    }
    std::string message() { return run.text(13, 12, 43); }
    const NameState& names() { return run.ctx().names; }

    ProgramRun run;
};

class NameField : public ::testing::Test, public NameFieldRun {};

TEST_F(NameField, WindowAndFieldAsDrawn) {
    enter("", NamePurpose::Extract);
    EXPECT_EQ(run.text(6, 10, 1), "╔");
    EXPECT_EQ(run.text(7, 12, 42), " ENTER NAME OF EXTRACT FILE AND PRESS ◄─┘ ");
    EXPECT_EQ(run.text(8, 19, 27), "OR PRESS 'F1' FOR SELECTION");
    EXPECT_EQ(run.text(9, 25, 16), "┌──────────────┐");
    EXPECT_EQ(run.text(10, 25, 16), "│              │");
    EXPECT_EQ(run.text(12, 21, 23), "(PRESS 'Esc' TO CANCEL)");
    EXPECT_EQ(run.attr(10, 27), 0x1E);
    // The frame spans columns 25 to 40 with a blank inside each side, leaving columns 27 to 38:
    // eight characters, a point and three more.
    EXPECT_EQ(run.ctx().screen.cursor(), (CursorState{10, 27, true}));
}

TEST_F(NameField, AcceptsValidNamesInUpperCase) {
    struct Case {
        const char* keys;
        const char* text;
    };
    for (const Case& c : {Case{"abc\r", "ABC         "},
                          {"read.me\r", "READ.ME     "},
                          {"a_~{}#$.%&\r", "A_~{}#$.%&  "},
                          {"@1`'()-\r", "@1`'()-     "}}) {
        NameFieldRun field;
        SCOPED_TRACE(c.keys);
        EXPECT_TRUE(field.enter(c.keys));
        EXPECT_EQ(field.names().promptResult, PromptResult::Accepted);
        EXPECT_EQ(field.names().nameText, c.text);
    }
}

TEST_F(NameField, RefusesWhatBreaksTheEightPlusThreeRule) {
    struct Case {
        const char* keys;
        const char* text;  // what is stored after the refusal
    };
    // In order: a ninth name character, a fourth after the point, a point without a name, a second
    // point, then five characters the field does not take. The refused key is not stored and the
    // field stays open.
    for (const Case& c : {Case{"toolongna", "TOOLONGN    "},
                          {"ab.cdef", "AB.CDE      "},
                          {".", "            "},
                          {"a.b.", "A.B         "},
                          {"a,", "A           "},
                          {"a[", "A           "},
                          {"a ", "A           "},
                          {"a*", "A           "},
                          {"a\x80", "A           "}}) {
        NameFieldRun field;
        SCOPED_TRACE(c.keys);
        EXPECT_FALSE(field.enter(c.keys));
        EXPECT_EQ(field.names().nameText, c.text);
        EXPECT_EQ(field.message(), nameMessage);
        EXPECT_EQ(field.run.host.speaker.tones.back(), (scripted::Tone{600, 27}));
        EXPECT_TRUE(field.names().nameMessageOpen);
    }
}

TEST_F(NameField, MessageClosesAtTheNextKeyWhichStillCounts) {
    enter("ab*c");
    EXPECT_EQ(names().nameText, "ABC         ");
    EXPECT_EQ(run.ctx().screen.windowDepth(), 1) << "message window gone";
    EXPECT_FALSE(names().nameMessageOpen);
}

TEST_F(NameField, TwelfthPositionIsReplacedAndErasedInPlace) {
    // EXT fills the last of the twelve positions, so q overwrites the T. Column 38 is 27 + 11, and
    // the cursor goes no further.
    enter("toolongn.extq");
    EXPECT_EQ(names().nameText, "TOOLONGN.EXQ");
    EXPECT_EQ(names().nameCol, 38);
    ProgramRun& r = run;
    script(r, "\b");
    r.runPart(nameEntry);
    EXPECT_EQ(names().nameText, "TOOLONGN.EX ");
    EXPECT_EQ(names().nameCol, 38) << "the twelfth is erased without moving";
    // The twelfth position is blank now, so this Backspace steps back to column 37 and erases the
    // X there.
    script(r, "\b");
    r.runPart(nameEntry);
    EXPECT_EQ(names().nameText, "TOOLONGN.E  ");
    EXPECT_EQ(names().nameCol, 37);
}

TEST_F(NameField, ErasingThePointRestoresTheNameRule) {
    // Left erases the point as Backspace would. Had the point still counted, h would be a fourth
    // extension character and be refused. The literal is split because e and f are hex digits and
    // would be read into the \x02 escape.
    EXPECT_FALSE(
        enter("abcd.\x02"
              "efgh"));
    EXPECT_EQ(names().nameText, "ABCDEFGH    ");
    EXPECT_EQ(names().nameDotCol, 0);
    script(run, "i");
    run.runPart(nameEntry);
    EXPECT_EQ(message(), nameMessage) << "a ninth name character is refused again";
    script(run, ".x\r");
    EXPECT_TRUE(run.runPart(nameEntry));
    EXPECT_EQ(names().nameText, "ABCDEFGH.X  ");
}

TEST_F(NameField, EndsAsThePurposeAllows) {
    EXPECT_FALSE(
        enter("a\x03"
              "b"));
    EXPECT_EQ(names().nameText, "AB          ") << "F1 is ignored while creating";
    NameFieldRun extract;
    EXPECT_TRUE(extract.enter("a\x03", NamePurpose::Extract));
    EXPECT_EQ(extract.names().promptResult, PromptResult::SelectionWanted);
    NameFieldRun cancel;
    EXPECT_TRUE(cancel.enter("ab\x1b"));
    EXPECT_EQ(cancel.names().promptResult, PromptResult::Cancelled);
    EXPECT_EQ(cancel.names().nameText, "AB          ");
}

TEST_F(NameField, BlankNameMustBeEntered) {
    EXPECT_FALSE(enter("\r"));
    EXPECT_EQ(run.text(13, 12, 43), "   SOMETHING MUST BE ENTERED - TRY AGAIN   ");
}

TEST_F(NameField, ReentryContinuesWhereTheFieldWasLeft) {
    EXPECT_TRUE(enter("ab\x1b"));
    script(run, "c\r");
    EXPECT_TRUE(run.runPart(nameEntry));
    EXPECT_EQ(names().nameText, "ABC         ");
}

// Runs pathEntry directly on a given starting name. The field begins at row 14, column 10, and
// holds 60 characters, so it ends at column 69.
struct PathFieldRun {
    bool enter(std::string start, std::string_view keys, NamePurpose purpose = NamePurpose::Load) {
        applyColourNumbers(run.ctx().colours, 30, 14, 9);
        run.ctx().names.namePurpose = purpose;
        run.ctx().names.fileName = std::move(start);
        script(run, keys);
        return run.runPart(pathEntry);
    }
    const std::string& fileName() { return run.ctx().names.fileName; }
    int cursorColumn() { return run.ctx().screen.cursor().column; }

    ProgramRun run;
};

class PathField : public ::testing::Test, public PathFieldRun {};

TEST_F(PathField, AcceptsPathsAndCompletesThemForThePurpose) {
    struct Case {
        const char* start;
        const char* keys;
        NamePurpose purpose;
        const char* result;
    };
    // Create and Extract end with a directory, so a missing final backslash is added and a typed
    // one is not doubled; Load keeps the text as it is. In the last case Backspace on the bare
    // root blanks the drive letter and d replaces it.
    for (const Case& c : {Case{"C:\\", "subdir\\\r", NamePurpose::Create, "C:\\SUBDIR\\"},
                          {"C:\\", "subdir\r", NamePurpose::Create, "C:\\SUBDIR\\"},
                          {"C:\\", "dir\\file.txt\r", NamePurpose::Load, "C:\\DIR\\FILE.TXT"},
                          {"C:\\", "a,b`{}~\r", NamePurpose::Load, "C:\\A,B`{}~"},
                          {"C:\\DATA\\X.BIN", "\r", NamePurpose::Load, "C:\\DATA\\X.BIN"},
                          {"C:\\", "\bd\r", NamePurpose::Extract, "D:\\"}}) {
        PathFieldRun field;
        SCOPED_TRACE(c.keys);
        EXPECT_TRUE(field.enter(c.start, c.keys, c.purpose));
        EXPECT_EQ(field.fileName(), c.result);
        EXPECT_TRUE(field.run.ctx().names.lastKey.is(keycode::Enter));
    }
}

TEST_F(PathField, RefusesBadCharactersAndBadComponents) {
    // A second backslash in a row, a second point, a ninth name character and a fourth extension
    // character are refused for their place, the rest as characters. The underscore is refused and
    // the comma taken, the reverse of the name field.
    for (const char* keys : {"a\\\\", "a_", "a[", "a]", "a?", "a:", "ab.c.", "abcdefghi", "a.bcde",
                             "a*", "a/", "a\x7f", "a\x81"}) {
        PathFieldRun field;
        SCOPED_TRACE(keys);
        field.enter("C:\\", keys);
        EXPECT_EQ(field.run.text(17, 21, 38), pathMessage);
        EXPECT_EQ(field.run.host.speaker.tones.back(), (scripted::Tone{600, 27}));
    }
}

TEST_F(PathField, DriveLetterIsErasedAndRetypedOverTheRoot) {
    run.host.keyboard.press(keycode::Backspace)
        .checkpoint([&] {
            EXPECT_EQ(fileName().substr(0, 3), " :\\");
            EXPECT_EQ(run.text(14, 10, 3), " :\\");
            EXPECT_EQ(cursorColumn(), 10);
        })
        .press('1')
        .checkpoint([&] {
            EXPECT_EQ(run.text(17, 21, 38), pathMessage) << "only a letter on the first position";
        })
        .press('d');
    enter("C:\\", "");
    EXPECT_EQ(fileName().substr(0, 3), "D:\\");
    EXPECT_EQ(cursorColumn(), 13);
}

TEST_F(PathField, ErasingABackslashMakesTheComponentBeforeItCurrent) {
    // Erasing the backslash must bring back the counts of the component before it; counting from
    // zero would accept i here and f below.
    enter("C:\\", "abcdefgh\\\bi");
    EXPECT_EQ(run.text(17, 21, 38), pathMessage) << "ABCDEFGH already has eight characters";
    PathFieldRun dotted;
    dotted.enter("C:\\", "ab.cde\\\bf");
    EXPECT_EQ(dotted.run.text(17, 21, 38), pathMessage) << "the extension already has three";
}

TEST_F(PathField, FullFieldReplacesAndErasesTheSixtiethInPlace) {
    std::string full = "C:\\";
    // Builds a valid full field: backslashes go in at indexes 11, 20, 29, 38, 47 and 56, so no
    // component exceeds eight characters, and the 60th character is an A.
    while (full.size() < 60)
        full += full.size() % 9 == 2 ? "\\" : "A";
    enter(full, "z");
    EXPECT_EQ(cursorColumn(), 69);
    EXPECT_EQ(fileName().substr(59), "Z");
    script(run, "\b");
    run.runPart(pathEntry);
    EXPECT_EQ(fileName().substr(59), " ");
    EXPECT_EQ(cursorColumn(), 69);
    script(run, "\b");
    run.runPart(pathEntry);
    EXPECT_EQ(cursorColumn(), 68);
}

TEST_F(PathField, EmptyFieldMeansSomethingForEachPurpose) {
    EXPECT_FALSE(enter(std::string(60, ' '), "\r"));
    EXPECT_EQ(run.text(17, 21, 38), "SOMETHING MUST BE ENTERED  - TRY AGAIN");
    PathFieldRun create;
    EXPECT_TRUE(create.enter(std::string(60, ' '), "\r", NamePurpose::Create));
    EXPECT_EQ(create.fileName(), "") << "the current directory";
}

TEST_F(PathField, EscAndF1LeaveTheTextAsItWas) {
    for (const char* keys : {"ab\x1b", "ab\x03"}) {
        PathFieldRun field;
        EXPECT_TRUE(field.enter("C:\\", keys));
        // Five characters and 55 blanks: Esc and F1 leave the field at full width, while Enter
        // trims it.
        EXPECT_EQ(field.fileName(), "C:\\AB" + std::string(55, ' '));
        EXPECT_EQ(field.run.ctx().names.lastKey.isScan(scan::F1), keys[2] == f1);
    }
}

TEST(CutToDirectory, KeepsTheDriveAndDirectory) {
    // The cut falls after the last backslash: C:\DATA\REPORT.TXT keeps its first eight characters.
    // Without a backslash the name becomes blanks, not an empty string.
    for (const auto& [name, cut] :
         {std::pair{"C:\\DATA\\REPORT.TXT", "C:\\DATA\\"},
          {"C:\\REPORT.TXT", "C:\\"},
          {"C:\\DATA\\", "C:\\DATA\\"},
          {"REPORT.TXT", "                                                            "}}) {
        NameState names;
        names.fileName = name;
        cutToDirectory(names);
        EXPECT_EQ(names.fileName, cut) << name;
    }
}

}  // namespace
}  // namespace zephyra
