#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/DirectoryBrowser.h"
#include "files/PathPrompt.h"
#include "platform/FileSystem.h"
#include "shell/ColourSettings.h"
#include "support/ProgramRun.h"

namespace zephyra::testing_support {

inline constexpr Key up = Key::extended(scan::Up), down = Key::extended(scan::Down),
                     pgUp = Key::extended(scan::PgUp), pgDn = Key::extended(scan::PgDn),
                     f1 = Key::extended(scan::F1), f2 = Key::extended(scan::F2),
                     enter = Key::character(keycode::Enter), esc = Key::character(keycode::Esc);

inline constexpr std::uint8_t colourWindow = 0x1E, colourList = 0x0E;  // the default scheme

// A list row as the browser shows it: two blanks, the name, "<DIR>" or nothing, four blanks.
inline std::string listed(std::string_view name, bool directory = false) {
    std::string row = "  " + std::string(name);
    row.resize(14, ' ');
    return row + (directory ? "    <DIR>    " : std::string(13, ' '));
}

// A scripted run of the path prompt, the drive box and the browser on the scripted host.
struct BrowsingRun {
    ProgramRun run;

    Context& ctx() { return run.ctx(); }
    scripted::ScriptedKeyboard& keys() { return run.host.keyboard; }
    void press(Key key, int times = 1) {
        for (int i = 0; i < times; ++i)
            keys().press(key);
    }
    // Colours as start-up applies them; called before anything is drawn.
    Context& prepared(NamePurpose purpose = NamePurpose::Load) {
        applyColourNumbers(ctx().colours, 30, 14, 9);
        ctx().shell.commandLinePending = false;
        ctx().names.namePurpose = purpose;
        return ctx();
    }
    // The browser on a drive over the keys; its outcome, or nothing when the keys ran out first.
    std::optional<BrowseOutcome> browse(BrowserMode mode, char drive = 'C',
                                        NamePurpose purpose = NamePurpose::Load) {
        prepared(purpose);
        std::optional<BrowseOutcome> outcome;
        run.runPart([&](Context& c) { outcome = openBrowser(c, mode, drive); });
        return outcome;
    }
    std::optional<PromptOutcome> prompt(NamePurpose purpose = NamePurpose::Load) {
        prepared(purpose);
        std::optional<PromptOutcome> outcome;
        run.runPart([&](Context& c) { outcome = pathPrompt(c); });
        return outcome;
    }
    template <class F>
    std::optional<PromptOutcome> then(F&& step) {
        std::optional<PromptOutcome> outcome;
        run.runPart([&](Context& c) { outcome = step(c); });
        return outcome;
    }

    std::string listRow(int row) { return run.text(10 + row, 52, 27); }
    std::uint8_t listAttr(int row) { return run.attr(10 + row, 60); }
    // The list row that is highlighted, 0 when none is.
    int highlightedRow() {
        for (int row = 1; row <= 6; ++row)
            if (listAttr(row) == colourWindow) return row;
        return 0;
    }
    std::vector<scripted::Tone>& tones() { return run.host.speaker.tones; }
    int depth() { return ctx().screen.windowDepth(); }
};

inline const scripted::Tone shortTone{600, 27}, tickTone{600, 55};

// A file system that hands out prepared directory listings and counts the reads, for entries the
// host cannot make (directories with the archive or system bit) and for counting lazy reads.
class ListingFiles final : public FileSystem {
  public:
    std::map<std::string, std::vector<DirEntry>, std::less<>> dirs;  // "C:\" or "C:\SUB\"
    int reads = 0;
    std::function<void(std::string_view searchPath)> onNewSearch;

    FindStatus findEntry(std::string_view searchPath, int, DirEntry& entry) override {
        ++reads;
        if (!searchPath.empty()) {
            if (onNewSearch) onNewSearch(searchPath);
            const auto found = dirs.find(searchPath.substr(0, searchPath.rfind('\\') + 1));
            if (found == dirs.end()) return FindStatus::PathNotFound;
            listing_ = &found->second;
            next_ = 0;
        }
        if (listing_ == nullptr || next_ >= listing_->size()) return FindStatus::NoMoreEntries;
        entry = (*listing_)[next_++];
        return FindStatus::Found;
    }
    DosError setFileAttributes(std::string_view, int) override { return DosError::None; }
    DosError setFileAttributes(std::string_view, int, const FileIdentity&) override {
        return DosError::None;
    }
    DosError setFileAttributes(FileHandle, int) override { return DosError::None; }
    FileError deleteFile(std::string_view) override { return FileError::NotFound; }
    FileResult<FileHandle> open(std::string_view, OpenMode) override {
        return {0, FileError::NotFound};
    }
    FileResult<FileHandle> open(std::string_view, const FileIdentity&) override {
        return {0, FileError::NotFound};
    }
    FileError allowWriting(FileHandle) override { return FileError::PermissionDenied; }
    FileResult<std::uint64_t> length(FileHandle) override { return {}; }
    FileError seek(FileHandle, std::uint64_t) override { return FileError::None; }
    FileResult<std::size_t> read(FileHandle, std::span<std::uint8_t>) override { return {}; }
    FileError write(FileHandle, std::span<const std::uint8_t>) override { return FileError::None; }
    FileError flush(FileHandle) override { return FileError::None; }
    void close(FileHandle) override {}
    std::optional<FileIdentity> identify(std::string_view) override { return std::nullopt; }
    std::optional<FileIdentity> identify(FileHandle) override { return std::nullopt; }

  private:
    const std::vector<DirEntry>* listing_ = nullptr;
    std::size_t next_ = 0;
};

// The program's context over ListingFiles, with the scripted host for everything else.
struct ListingRun {
    scripted::ScriptedPlatform host;
    ListingFiles files;
    Platform platform{host.display,   host.keyboard, host.clock, host.speaker,
                      host.equipment, files,         ""};
    Context ctx{platform};

    ListingRun() { applyColourNumbers(ctx.colours, 30, 14, 9); }
    // Names with their attributes as the directory gives them, sizes counting up from 100.
    void directory(const std::string& dir,
                   std::initializer_list<std::pair<const char*, int>> entries) {
        for (const auto& [name, attributes] : entries)
            files.dirs[dir].push_back({name,
                                       static_cast<std::uint8_t>(attributes),
                                       static_cast<std::uint32_t>(100 + files.dirs[dir].size()),
                                       {}});
    }
    void press(Key key, int times = 1) {
        for (int i = 0; i < times; ++i)
            host.keyboard.press(key);
    }
    std::optional<BrowseOutcome> browse(BrowserMode mode) {
        try {
            return openBrowser(ctx, mode, 'C');
        } catch (const scripted::ScriptEnded&) {
            return std::nullopt;
        }
    }
    std::string text(int row, int column, int length) {
        return scripted::screenText(ctx.screen.cells(), row, column, length);
    }
    std::string listRow(int row) { return text(10 + row, 52, 27); }
    std::vector<scripted::Tone>& tones() { return host.speaker.tones; }
};

}  // namespace zephyra::testing_support
