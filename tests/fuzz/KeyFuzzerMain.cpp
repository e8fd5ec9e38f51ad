// The key fuzzer: seeded random key sequences through the whole program.
// Usage: zephyra_keyfuzz [--sequences N] [--length L] [--seed FIRST]
// Runs seeds FIRST, FIRST+1, ...; a failing seed is printed with the shortest action list that
// still fails, and the run ends with status 1; with ZEPHYRA_KEYFUZZ_SCREENS set, the screens of
// that shortest run follow.
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "fuzz/KeyFuzzer.h"

int main(int argc, char** argv) {
    using namespace zephyra::keyfuzz;
    long long sequences = 100, length = 150, firstSeed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const long long value = std::atoll(argv[i + 1]);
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
        const Session session = generate(seed, static_cast<int>(length));
        if (const auto failure = run(seed, session.actions)) {
            std::cout << "seed " << seed << " fails: " << *failure << '\n';
            const auto shortest = shrink(seed, session.actions, *failure);
            std::cout << "shortest failing actions (" << shortest.size() << " of "
                      << session.actions.size() << "), seed " << seed << ":\n"
                      << describe(shortest) << "which give: " << run(seed, shortest).value_or("?")
                      << '\n';
            if (std::getenv("ZEPHYRA_KEYFUZZ_SCREENS") != nullptr) run(seed, shortest, &std::cout);
            return 1;
        }
    }
    const Coverage& c = coverage();
    std::cout << "key fuzzer: " << c.sequences << " sequences, " << c.keys << " keys ("
              << c.keysTaken << " taken before the program ended), " << c.faults << " disk faults, "
              << c.viewings << " viewings, " << c.windowsOpened << " windows opened ("
              << c.windowShapes.size() << " different ones), deepest window stack "
              << c.deepestStack << "; no invariant broken\n";
    return 0;
}
