// The command line: arguments are the input's NUL-separated pieces. Whatever they are, the
// program either runs with at most one file and well-formed drive options, shows its help or
// version, or refuses with one short line; preparing the drives of an accepted line never mounts
// anything but an existing directory, and gives a file a DOS path (a DOS-form one as given) or
// refuses it with one short line.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "platform/host/CommandLine.h"

namespace {

void checkErrorLine(const std::string& error) {
    FUZZ_CHECK(error.starts_with("zephyra: "));
    FUZZ_CHECK(error.size() < 300);
    for (const char c : error)
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pieces;
    for (std::size_t start = 0; start <= input.size();) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        pieces.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    const std::vector<std::string_view> arguments(pieces.begin(), pieces.end());
    const zephyra::CommandLine line = zephyra::parseCommandLine(arguments);
    using Action = zephyra::CommandLine::Action;
    if (line.action == Action::Refuse) {
        checkErrorLine(line.error);
        return 0;
    }
    FUZZ_CHECK(line.error.empty());
    if (line.action != Action::Run) return 0;
    for (const std::string& drive : line.drives)
        FUZZ_CHECK(std::string_view(input).find(drive) != std::string_view::npos);

    zephyra::DriveMap drives;
    std::string tail;
    const std::string error = zephyra::prepareDrives(line, drives, tail);
    if (!error.empty()) {
        checkErrorLine(error);
        return 0;
    }
    for (const auto& root : drives.roots) {
        struct stat st {};
        if (root) FUZZ_CHECK(::stat(root->c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    }
    FUZZ_CHECK(drives.mounted('C'));
    if (!line.file) {
        FUZZ_CHECK(tail.empty());
    } else if (tail != *line.file) {
        // A translated host path: a drive letter, a colon and backslashes.
        FUZZ_CHECK(tail.size() >= 4 && tail[0] >= 'A' && tail[0] <= 'Z' && tail[1] == ':' &&
                   tail[2] == '\\');
        FUZZ_CHECK(drives.mounted(tail[0]));
    } else {
        // Kept as given only in DOS form: no name is ever passed over in silence.
        FUZZ_CHECK(tail.size() >= 3 && tail[1] == ':' && tail[2] == '\\');
    }
    return 0;
}
