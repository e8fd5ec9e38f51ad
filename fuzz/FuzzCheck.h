#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property stops the run with a message, so that libFuzzer keeps the input. A macro, to
// quote the condition and the line it stands on.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)
