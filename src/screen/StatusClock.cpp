#include <string>

#include "screen/Screen.h"

namespace zephyra {

namespace {

// "mm-dd-yyyy" shown as " mm-dd-yy ".
std::string dateField(const std::string& date) {
    return " " + date.substr(0, 6) + date.substr(8, 2) + " ";
}

// "hh:mm:ss" shown on a 12-hour clock, the hour right-aligned: " 12:05:09 am ".
std::string timeField(const std::string& time) {
    const int hour = (time[0] - '0') * 10 + (time[1] - '0');
    const bool pm = hour >= 12;
    const int shown = hour % 12 == 0 ? 12 : hour % 12;
    std::string hourText = std::to_string(shown);
    if (hourText.size() < 2) hourText.insert(0, " ");
    return " " + hourText + time.substr(2, 6) + " " + (pm ? "pm" : "am") + " ";
}

}  // namespace

// Repaints the date and time on row 2 only when the time text changed since the last paint.
void Screen::refreshClock() {
    const std::string time = clock_.timeText();
    if (time == lastClockTime_) return;
    useWindowColours();
    hideCursor();
    printAt(2, 3, dateField(clock_.dateText()));
    printAt(2, 66, timeField(time));
    setColours(colours_.windowFore, colour::Black);
    lastClockTime_ = time;
}

}  // namespace zephyra
