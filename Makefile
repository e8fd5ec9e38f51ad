# The two commands of the project: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all run test clean bench install fuzz tidy

all: $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS)

# Release (-O3): the fastest build, which the benchmarks measure too. A build directory made by an
# older Makefile is configured again, so that it takes the build type given here; CMake leaves a
# cache that did not change as it was, so it is touched.
$(BUILD)/CMakeCache.txt: Makefile
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	@touch $@

run: all
	@$(BUILD)/zephyra $(ARGS)

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The program in $(PREFIX)/bin and its manual page in $(PREFIX)/share/man/man1 (under $(DESTDIR)
# when given, for packaging).
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

bench:
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DZEPHYRA_BENCH=ON -DZEPHYRA_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	bash bench/run.sh $(BUILD)-bench

# Long fuzzing: every libFuzzer target for FUZZ_SECONDS each (clang, both sanitizers), then the key
# fuzzer for KEYFUZZ_SEQUENCES sessions on the sanitizer build.
FUZZ_SECONDS ?= 300
KEYFUZZ_SEQUENCES ?= 20000
KEYFUZZ_SEED ?= 1000
fuzz:
	CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPHYRA_FUZZ=ON -DZEPHYRA_TESTS=OFF -DZEPHYRA_BENCH=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	bash fuzz/run.sh $(BUILD)-fuzz $(FUZZ_SECONDS)
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DZEPHYRA_SANITIZE=ON
	cmake --build $(BUILD)-asan -j $(JOBS) --target zephyra_keyfuzz
	$(BUILD)-asan/tests/zephyra_keyfuzz --sequences $(KEYFUZZ_SEQUENCES) --length 200 --seed $(KEYFUZZ_SEED)

# The checks of .clang-tidy over the sources under TIDY_DIRS in the compile database of $(BUILD);
# a finding fails. A g++ build's database serves too (clang does not know all of g++'s warning
# options); the fuzz targets are in a ZEPHYRA_FUZZ build's only.
TIDY_DIRS ?= src|tests|bench|fuzz
tidy: $(BUILD)/CMakeCache.txt
	run-clang-tidy -p $(BUILD) -j $(JOBS) -quiet -extra-arg=-Wno-unknown-warning-option \
	    '^$(CURDIR)/($(TIDY_DIRS))/.*\.cpp$$'

clean:
	rm -rf $(BUILD)
