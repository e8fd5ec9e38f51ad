#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace zephyra::testing_support {

// What a write, a creation, a deletion or an attribute change would alter in an entry: its
// kind and permissions, its bytes and its change time.
struct EntryState {
    unsigned mode = 0;
    std::string bytes;
    long long changed = 0;  // ns
    friend bool operator==(const EntryState&, const EntryState&) = default;
};

// Every entry below dir, by its path relative to dir.
inline std::map<std::string, EntryState> snapshot(const std::filesystem::path& dir) {
    std::map<std::string, EntryState> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        EntryState& state = out[entry.path().lexically_relative(dir).string()];
        state.mode = st.st_mode;
        state.changed = st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec;
        if (S_ISREG(st.st_mode)) {
            std::ifstream in(entry.path(), std::ios::binary);
            state.bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
    }
    return out;
}

}  // namespace zephyra::testing_support
