# The README's commands. `make run` and `make test` install what is missing first.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DMELODANE_WERROR=ON

CORE_PACKAGES := cmake g++ make googletest clang-format
PACKAGES := $(CORE_PACKAGES)
TEST_TARGETS := format-check test-core

.PHONY: all deps test test-core bench format-check tidy clean
all: test

# Each backend adds its packages, its build and its test target.
-include platform/linux/linux.mk
-include platform/win32/win32.mk

deps:
	scripts/install-deps $(PACKAGES)

test: deps
	$(MAKE) $(TEST_TARGETS)

# The portable logic on the fake backend, with the sanitizers.
test-core:
	cmake -S . -B build/core -DMELODANE_BACKEND=none -DMELODANE_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build/core -j $(JOBS)
	ctest --test-dir build/core --output-on-failure

# Figures, not verdicts: an optimised build of the logic's start-up work.
bench: deps
	scripts/install-deps libbenchmark-dev
	cmake -S . -B build/bench -DMELODANE_BACKEND=none -DMELODANE_BENCH=ON -DCMAKE_BUILD_TYPE=Release
	cmake --build build/bench -j $(JOBS) --target core_bench
	build/bench/bench/core_bench

format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

tidy:
	cmake -S . -B build/tidy -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DMELODANE_TESTS=OFF
	clang-tidy -p build/tidy --quiet $$(git ls-files 'app/*.cpp' 'window/*.cpp' 'songlist/*.cpp' 'playback/*.cpp' 'hotkeys/*.cpp' 'platform/ini/*.cpp')

clean:
	rm -rf build
