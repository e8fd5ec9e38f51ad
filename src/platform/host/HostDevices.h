#pragma once

#include <cstdint>

#include "platform/Platform.h"
#include "platform/terminal/HostTerminal.h"

namespace zephyra {

// The host's local date and time.
class HostClock final : public Clock {
  public:
    std::string dateText() override;
    std::string timeText() override;
    int millisToNextSecond() override;
};

// Tones ring the terminal bell; the Linux console first takes the tone's pitch and length.
class HostSpeaker final : public Speaker {
  public:
    HostSpeaker(HostTerminal& terminal, bool quiet);
    ~HostSpeaker() override;
    HostSpeaker(const HostSpeaker&) = delete;
    HostSpeaker& operator=(const HostSpeaker&) = delete;

    void tone(int frequencyHz, int durationMs) override;

  private:
    HostTerminal& terminal_;
    bool quiet_;
    bool bellChanged_ = false;
};

// What the machine reports about itself: a colour or a monochrome adapter, and its diskette
// drives.
class HostEquipment final : public Equipment {
  public:
    HostEquipment(bool monochrome, int diskDrives)
        : monochrome_(monochrome), diskDrives_(diskDrives) {}

    int videoMode() override { return monochrome_ ? 7 : 3; }
    std::uint16_t equipmentWord() override;

  private:
    bool monochrome_;
    int diskDrives_;
};

}  // namespace zephyra
