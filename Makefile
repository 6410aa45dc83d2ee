# Convenience wrapper around CMake and CTest.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
PREFIX ?= /usr/local
# Further cmake arguments for the configure step, e.g. -DCMAKE_BUILD_TYPE=Release.
CMAKE_FLAGS ?=

.PHONY: all configure zaq everything example check test asan-test install install-check clean

all: zaq

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

# The program alone: build/zaq.
zaq: configure
	cmake --build $(BUILD) -j $(JOBS) --target zaq

# The program and its tests.
everything: configure
	cmake --build $(BUILD) -j $(JOBS)

# PREFIX/bin/zaq and PREFIX/share/man/man1/zaq.1.
install: zaq
	cmake --install $(BUILD) --prefix $(PREFIX)

# Lists, tests and extracts the example archive in a scratch directory.
example: zaq
	rm -rf $(BUILD)/example && mkdir -p $(BUILD)/example && cp examples/SAMPLE.ZAQ $(BUILD)/example/
	cd $(BUILD)/example && ../zaq v sample && ../zaq x -hy sample && ../zaq t -r sample

test: everything
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Optimised (-O2) so that the compressor tests over the corpora finish in
# minutes; the sanitizers check the same code paths.
asan-test:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAQ_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# make example and make install into a temporary PREFIX, on a fresh clone.
install-check:
	JOBS=$(JOBS) .ci/install-check

# Every test, in the normal build and in the sanitizer build, and the
# fresh-clone install.
check: test asan-test install-check

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
