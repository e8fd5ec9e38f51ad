#pragma once

namespace zephyra {

// Thrown out of a keyboard wait when the host asks the program to end (SIGTERM, SIGINT...), so that
// every open file is closed and every protection restored on the way out.
struct HostSignal {
    // No signal: the user asked to leave where the program's screen cannot be seen (Ctrl-C at the
    // notice of a terminal too small for it), which ends the program as the quit question's yes.
    static constexpr int userQuit = 0;

    int signalNumber = userQuit;
};

}  // namespace zephyra
