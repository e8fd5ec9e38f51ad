#include "platform/host/HostDevices.h"

#include <algorithm>
#include <ctime>
#include <string>

namespace zephyra {

namespace {

std::string localTime(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    return std::string(text, std::strftime(text, sizeof text, format, &local));
}

}  // namespace

std::string HostClock::dateText() {
    return localTime("%m-%d-%Y");
}

std::string HostClock::timeText() {
    return localTime("%H:%M:%S");
}

int HostClock::millisToNextSecond() {
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    return std::max(1, 1000 - static_cast<int>(now.tv_nsec / 1'000'000));
}

HostSpeaker::HostSpeaker(HostTerminal& terminal, bool quiet) : terminal_(terminal), quiet_(quiet) {}

// The Linux console keeps a changed bell for everyone after the program: give back its default.
HostSpeaker::~HostSpeaker() {
    if (bellChanged_) terminal_.writeRaw("\x1b[10]\x1b[11]");
}

void HostSpeaker::tone(int frequencyHz, int durationMs) {
    if (quiet_) return;
    if (terminal_.description().quirks.linuxConsole) {
        terminal_.writeRaw("\x1b[10;" + std::to_string(std::max(frequencyHz, 1)) + "]\x1b[11;" +
                           std::to_string(std::max(durationMs, 1)) + "]");
        bellChanged_ = true;
    }
    terminal_.bell();
}

// Bits 4-5 give the initial video mode (10 colour 80 x 25, 11 monochrome), bits 6-7 the number
// of diskette drives less one, bit 0 that there are diskette drives at all.
std::uint16_t HostEquipment::equipmentWord() {
    const unsigned video = monochrome_ ? 0x30 : 0x20;
    const auto drives = static_cast<unsigned>(std::clamp(diskDrives_, 1, 4) - 1);
    return static_cast<std::uint16_t>(0x01 | video | (drives << 6));
}

}  // namespace zephyra
