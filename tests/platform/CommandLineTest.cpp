/*
 * Tests how the command line is parsed and then turned into mounted drives and a file name for the
 * program. Most tests pass a list of arguments through parse and look at the action, the options
 * and the error of the result. The later ones hand such a result to prepareDrives, which fills a
 * DriveMap and the translated file name and returns an error text, empty on success. The exact
 * wording of errors is mostly left open, but their prefix, their single line and the quoted
 * argument are fixed.
 */
#include "platform/host/CommandLine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>
#include <vector>

#include "platform/disk/Drives.h"
#include "platform/scripted/ScriptedPlatform.h"

namespace zephyra {
namespace {

CommandLine parse(std::vector<std::string_view> arguments) {
    return parseCommandLine(arguments);
}

TEST(CommandLine, TakesTheOptionsAndOneFile) {
    // Both ways of giving a value are mixed here. In --drive=B=/tmp/b the first equals sign ends
    // the option's name and the second belongs to the value, and the drives keep the order in
    // which they were given.
    const CommandLine line =
        parse({"--drive", "A=/tmp/a", "--mono", "--drive=B=/tmp/b", "--quiet", "data.bin"});
    EXPECT_EQ(line.action, CommandLine::Action::Run);
    EXPECT_EQ(line.drives, (std::vector<std::string>{"A=/tmp/a", "B=/tmp/b"}));
    EXPECT_TRUE(line.mono);
    EXPECT_TRUE(line.quiet);
    EXPECT_EQ(line.file, "data.bin");

    const CommandLine bare = parse({});
    EXPECT_EQ(bare.action, CommandLine::Action::Run);
    EXPECT_FALSE(bare.mono || bare.quiet || bare.file);
    EXPECT_TRUE(bare.drives.empty());
}

// The read-only run, by its long name or -R, anywhere among the options.
TEST(CommandLine, ReadOnlyRunIsAskedForByEitherName) {
    EXPECT_FALSE(parse({"x.bin"}).readOnly);
    for (const std::vector<std::string_view>& arguments :
         {std::vector<std::string_view>{"--read-only", "x.bin"},
          {"-R", "x.bin"},
          {"--mono", "-R", "--quiet", "x.bin"}}) {
        const CommandLine line = parse(arguments);
        EXPECT_EQ(line.action, CommandLine::Action::Run) << arguments[0];
        EXPECT_TRUE(line.readOnly) << arguments[0];
        EXPECT_EQ(line.file, "x.bin");
    }
    // After -- the same text is a file name and must not switch the mode on as well.
    EXPECT_EQ(parse({"--", "-R"}).file, "-R");
    EXPECT_FALSE(parse({"--", "-R"}).readOnly);
    // A switch takes no value, its case matters, and letters cannot be joined behind one dash.
    for (const char* bad : {"--read-only=yes", "-R=1", "-r", "-Rq", "--readonly"})
        EXPECT_EQ(parse({bad}).action, CommandLine::Action::Refuse) << bad;
    EXPECT_NE(helpText().find("-R, --read-only"), std::string::npos);
}

TEST(CommandLine, PrinterIsAFileOrACommand) {
    EXPECT_EQ(parse({"--printer", "out.prn"}).printer, "out.prn");
    // The value is everything after the first equals sign, with the bar and the blanks kept.
    EXPECT_EQ(parse({"--printer=|lp -d office", "x.bin"}).printer, "|lp -d office");
    EXPECT_EQ(parse({"--printer", "a", "--printer", "b"}).printer, "b") << "the last one counts";
    EXPECT_FALSE(parse({"x.bin"}).printer);
}

TEST(CommandLine, FileMayFollowTheEndOfOptions) {
    // The end of options holds for whatever follows, so an option's name and even a second -- can
    // be files. A lone - is a file without it.
    EXPECT_EQ(parse({"--", "--mono"}).file, "--mono");
    EXPECT_FALSE(parse({"--", "--mono"}).mono);
    EXPECT_EQ(parse({"--", "--"}).file, "--");
    EXPECT_EQ(parse({"--", "-"}).file, "-");
    EXPECT_EQ(parse({"-"}).file, "-");
    EXPECT_EQ(parse({"C:\\DATA\\X.BIN"}).file, "C:\\DATA\\X.BIN");
}

// By the long or the short name; the first of them counts, and nothing after it is looked at.
TEST(CommandLine, HelpAndVersionEndAtOnce) {
    // The pairs --version --help and -h -V fix that the first one wins in both directions. The
    // last case shows that -h behind -- asks for nothing.
    const std::pair<std::vector<std::string_view>, CommandLine::Action> cases[] = {
        {{"--help"}, CommandLine::Action::Help},
        {{"-h"}, CommandLine::Action::Help},
        {{"-R", "-h", "x.bin"}, CommandLine::Action::Help},
        {{"--mono", "--version", "x"}, CommandLine::Action::Version},
        {{"-V"}, CommandLine::Action::Version},
        {{"--version", "--help"}, CommandLine::Action::Version},
        {{"-h", "-V"}, CommandLine::Action::Help},
        {{"--", "-h"}, CommandLine::Action::Run},
    };
    for (const auto& [arguments, action] : cases)
        EXPECT_EQ(parse(arguments).action, action) << arguments[0] << " " << arguments.back();
    EXPECT_EQ(parse({"--", "-V"}).file, "-V");
    for (const char* bad : {"-v", "-H", "-hV", "-h=1", "-V=", "--Version"})
        EXPECT_EQ(parse({bad}).action, CommandLine::Action::Refuse) << bad;

    // ZEPHYRA_VERSION is joined to its neighbours by the preprocessor's string pasting, so it must
    // be defined as a quoted string. The newline after it fixes that the first line holds nothing
    // more.
    const std::string version = versionText();
    EXPECT_TRUE(version.starts_with("zephyra " ZEPHYRA_VERSION "\n")) << version;
    for (const char* text : {"Copyright (c) 2027 the ZEPHYRA developers", "MIT licence"})
        EXPECT_NE(version.find(text), std::string::npos) << text;
    const std::string help = helpText();
    for (const char* text : {"--drive X=DIR", "--printer DEST", "--mono", "--quiet", "-h, --help",
                             "-V, --version", "[--] [FILE]", "Alt+1 to Alt+9"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
}

TEST(CommandLine, RefusesBadCommandLinesWithOneLine) {
    // Covers a missing value, an empty one, a bar with no command, unknown options, values given
    // to switches, and a second file, also when -- stands between the two.
    const std::vector<std::vector<std::string_view>> bad = {
        {"--printer"},      {"--printer="},
        {"--printer", "|"}, {"-m"},
        {"--monochrome"},   {"--mono=yes"},
        {"--help=1"},       {"--drive"},
        {"a.bin", "b.bin"}, {"--quiet", "x", "--", "y"},
    };
    for (const auto& arguments : bad) {
        const CommandLine line = parse(arguments);
        EXPECT_EQ(line.action, CommandLine::Action::Refuse) << arguments.front();
        EXPECT_TRUE(line.error.starts_with("zephyra: ")) << line.error;
        EXPECT_EQ(line.error.find('\n'), std::string::npos) << line.error;
    }
    EXPECT_NE(parse({"--bogus"}).error.find("'--bogus'"), std::string::npos);
}

TEST(CommandLine, ErrorLinesQuoteAtMostEightyCharactersOfAnArgument) {
    // Far longer than any line should be, so an argument quoted whole would break the size limit
    // below.
    const std::string huge = "--" + std::string(100'000, 'x');
    const std::string hugeDrive = "Q=/" + std::string(100'000, 'd');
    // A two-byte character across the cut is left out whole.
    const std::string accented = "--" + std::string(77, 'x') + "\xc3\xa9tail";
    DriveMap drives;
    std::string tail;
    // The third error comes from prepareDrives and the others from the parser, so both are held to
    // the same limit.
    const std::string errors[] = {
        parse({huge}).error,
        parse({huge + "=1"}).error,
        prepareDrives(parse({"--drive", hugeDrive}), drives, tail),
        parse({accented}).error,
    };
    for (const std::string& error : errors) {
        EXPECT_LT(error.size(), 160u) << error.substr(0, 200);
        EXPECT_NE(error.find("..."), std::string::npos) << error.substr(0, 200);
    }
    // The dashes count towards the eighty: 2 and 78 make 80. In the accented argument 2 and 77
    // make 79, and the next character would fill bytes 80 and 81, so the cut falls before it.
    EXPECT_NE(errors[0].find("'--" + std::string(78, 'x') + "...'"), std::string::npos);
    EXPECT_NE(errors[3].find("'--" + std::string(77, 'x') + "...'"), std::string::npos);
    // Exactly eighty characters still fit and get no dots.
    EXPECT_EQ(argumentExcerpt(std::string(80, 'y')), std::string(80, 'y'));
    // Control characters would end the line or drive the terminal.
    EXPECT_NE(parse({"--x\n\x1b[2J\x7f"}).error.find("'--x??[2J?'"), std::string::npos);
    // The carriage return given as the drive's letter is shown as a question mark here too.
    EXPECT_TRUE(prepareDrives(parse({"--drive", "\r=/"}), drives, tail)
                    .starts_with("zephyra: --drive ?=/: "));
}

TEST(CommandLine, PrepareDrivesMountsAndTranslatesTheFile) {
    scripted::TempDir dir;
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the drives are prepared.
    std::ofstream(dir.path() / "data.bin") << "x";
    const std::string driveD = "D=" + dir.path().string();
    const std::string file = (dir.path() / "data.bin").string();

    DriveMap drives;
    std::string tail = "unchanged";
    EXPECT_EQ(prepareDrives(parse({"--drive", driveD, file}), drives, tail), "");
    // The host path lies under the directory given for D, so it becomes a path on that drive, in
    // capitals.
    EXPECT_EQ(tail, "D:\\DATA.BIN");
    // The command line names only D, so this root comes from the current directory.
    EXPECT_EQ(drives.roots[2], std::filesystem::current_path());
    EXPECT_EQ(drives.currentDirectory, std::filesystem::current_path());

    DriveMap none;
    // tail still holds the name from the first call, so an empty result shows that it is cleared
    // when no file is given.
    EXPECT_EQ(prepareDrives(parse({}), none, tail), "");
    EXPECT_EQ(tail, "");

    // A fresh map, so the refusal can only come from the two options of this command line. They
    // name one drive in different case, and the error quotes the second.
    DriveMap refused;
    const std::string error =
        prepareDrives(parse({"--drive", driveD, "--drive", "d=/"}), refused, tail);
    EXPECT_TRUE(error.starts_with("zephyra: --drive d=/")) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace zephyra
