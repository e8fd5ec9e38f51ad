#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/Context.h"
#include "platform/scripted/ScriptedPlatform.h"

namespace zephyra::keyfuzz {

// Everything a run can reach that its coverage counts: the screens a key wait can stand on, then
// the things a key can make happen. Unknown is a wait under a window that no screen owns.
enum class Reach : int {
    MainMenu,
    MenuQuit,
    Colours,
    LoadPath,
    LoadError,
    ReadOnlyQuestion,
    AttributeFailure,
    LongFileNotice,
    StartPosition,
    PositionRefused,
    CreateName,
    CreatePath,
    NameRefused,
    PathRefused,
    DriveBox,
    DriveNotInstalled,
    BrowserFiles,
    BrowserDirectories,
    BrowserNotice,
    CreateOverwrite,
    CreateRefused,
    CreateMessage,
    Viewer,
    HexSecondDigit,
    BackupQuestion,
    BackupFailure,
    BackupSameName,
    WriteTestFailure,
    ViewedFileError,
    RestoreAttribute,
    ViewerQuit,
    Reposition,
    PrintRange,
    PrintEnd,
    PrintRefused,
    PrintCharacters,
    PrinterReady,
    Printing,
    PrinterNotReady,
    FindPrompt,
    FindOddHex,
    Found,
    NotFound,
    ExtractName,
    ExtractPath,
    ExtractBrowser,
    ExtractSameFile,
    ExtractExists,
    ExtractTargetRefused,
    ExtractNotReady,
    ExtractRange,
    ExtractEnding,
    ExtractRefused,
    ExtractCopyFailure,
    ExtractComplete,
    ExtractPickedReadOnly,
    Malfunction,
    // What keys made happen.
    ViewerHex,
    EditAscii,
    EditHex,
    TypedAscii,
    TypedHex,
    ZeroByte,
    Undo,
    Appended,
    CappedRefused,
    BackupMade,
    WriteTested,
    // Another program put a file under the backup's name while the copy ran; the backup was then
    // given up with that file left in place.
    BackupNameTaken,
    TakenNameKept,
    FileCreated,
    FileReplaced,
    TargetCreated,
    TargetReplaced,
    RangeExtracted,
    TargetRelinked,
    RelinkedTargetRefused,
    SizeLimited,
    PagesPrinted,
    PrintCut,
    PrinterFault,
    FindAgain,
    DiskFault,
    Resize,
    Burst,
    ColoursChanged,
    Monochrome,
    ProgramQuit,
    Unknown,
};

inline constexpr int reachCount = static_cast<int>(Reach::Unknown) + 1;

std::string_view reachName(Reach reach);
// Whether a fixed-seed run must reach it: everything but the malfunction screen, which no key
// sequence can open, and Unknown.
bool reachRequired(Reach reach);

// What the program looked like at one key wait: the screen, the window stack and the state the
// invariants and the key policy read.
struct Observation {
    VideoMemory cells{};
    CursorState cursor;
    int depth = 0;
    std::vector<SavedWindow> windows;  // newest first
    int keysTaken = 0;
    int sleeps = 0;  // the keyboard's count of waits for a key

    bool fileOpen = false;  // the viewed file is open
    std::optional<FileIdentity> viewedIdentity;
    ViewedFileOp fileOp = ViewedFileOp::None;
    bool attributeCleared = false;
    bool attributeToClear = false;  // a read-only file agreed to be loaded, not yet cleared
    bool wroteBytes = false;
    bool repositionFromViewer = false;
    long long fileLength = 0;
    long long pageStart = 0;
    DisplayMode mode = DisplayMode::Ascii;
    int bytesPerRow = 10;
    int bytesPerPage = 50;
    std::string pageBytes;
    std::string undoBytes;
    int eofCell = 1;
    bool editOn = false;
    int editCell = 1;
    bool backupDone = false;
    FoundMessage findState = FoundMessage::None;
    std::string searchBytes;
    long long searchPos = 0;
    std::string fileName;
    std::string nameText;
    NamePurpose purpose = NamePurpose::Load;
    std::string extractTarget;
    // The host files the name and the extract target reach at this wait.
    std::optional<unsigned long long> fileNameInode, extractTargetInode;
    // The file the extraction holds open as its target, and the bytes it counts as extracted.
    std::optional<unsigned long long> heldTargetInode;
    long long extractTotal = 0;
    BrowserMode browserMode = BrowserMode::Files;
    ColourScheme colours;
    std::size_t printerJobs = 0;

    Reach screen = Reach::Unknown;

    // The screen's text from a place, as many cells as text has characters (UTF-8).
    bool shows(int row, int column, std::string_view text) const;
    std::string textAt(int row, int column, int length) const;
    bool topIs(int top, int left, int height, int width) const;
    // A byte position typed into a field of seven places from a column, decimal or in pairs of
    // HEX digits; nothing for an odd count of HEX digits. Decimal digits count up to the first
    // blank, or all of them.
    std::optional<long long> numberAt(int row, int column, bool hex, bool toFirstBlank) const;
};

Observation observe(Context& ctx, scripted::ScriptedPlatform& host);

}  // namespace zephyra::keyfuzz
