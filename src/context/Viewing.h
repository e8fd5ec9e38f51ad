#pragma once

#include <optional>
#include <string>

#include "platform/FileSystem.h"

namespace zephyra {

// The operation on the viewed file in progress, so that the error handler knows what to repeat.
enum class ViewedFileOp { None, Open, ReadPage, WriteByte, Close, FindRead, PrintRead };

// The state of one viewing: the file open in the viewer and where the page stands.
// Offsets are whole numbers of bytes; files are handled up to 9,999,999 bytes.
struct Viewing {
    static constexpr long long maxLength = 9'999'999;

    long long fileLength = 0;
    long long lastByte = 0;
    long long pageStart = 0;
    ViewedFileOp fileOp = ViewedFileOp::None;
    bool editAfterCreate = false;
    bool repositionFromViewer = false;
    // The file's read-only attribute was cleared for this viewing and is still to be given back.
    bool attributeCleared = false;
    // Bytes were written in this viewing: the file is flushed to the disk before it is closed.
    bool wroteBytes = false;
    std::optional<FileHandle> viewedFile;
    // The host file the viewing is held to: the load sets it from the picked entry or the typed
    // name's file, and the first open of a viewing takes it from the file it opened when it is
    // empty. Every later open and attribute change acts on that file only.
    std::optional<FileIdentity> viewedIdentity;
};

}  // namespace zephyra
