# Convenience wrapper around CMake and CTest.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: all zaq example check test asan-test clean

all: zaq

zaq:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# Lists, tests and extracts the example archive in a scratch directory.
example: zaq
	rm -rf $(BUILD)/example && mkdir -p $(BUILD)/example && cp examples/SAMPLE.ZAQ $(BUILD)/example/
	cd $(BUILD)/example && ../zaq v sample && ../zaq x -hy sample && ../zaq t -r sample

test: zaq
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

asan-test:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZAQ_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Every test, in the normal build and in the sanitizer build.
check: test asan-test

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
