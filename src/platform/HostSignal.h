#pragma once

namespace zephyra {

// Thrown out of a keyboard wait when the host asks the program to end (SIGTERM, SIGINT...), so that
// every open file is closed and every protection restored on the way out.
struct HostSignal {
    int signalNumber = 0;
};

}  // namespace zephyra
