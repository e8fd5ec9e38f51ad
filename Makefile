# The two commands of the project: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all program run test clean bench install uninstall package fuzz tidy

# Runs a command with its output in a log, shown only when it fails.
quietly = ( $(2) ) >$(1) 2>&1 || { cat $(1); exit 1; }
# Configures the build directory $(1) for the program alone, with the options $(2), quietly; one
# that fails leaves no cache behind, so that the next command configures it again.
configure = { mkdir -p $(1) && $(call quietly,$(1)/configure.log,cmake -S . -B $(1) \
    -DCMAKE_BUILD_TYPE=Release -DZEPHYRA_TESTS=OFF -DZEPHYRA_BENCH=OFF $(2) $(CMAKE_FLAGS) \
    || { rm -f $(1)/CMakeCache.txt; false; }); }
# Builds the targets named, quietly.
build_quietly = $(call quietly,$(BUILD)/build.log,cmake --build $(BUILD) -j $(JOBS) --target $(1))

# A build directory that `make run` or `make install` makes holds the program alone, which needs
# only a compiler, CMake and the terminal library; `make` and `make test` add the tests and the
# benchmarks to it, which need GoogleTest (without it, the directory goes back to the program).
#
# Release (-O3): the fastest build, which the benchmarks measure too. A build directory made by an
# older Makefile is configured again, keeping what it builds, so that it takes the build type given
# here; CMake leaves a cache that did not change as it was, so it is touched.
$(BUILD)/CMakeCache.txt: Makefile
	@if [ -f $@ ]; then \
	    $(call quietly,$(BUILD)/configure.log,cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)); \
	else \
	    echo "Building zephyra in $(BUILD)/ (logs: $(BUILD)/configure.log, $(BUILD)/build.log)"; \
	    $(call configure,$(BUILD)); \
	fi
	@touch $@

all: $(BUILD)/CMakeCache.txt
	@grep -qx 'ZEPHYRA_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt || \
	    cmake -S . -B $(BUILD) -DZEPHYRA_TESTS=ON -DZEPHYRA_BENCH=ON >/dev/null || \
	    { cmake -S . -B $(BUILD) -DZEPHYRA_TESTS=OFF -DZEPHYRA_BENCH=OFF >/dev/null; exit 1; }
	@cmake --build $(BUILD) -j $(JOBS)

program: $(BUILD)/CMakeCache.txt
	@$(call build_quietly,zephyra)

run: program
	@$(BUILD)/zephyra $(ARGS)

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The program, stripped, in $(PREFIX)/bin and its manual page in $(PREFIX)/share/man/man1 (under
# $(DESTDIR) when given); $(BUILD)/install_manifest.txt lists what was installed.
install: $(BUILD)/CMakeCache.txt
	@$(call build_quietly,zephyra zephyra_manual)
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# Removes exactly the files the last `make install` from $(BUILD) put in place (under the same
# DESTDIR), and no directory.
uninstall:
	@manifest=$(BUILD)/install_manifest.txt; \
	[ -f "$$manifest" ] || { echo "nothing to uninstall: no $$manifest" >&2; exit 1; }; \
	status=0; \
	while IFS= read -r file || [ -n "$$file" ]; do \
	    file="$(DESTDIR)$$file"; \
	    if [ -e "$$file" ] || [ -L "$$file" ]; then rm -v -- "$$file" || status=1; \
	    else echo "already gone: $$file"; fi; \
	done <"$$manifest"; \
	[ $$status -eq 0 ] && rm -f "$$manifest"

# The Debian package, built as Debian builds its packages (the program alone, the distribution's
# hardening flags); dpkg-shlibdeps finds the libraries it depends on.
PACKAGE_BUILD ?= $(BUILD)-package
package:
	@[ -f $(PACKAGE_BUILD)/CMakeCache.txt ] || $(call configure,$(PACKAGE_BUILD),-DZEPHYRA_DEB_BUILDFLAGS=ON)
	@$(call quietly,$(PACKAGE_BUILD)/package.log,cmake --build $(PACKAGE_BUILD) -j $(JOBS) \
	    && cd $(PACKAGE_BUILD) && cpack)
	@ls $(PACKAGE_BUILD)/*.deb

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
