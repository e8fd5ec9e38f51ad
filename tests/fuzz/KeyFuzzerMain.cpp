// The key fuzzer: seeded sessions through the whole program, each key chosen at its key wait.
// Usage: zephyra_keyfuzz [--sequences N] [--length L] [--seed FIRST] [--require-coverage]
//                        [--quiet]
// Runs seeds FIRST, FIRST+1, ...; a failing seed is printed with the shortest action list that
// still fails, and the run ends with status 1; with ZEPHYRA_KEYFUZZ_SCREENS set, the screens of
// that shortest run follow. --seed S --sequences 1 runs a printed seed again. With
// --require-coverage the run also fails when a screen or an event was never reached.
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <string_view>

#include "fuzz/KeyFuzzer.h"

int main(int argc, char** argv) {
    using namespace zephyra::keyfuzz;
    long long sequences = 100, length = 150, firstSeed = 1;
    bool requireCoverage = false, quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--require-coverage") {
            requireCoverage = true;
            continue;
        }
        if (option == "--quiet") {
            quiet = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::cerr << "zephyra_keyfuzz: " << option << " wants a value\n";
            return 2;
        }
        const long long value = std::atoll(argv[++i]);
        if (option == "--sequences") {
            sequences = value;
        } else if (option == "--length") {
            length = value;
        } else if (option == "--seed") {
            firstSeed = value;
        } else {
            std::cerr << "zephyra_keyfuzz: unknown option " << option << '\n';
            return 2;
        }
    }
    for (long long n = 0; n < sequences; ++n) {
        const auto seed = static_cast<std::uint64_t>(firstSeed + n);
        const Session session = explore(seed, static_cast<int>(length));
        if (!session.failure) continue;
        std::cout << "seed " << seed << " fails: " << *session.failure << "\n(again with --seed "
                  << seed << " --sequences 1 --length " << length << ")\n"
                  << session.lastScreens;
        const auto shortest = shrink(seed, session.actions, *session.failure);
        std::cout << "shortest failing actions (" << shortest.size() << " of "
                  << session.actions.size() << "), seed " << seed << ":\n"
                  << describe(shortest) << "which give: " << replay(seed, shortest).value_or("?")
                  << '\n';
        if (std::getenv("ZEPHYRA_KEYFUZZ_SCREENS") != nullptr) replay(seed, shortest, &std::cout);
        return 1;
    }
    const Coverage& c = coverage();
    int missing = 0;
    if (!quiet) std::cout << "sessions reaching each screen and event:\n";
    for (int i = 0; i < reachCount; ++i) {
        const auto reach = static_cast<Reach>(i);
        const long long count = c.sessionsReaching[static_cast<std::size_t>(i)];
        const bool miss = count == 0 && reachRequired(reach);
        if (miss) ++missing;
        if (!quiet || miss)
            std::cout << "  " << std::setw(7) << count << "  " << reachName(reach)
                      << (miss ? "   <- never reached" : "") << '\n';
    }
    std::cout << "key fuzzer: " << c.sequences << " sequences, " << c.keys << " keys ("
              << c.keysTaken << " taken before the program ended), " << c.faults << " disk faults, "
              << c.viewings << " viewings, " << c.windowsOpened << " windows opened ("
              << c.windowShapes.size() << " different ones), deepest window stack "
              << c.deepestStack << "; no invariant broken\n";
    if (requireCoverage && missing > 0) {
        std::cout << missing << " screens or events were never reached\n";
        return 1;
    }
    return 0;
}
