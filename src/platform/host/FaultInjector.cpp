/*
 * Holds file errors and a short write arranged beforehand and hands them out to matching requests.
 * A fault set to Repeat::Once and the short write are used up when taken; other faults stay until
 * clear.
 */
#include "platform/host/FaultInjector.h"

#include <algorithm>

#include "platform/host/DosNames.h"

namespace zephyra {

namespace {

// An empty filter fits every name; otherwise case is ignored.
bool nameFits(std::string_view name, const std::string& nameContains) {
    return nameContains.empty() ||
           dosNames::upper(name).find(dosNames::upper(nameContains)) != std::string::npos;
}

}  // namespace

void FaultInjector::fail(FileOp op, FileError kind, Repeat repeat, std::string nameContains) {
    faults_.push_back({op, kind, repeat, std::move(nameContains)});
}

void FaultInjector::shortWrite(std::size_t bytesWritten, std::string nameContains) {
    // A second call replaces a short write still waiting.
    shortWrite_ = ShortWrite{bytesWritten, std::move(nameContains)};
}

void FaultInjector::clear() {
    // The counts in taken_ are kept.
    faults_.clear();
    shortWrite_.reset();
}

bool FaultInjector::pending(FileOp op) const {
    return std::any_of(faults_.begin(), faults_.end(), [op](const Fault& f) { return f.op == op; });
}

std::optional<FileError> FaultInjector::take(FileOp op, std::string_view name) {
    // The earliest matching fault wins, so a repeating one hides later ones that match the same
    // request.
    const auto fault = std::find_if(faults_.begin(), faults_.end(), [&](const Fault& f) {
        return f.op == op && nameFits(name, f.nameContains);
    });
    if (fault == faults_.end()) return std::nullopt;
    // Copied before erase makes the iterator invalid.
    const FileError kind = fault->kind;
    ++taken_[static_cast<std::size_t>(op)];
    if (fault->repeat == Repeat::Once) faults_.erase(fault);
    return kind;
}

std::optional<std::size_t> FaultInjector::takeShortWrite(std::string_view name) {
    if (!shortWrite_ || !nameFits(name, shortWrite_->nameContains)) return std::nullopt;
    const std::size_t bytes = shortWrite_->bytes;
    shortWrite_.reset();
    return bytes;
}

}  // namespace zephyra
