#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk/HostFileSystem.h"
#include "platform/host/CrashGuard.h"
#include "platform/scripted/FaultInjector.h"
#include "platform/scripted/ScriptedPlatform.h"

namespace zephyra {

// Drive C: on a fresh temporary directory one level below another, so that tests can put files
// beside the drive's root where no DOS path may reach them.
class HostFilesTest : public ::testing::Test {
  protected:
    HostFilesTest() {
        std::filesystem::create_directory(root);
        std::filesystem::create_directory(current);
        DriveMap drives;
        drives.roots['C' - 'A'] = root;
        drives.currentDirectory = current;
        files = std::make_unique<FaultInjectingFileSystem>(std::make_unique<HostFileSystem>(
            std::move(drives),
            ReadOnlyCrashHooks{crashGuard::armReadOnly, crashGuard::disarmReadOnly}));
        // The undefined-behaviour sanitizer checks an object's type through a pipe the first time
        // it is called; a call while descriptors are free spares the test that uses them all up.
        files->identify(std::string_view());
    }

    // Makes missing parent directories and truncates a file that is already there. An absolute
    // path would replace root in the join.
    std::filesystem::path make(const std::filesystem::path& relative,
                               std::string_view content = {}) {
        const std::filesystem::path path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::filesystem::path makeDir(const std::filesystem::path& relative) {
        std::filesystem::create_directories(root / relative);
        return root / relative;
    }
    // A missing file reads as an empty string, just like an empty one.
    std::string contents(const std::filesystem::path& relative) const {
        std::ifstream in(root / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static unsigned modeOf(const std::filesystem::path& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 07777;
    }

    struct Listing {
        std::vector<DirEntry> entries;
        FindStatus status = FindStatus::Found;  // the first status other than Found
        std::vector<std::string> names() const {
            std::vector<std::string> out;
            for (const DirEntry& e : entries)
                out.push_back(e.name);
            return out;
        }
    };
    Listing list(std::string_view searchPath, int searchAttr = 0x17) {
        Listing listing;
        DirEntry entry;
        for (FindStatus status = files->findEntry(searchPath, searchAttr, entry);;
             status = files->findEntry("", searchAttr, entry)) {
            if (status != FindStatus::Found) {
                listing.status = status;
                return listing;
            }
            listing.entries.push_back(entry);
        }
    }

    scripted::TempDir temp;
    const std::filesystem::path root = temp.path() / "c";
    const std::filesystem::path current = temp.path() / "cwd";
    std::unique_ptr<FaultInjectingFileSystem> files;
};

}  // namespace zephyra
