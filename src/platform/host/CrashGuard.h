#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

#include <termios.h>

namespace zephyra::crashGuard {

// What a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP) can still put right
// before the program dies of it: a handler may only make system calls, so everything it needs is
// prepared here beforehand.

// The terminal's modes and the bytes that give the terminal back (its attributes, scrolling
// region and cursor, the normal screen); the crash handlers are in place while the terminal is
// kept.
void keepTerminal(const struct termios& saved, std::string_view reset);
// Other bytes for that, as when the terminal changed its size.
void resetTerminalWith(std::string_view reset);
void releaseTerminal();

// A file whose read-only attribute is cleared for the run: a descriptor for it and the mode to
// give back through it.
void armReadOnly(const std::filesystem::path& file, std::uint64_t device, std::uint64_t inode,
                 mode_t savedMode);
void disarmReadOnly(std::uint64_t device, std::uint64_t inode);

}  // namespace zephyra::crashGuard
