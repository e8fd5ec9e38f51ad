/*
 * Checks how host file names become DOS names of at most eight and three characters, and how a
 * file system then finds files by them. The first tests need no disk: host names are added to a
 * dosNames::Listing, nameEntries names them all together, and the result is compared with expected
 * pairs or with recorded digests. The later tests use the fixture's real directories to show that
 * aliases open their files, that neither dot-dot nor links lead out of a drive, and that aliases
 * stay with their files when new ones arrive.
 */
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "HostFilesFixture.h"
#include "platform/disk/DosNames.h"

namespace zephyra {
namespace {

// Host name and DOS name of each entry, in DOS-name order.
std::vector<std::pair<std::string, std::string>> named(const std::vector<std::string>& hostNames) {
    dosNames::Listing listing;
    for (const std::string& name : hostNames)
        listing.hosts.add(name);
    // A name's number depends on the other names in the directory, so all of them have to be added
    // before this call, and the entries are read only after it.
    listing.nameEntries();
    std::vector<std::pair<std::string, std::string>> out;
    // An entry does not carry its host name; hostIndex tells where in hosts to find it.
    for (const dosNames::NamedEntry& e : listing.entries)
        out.emplace_back(listing.hosts[listing.hostIndex(e)], e.dos.text());
    return out;
}

// Keyed by host name, so that a test can state its pairs in any order. The host names must differ,
// as a map keeps one entry for each key.
std::map<std::string, std::string> dosNamesOf(const std::vector<std::string>& hostNames) {
    const auto entries = named(hostNames);
    return {entries.begin(), entries.end()};
}

// A random directory's host names: valid names in mixed case (some differing only in case), long
// names sharing a few stems (groups large enough for two-digit numbers, whose shortened stems can
// meet), valid names that look like aliases, names with leading points, and names of odd
// characters. Only the generator's own arithmetic is used, so the names are the same everywhere.
std::vector<std::string> randomHostNames(std::uint32_t seed) {
    std::mt19937 random(seed);
    // The language standard fixes the numbers that mt19937 gives, but not what its distributions
    // make of them, so the remainder is taken directly. The argument must not be zero.
    const auto pick = [&random](std::uint32_t n) { return static_cast<std::size_t>(random() % n); };
    // A number is drawn for capital letters only, so how many are drawn depends on the name.
    // Adding, dropping or moving any draw changes every name after it, and with them the recorded
    // digests.
    const auto mixedCase = [&](std::string name) {
        for (char& c : name)
            if (c >= 'A' && c <= 'Z' && pick(2) == 0) c = static_cast<char>(c - 'A' + 'a');
        return name;
    };
    const std::string stems[] = {"longfa", "longfb", "longfile", "long",  "report",
                                 "data",   "a",      "ab",       "longfi"};
    const std::string extensions[] = {"txt", "data", "c", "", "tar.gz", "html"};
    // About one directory in four makes up to 2499 tries, the others up to 59, and none at all is
    // possible. Fewer names may come out, because repeated ones are dropped below.
    const std::size_t count = pick(4) == 0 ? pick(2500) : pick(60);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& stem = stems[pick(9)];
        std::string name;
        switch (pick(6)) {
            case 0:
                name = mixedCase("F" + std::to_string(pick(300)) + ".BIN");
                break;
            case 1: {
                // Each pick in a statement of its own: the operands of + are evaluated in no
                // order the language fixes, so that the names would depend on the compiler.
                const std::string& extension = extensions[pick(6)];
                // The blank keeps such a name from being a valid one, so it always needs an alias.
                // With the empty extension it ends in a point, as in "long 57.".
                name = stem;
                name += " " + std::to_string(pick(2000)) + "." + extension;
                break;
            }
            case 2: {
                const bool txt = pick(2) == 0;
                // Some of these only need capitals, such as "data7.txt", while "longfile12.txt"
                // has ten characters before the point and needs an alias.
                name = stem + std::to_string(pick(40)) + (txt ? ".txt" : "");
                break;
            }
            case 3: {
                std::string upper;
                // The shift to capitals holds because the stems consist of small letters only.
                for (const char c : stem.substr(0, 6))
                    upper += static_cast<char>(c - 'a' + 'A');
                const std::size_t number = 1 + pick(30);
                // Takes one letter up to the whole stem, then "~" and a number from 1 to 30.
                // "LONGFA~12" has nine characters, so the cut to eight below makes it "LONGFA~1",
                // a name that a real alias may want as well.
                name = upper.substr(0, 1 + pick(static_cast<std::uint32_t>(upper.size()))) + "~" +
                       std::to_string(number);
                name = mixedCase(name.substr(0, 8) + (pick(2) == 0 ? ".TXT" : ""));
                break;
            }
            case 4:
                name = "." + stem + std::to_string(pick(20));
                break;
            default:
                // The length, 1 to 14, is drawn once before the loop, and each character is one of
                // the twelve in the string. Names made of points alone can come out of this.
                for (std::size_t length = 1 + pick(14); name.size() < length;)
                    name += "abcAB.~ -_x1"[pick(12)];
        }
        // "." and ".." are a directory's own entries and cannot be names of files, and no
        // directory holds the same name twice.
        if (name != "." && name != ".." &&
            std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    // Shuffles by hand from the back, since std::shuffle may draw its numbers differently in each
    // library. With no names or just one the loop does not run.
    for (std::size_t i = names.size(); i > 1; --i)
        std::swap(names[i - 1], names[pick(static_cast<std::uint32_t>(i))]);
    return names;
}

// Each DOS name with its host name in DOS-name order, then the DOS name of every third host name,
// folded into one number.
template <class Listing>
std::uint64_t namesDigest(Listing& listing, const std::vector<std::string>& names) {
    std::string text;
    for (const auto& e : listing.entries)
        text += e.dos.text() + " " + std::string(listing.hosts[listing.hostIndex(e)]) + "\n";
    // Asks the other way round, from host name to DOS name, so the digest also covers the lookup.
    // A name without an answer shows up as "-".
    for (std::size_t i = 0; i < names.size(); i += 3)
        text += names[i] + "=" + listing.dosName(names[i]).value_or("-") + "\n";
    std::uint64_t hash = 0xcbf29ce484222325u;
    // Each byte is mixed in before the multiplication, which makes the order of the characters
    // count, and the product wraps at 64 bits. The cast keeps a byte above 0x7f from being widened
    // with its sign where char is signed.
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    return hash;
}

// The names these random directories get, recorded: however the names are worked out, each
// directory keeps every one of them, and their order. Seeds 1 to 60; several hold groups whose
// shortened stems meet.
TEST(DosNames, RandomDirectoriesKeepTheirRecordedNames) {
    const std::uint64_t recorded[] = {
        0x6befe527cde0becdu, 0x9c53dcc5cdd13c78u, 0x93943c3315ef0344u, 0x5217b5036968f804u,
        0x31ec5524ead08ab6u, 0x3cdfcd1047106aa4u, 0xd2c252375620c5f3u, 0xf09532f82c85f787u,
        0xa7d7091a1a6d450bu, 0x29c47ce10f547c20u, 0x398aece01e0d5f7fu, 0xdb6f16d2d2529b94u,
        0xd197ba4b53e068cau, 0x2393a578050c4af3u, 0xf7a345c44c08abd3u, 0x193608ad9c8f36a5u,
        0x619902d4356a0f00u, 0x049f5e1d9925fe9du, 0xfa74394ef3b79caeu, 0xf293003b9dccefb6u,
        0xc39e53cc4783c5f9u, 0xabead690c4940672u, 0x846283f5395e5645u, 0xa5f3ba660185c092u,
        0x7298b9f0e520e6ffu, 0x074fba99e6fd13d5u, 0x411a20bc3f8cc9d1u, 0xaf0c3627e8302879u,
        0xc506ddc34b489325u, 0xe70cb79a7cd90fb4u, 0xddfd201c48658cc5u, 0x63c97a22dcd9e333u,
        0x3b283a15e89c9017u, 0x76bf245afa08e8a6u, 0xe430505038748ad5u, 0x0dd000a39f91f0cbu,
        0x33a77c9acfb06c7du, 0xec8e7bc3b0225653u, 0xdccc786d933ce7d4u, 0x9196843de51c403du,
        0x733bcad4f0f17b0bu, 0xd52a946155a02d22u, 0x6a5e02190ee24d15u, 0xd442b16c341be679u,
        0x79e0edb79b651c3eu, 0xc4c49b7d21fcc7b0u, 0xab7dc553a03b3020u, 0xb09a871fc3622050u,
        0xee0c30b1fbfef676u, 0xc92b1fd1b125dac9u, 0x691c1f3ae3c2dac0u, 0xdcd0a1e892ea0551u,
        0x147f8d9d14835353u, 0x81a9f716bb0ed0e1u, 0xde0d2f50a5dd51e3u, 0xed974a5cb8dd2543u,
        0xbb5b9467a79ac5e4u, 0x2fc9808a5cc375bcu, 0xc9d3bbb37e9809e6u, 0xf1033985b0a41615u,
    };
    // Seed 1 belongs to the first value, hence the index seed - 1. A digest cannot tell which name
    // differs: after a mismatch, list the pairs for that seed with named. A change to
    // randomHostNames or to the digest's text makes these values useless as well.
    for (std::uint32_t seed = 1; seed <= std::size(recorded); ++seed) {
        const std::vector<std::string> names = randomHostNames(seed);
        dosNames::Listing listing;
        for (const std::string& name : names)
            listing.hosts.add(name);
        listing.nameEntries();
        EXPECT_EQ(namesDigest(listing, names), recorded[seed - 1]) << "seed " << seed;
    }
}

TEST(DosNames, ValidNames) {
    // A valid name has one to eight characters and at most one point, followed by one to three
    // more. Nine before the point or four after it are too many, small letters do not count as
    // valid, and the bytes of an accented letter lie outside ASCII.
    const std::pair<const char*, bool> cases[] = {
        {"A", true},
        {"ABCDEFGH.TXT", true},
        {"~1.{}", true},
        {"!#$%&'()", true},
        {"-@_`.{}~", true},
        {"ABCDEFGHI", false},
        {"A.TXTX", false},
        {".A", false},
        {"A.B.C", false},
        {"A.", false},
        {"A B", false},
        {"A+B", false},
        {"abc", false},
        {"", false},
        {"CAF\xc3\xa9", false},
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(dosNames::isValid(name), valid) << name;
}

TEST(DosNames, WildcardsMatchNameAndExtensionApart) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"*.*", "A", true},          {"*.*", "ABCDEFGH.TXT", true},
        {"*.*", ".", true},          {"*.*", "..", true},
        {"*.TXT", "A.TXT", true},    {"*.TXT", "A.BIN", false},
        {"*.TXT", "..", false},      {"A?C", "ABC", true},
        {"A?C", "AC", false},        {"AB??", "AB", true},
        {"*", "A.TXT", false},       {"A*.B*", "ABC.BIN", true},
        {"A*.B*", "BAC.BIN", false}, {"README.TXT", "README.TXT", true},
    };
    for (const auto& [pattern, name, match] : cases) {
        EXPECT_EQ(dosNames::matches(pattern, name), match) << pattern << " " << name;
    }
}

TEST(DosNames, EveryHostNameGetsOneDosName) {
    // Characters that a DOS name cannot hold are dropped, and the last point starts the extension:
    // "archive.tar.gz" becomes "archivetar" and "gz", then ARCHIV~1.GZ. Any such loss brings a
    // number, even where the rest would fit, as in AB~1 for "a+b". From "..." nothing is left but
    // the number.
    const std::map<std::string, std::string> expected = {
        {"readme.txt", "README.TXT"},
        {"Data.BIN", "DATA.BIN"},
        {"LongFileName.txt", "LONGFI~1.TXT"},
        {"longfilename2.txt", "LONGFI~2.TXT"},
        {"my file.txt", "MYFILE~1.TXT"},
        {"caf\xc3\xa9.txt", "CAF~1.TXT"},
        {".bashrc", "BASHRC~1"},
        {"..x.c", "X~1.C"},
        {"a+b", "AB~1"},
        {"archive.tar.gz", "ARCHIV~1.GZ"},
        {"notes.", "NOTES~1"},
        {"...", "~1"},
    };
    std::vector<std::string> hosts;
    hosts.reserve(expected.size());
    for (const auto& [host, dos] : expected)
        hosts.push_back(host);
    EXPECT_EQ(dosNamesOf(hosts), expected);
}

TEST(DosNames, NamesDifferingOnlyInCaseShareOutInHostNameOrder) {
    // README.TXT is valid as it stands and keeps its name. The others are numbered by their bytes,
    // where capitals come first, so ReadMe.txt precedes readme.txt although it was not added
    // first.
    EXPECT_EQ(dosNamesOf({"readme.txt", "ReadMe.txt", "README.TXT"}),
              (std::map<std::string, std::string>{{"README.TXT", "README.TXT"},
                                                  {"ReadMe.txt", "README~1.TXT"},
                                                  {"readme.txt", "README~2.TXT"}}));
}

TEST(DosNames, AliasesNeverTakeAValidName) {
    // "longfi~1.txt" is valid once in capitals and takes number 1, and 3 is taken too. The long
    // name gets the first free number, which is 2.
    EXPECT_EQ(dosNamesOf({"longfilename.txt", "longfi~1.txt", "LONGFI~3.TXT"}),
              (std::map<std::string, std::string>{{"longfi~1.txt", "LONGFI~1.TXT"},
                                                  {"LONGFI~3.TXT", "LONGFI~3.TXT"},
                                                  {"longfilename.txt", "LONGFI~2.TXT"}}));
}

TEST(DosNames, NumbersPastNineShortenTheStem) {
    std::vector<std::string> hosts;
    // Gives longname101.txt to longname111.txt. Six letters with "~9" fill the eight places; "~10"
    // needs one place more, so the stem goes down to LONGN.
    for (int i = 1; i <= 11; ++i)
        hosts.push_back("longname" + std::to_string(100 + i) + ".txt");
    const auto names = dosNamesOf(hosts);
    EXPECT_EQ(names.at("longname101.txt"), "LONGNA~1.TXT");
    EXPECT_EQ(names.at("longname109.txt"), "LONGNA~9.TXT");
    EXPECT_EQ(names.at("longname110.txt"), "LONGN~10.TXT");
    EXPECT_EQ(names.at("longname111.txt"), "LONGN~11.TXT");
}

TEST(DosNames, SameDirectoryGivesTheSameNamesInDosOrder) {
    std::vector<std::string> hosts = {"zeta", "Beta file", "alpha.long", ".dot", "a~1", "beta"};
    const auto first = named(hosts);
    // The order this gives may differ between libraries, which does no harm: any order has to lead
    // to the same names.
    std::shuffle(hosts.begin(), hosts.end(), std::mt19937(7));
    EXPECT_EQ(named(hosts), first);
    // Strictly ascending names also prove that no two entries share one.
    for (std::size_t i = 1; i < first.size(); ++i)
        EXPECT_LT(first[i - 1].second, first[i].second);
}

using HostNaming = HostFilesTest;

TEST_F(HostNaming, LongHostNamesOpenByTheirAliasesInAnyCase) {
    // The blank is dropped, so the directory gets the alias SUBDIR~1; aliases have to work for
    // every part of a path, not just for the last.
    make("Sub Dir/Long Name File.bin", "long");
    make("Sub Dir/lower.bin", "lower");
    for (const char* name : {"C:\\SUBDIR~1\\LONGNA~1.BIN", "c:\\subdir~1\\longna~1.bin",
                             "C:\\SUBDIR~1\\LOWER.BIN", "C:\\SubDir~1\\Lower.Bin"}) {
        const FileResult<FileHandle> opened = files->open(name, OpenMode::Read);
        ASSERT_TRUE(opened.ok()) << name;
        std::uint8_t buffer[8] = {};
        EXPECT_GT(files->read(opened.value, buffer).value, 0u);
        files->close(opened.value);
    }
    // A subdirectory lists "." and ".." as its first entries; the root of a drive does not.
    EXPECT_EQ(list("C:\\SUBDIR~1\\*.*").names(),
              (std::vector<std::string>{".", "..", "LONGNA~1.BIN", "LOWER.BIN"}));
}

TEST_F(HostNaming, DotDotNeverLeavesTheDrive) {
    make("TOP.BIN", "top");
    make("SUB/IN.BIN");
    std::ofstream(temp.path() / "SECRET.BIN") << "outside";
    // Dot-dot at the root stays at the root, so this looks for SECRET.BIN in the drive itself,
    // where there is none. The file that does exist one level up must not be reached.
    EXPECT_EQ(files->open("C:\\..\\SECRET.BIN", OpenMode::Read).error, FileError::NotFound);
    EXPECT_EQ(files->open("C:\\SUB\\..\\..\\..\\SECRET.BIN", OpenMode::Read).error,
              FileError::NotFound);
    // After the dot-dot the path is still at the root, which holds no directory C. Thus the path
    // is missing, not the file.
    EXPECT_EQ(files->open("C:\\..\\C\\TOP.BIN", OpenMode::Read).error, FileError::PathNotFound);
    for (const char* name :
         {"C:\\..\\TOP.BIN", "C:\\SUB\\..\\..\\TOP.BIN", "C:\\.\\SUB\\..\\TOP.BIN"}) {
        const FileResult<FileHandle> opened = files->open(name, OpenMode::Read);
        EXPECT_TRUE(opened.ok()) << name;
        files->close(opened.value);
    }
    EXPECT_EQ(list("C:\\SUB\\..\\..\\*.*").names(), (std::vector<std::string>{"SUB", "TOP.BIN"}));
    // The same holds when a file is made: NEW.BIN lands in the root and not in the directory above
    // it.
    EXPECT_TRUE(files->open("C:\\..\\NEW.BIN", OpenMode::Output).ok());
    EXPECT_TRUE(std::filesystem::exists(root / "NEW.BIN"));
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "NEW.BIN"));
}

// Symbolic links, relative or absolute, are followed only while they stay inside the drive: one
// that leads out is a dangling link, never opened, entered or written through.
TEST_F(HostNaming, LinksNeverLeadOutOfTheDrive) {
    namespace fs = std::filesystem;
    fs::create_directory(temp.path() / "outside");
    std::ofstream(temp.path() / "outside" / "SECRET.BIN") << "outside";
    make("SUB/IN.BIN", "inside");
    fs::create_symlink(temp.path() / "outside", root / "ABSDIR");
    // A relative link starts from the directory it lies in, so one step up leaves the drive here,
    // while the link inside SUB needs two.
    fs::create_symlink("../outside", root / "RELDIR");
    fs::create_symlink("../../outside/SECRET.BIN", root / "SUB" / "RELFILE.BIN");
    fs::create_symlink(temp.path() / "outside" / "SECRET.BIN", root / "ABSFILE.BIN");
    // The target does not exist, so a host open that followed the link would create it outside the
    // drive.
    fs::create_symlink(temp.path() / "outside" / "NEW.BIN", root / "NEWFILE.BIN");
    // Dot-dot inside a link is no reason to refuse it: the way goes down to SUB, up to the root
    // and down again, without leaving the drive.
    fs::create_symlink("SUB/../SUB", root / "INDIR");
    // An absolute link holds a host path, which is accepted because it leads back below root.
    fs::create_symlink(root / "SUB" / "IN.BIN", root / "INFILE.BIN");

    for (const char* name : {"C:\\ABSDIR\\SECRET.BIN", "C:\\RELDIR\\SECRET.BIN",
                             "C:\\SUB\\RELFILE.BIN", "C:\\ABSFILE.BIN"}) {
        // Every kind of access has to fail. Only the failure is asked for and not its kind, since
        // these links break in different places: in a directory on the way or in the last part.
        EXPECT_FALSE(files->open(name, OpenMode::Read).ok()) << name;
        EXPECT_FALSE(files->open(name, OpenMode::ReadWrite).ok()) << name;
        EXPECT_FALSE(files->open(name, OpenMode::Output).ok()) << name;
        EXPECT_NE(files->setFileAttributes(name, attr::ReadOnly), DosError::None) << name;
        EXPECT_NE(files->deleteFile(name), FileError::None) << name;
    }
    EXPECT_FALSE(files->open("C:\\NEWFILE.BIN", OpenMode::Output).ok());
    EXPECT_FALSE(fs::exists(temp.path() / "outside" / "NEW.BIN"));
    EXPECT_EQ(list("C:\\ABSDIR\\*.*").status, FindStatus::PathNotFound);
    EXPECT_EQ(list("C:\\RELDIR\\*.*").status, FindStatus::PathNotFound);
    const Listing top = list("C:\\*.*");
    for (const DirEntry& entry : top.entries) {
        // At the top level the names that begin with ABS, REL or NEW are exactly the links that
        // lead out. They are listed with System as their only attribute, which no other entry
        // there may have.
        const bool escapes = entry.name.starts_with("ABS") || entry.name.starts_with("REL") ||
                             entry.name.starts_with("NEW");
        EXPECT_EQ(entry.attributes == attr::System, escapes) << entry.name;
    }
    {
        // Read through the host, the outside file still has its text: none of the Output opens or
        // deletions above got through to it.
        std::ifstream secret(temp.path() / "outside" / "SECRET.BIN");
        std::string text;
        secret >> text;
        EXPECT_EQ(text, "outside");
    }
    for (const char* name : {"C:\\INDIR\\IN.BIN", "C:\\INFILE.BIN"}) {
        const FileResult<FileHandle> opened = files->open(name, OpenMode::Read);
        EXPECT_TRUE(opened.ok()) << name;
        files->close(opened.value);
    }
}

TEST_F(HostNaming, NewFilesTakeTheDosNameAndExistingOnesKeepTheirs) {
    make("data.bin", "old");
    // The DOS name reaches data.bin, and that host file is emptied under its own name. Making
    // DATA.BIN beside it would leave two files that want one DOS name.
    const FileResult<FileHandle> existing = files->open("C:\\DATA.BIN", OpenMode::Output);
    ASSERT_TRUE(existing.ok());
    EXPECT_EQ(contents("data.bin"), "");
    EXPECT_FALSE(std::filesystem::exists(root / "DATA.BIN"));

    // A file that is new gets its host name in capitals, however the caller spelled it.
    ASSERT_TRUE(files->open("C:\\new.bin", OpenMode::ReadWrite).ok());
    EXPECT_TRUE(std::filesystem::exists(root / "NEW.BIN"));
    EXPECT_FALSE(std::filesystem::exists(root / "new.bin"));

    // A blank, eleven characters before the point, a wildcard and a plus sign: none of these can
    // be the name of a new file, and the refusal is AccessError, not NotFound.
    for (const char* bad : {"C:\\A B.BIN", "C:\\TOOLONGNAME.BIN", "C:\\*.BIN", "C:\\A+B"}) {
        EXPECT_EQ(files->open(bad, OpenMode::Output).error, FileError::AccessError) << bad;
    }
}

TEST_F(HostNaming, NamesWithoutADriveAreLookedUpInTheCurrentDirectory) {
    // The current directory is not the root of drive C, so the same name is found without a drive
    // and missing with one.
    std::ofstream(current / "dirmainc.clr") << "MONO\n";
    const FileResult<FileHandle> opened = files->open("DIRMAINC.CLR", OpenMode::Read);
    ASSERT_TRUE(opened.ok());
    std::uint8_t buffer[4] = {};
    EXPECT_EQ(files->read(opened.value, buffer).value, 4u);
    EXPECT_EQ(std::string(buffer, buffer + 4), "MONO");
    EXPECT_EQ(files->open("C:\\DIRMAINC.CLR", OpenMode::Read).error, FileError::NotFound);
}

// Names sharing a short name are numbered in the order their files were made: a file made later
// never takes over the alias of one that was there, whatever its host name. The cases cover one
// group, a group long enough to shorten its stem, and two groups whose shortened stems meet; the
// files are made in the reverse of their names' order.
TEST_F(HostNaming, AliasesKeepTheirFilesWhenNewFilesArrive) {
    // Counts down from 50, so the files are made in the reverse of their names' order. With the
    // counts used here the numbers keep two digits, and sorting them as text agrees with their
    // value.
    const auto numbered = [](const char* stem, int count) {
        std::vector<std::string> names;
        names.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            names.push_back(stem + std::to_string(50 - i) + ".txt");
        return names;
    };
    // From the tenth alias on, both stems shorten to LONGF, so LONGF~10 is wanted by either group.
    std::vector<std::string> meeting = numbered("longfa ", 11);
    for (const std::string& name : numbered("longfb ", 11))
        meeting.push_back(name);
    struct Case {
        std::vector<std::string> made;
        const char* firstAlias;  // the alias of the file made first
        const char* newcomer;
    };
    // Each newcomer sorts before all the files already there, as "longname 0.txt" does before
    // "longname 39.txt". Numbering by host name would therefore hand it the first alias and move
    // the others along.
    const Case cases[] = {
        {{"longfilename.txt", "longfile2.txt"}, "LONGFI~1.TXT", "longfile0.txt"},
        {numbered("longname ", 12), "LONGNA~1.TXT", "longname 0.txt"},
        {meeting, "LONGFA~1.TXT", "longfa 0.txt"},
    };
    // A file's contents are its host name.
    const auto contentsOf = [&](const std::string& dosName) {
        // The text for a failed open equals no file's name, so an alias that got lost shows up as
        // a plain mismatch. The buffer's 64 bytes are more than any name used here.
        const FileResult<FileHandle> opened = files->open("C:\\" + dosName, OpenMode::Read);
        if (!opened.ok()) return std::string("(no file)");
        std::uint8_t buffer[64] = {};
        const std::size_t got = files->read(opened.value, buffer).value;
        files->close(opened.value);
        return std::string(buffer, buffer + got);
    };
    for (const auto& [made, firstAlias, newcomer] : cases) {
        SCOPED_TRACE(newcomer);
        // Starting from an empty root keeps the files of the case before from taking numbers in
        // this one.
        std::filesystem::remove_all(root);
        std::filesystem::create_directory(root);
        // The first file is born before all the others, so that it is the first in every order.
        make(made.front(), made.front());
        std::vector<std::filesystem::path> earlier{root / made.front()};
        for (std::size_t i = 1; i < made.size(); ++i) {
            // Only the first file is handed over as an earlier one, so the test expects a fixed
            // alias for that file alone. The others are compared with what the listing showed
            // before the newcomer came.
            scripted::writeFileBornAfter(root / made[i], made[i], {earlier.front()});
            earlier.push_back(root / made[i]);
        }
        std::map<std::string, std::string> before;
        for (const DirEntry& e : list("C:\\*.*").entries)
            before[e.name] = contentsOf(e.name);
        // A DOS name given to two files would fill one place in the map, so equal sizes mean that
        // every file has a name of its own.
        ASSERT_EQ(before.size(), made.size());
        EXPECT_EQ(before[firstAlias], made.front());
        // The newcomer has to be younger than every file made so far, so all of them are passed.
        scripted::writeFileBornAfter(root / newcomer, newcomer, earlier);
        const std::vector<DirEntry> after = list("C:\\*.*").entries;
        EXPECT_EQ(after.size(), made.size() + 1);
        for (const auto& [dos, content] : before)
            EXPECT_EQ(contentsOf(dos), content) << dos;
        // The aliases found before must still open the same files, and exactly one entry of the
        // new listing opens the newcomer: it got a name, and took none away.
        std::size_t newcomers = 0;
        for (const DirEntry& e : after)
            newcomers += contentsOf(e.name) == newcomer ? 1u : 0u;
        EXPECT_EQ(newcomers, 1u);
    }
}

}  // namespace
}  // namespace zephyra
