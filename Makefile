# The README's commands. `make run` and `make test` install what is missing first.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DMELODANE_WERROR=ON
# The builds that test ask for the tests, which are built by default only where GoogleTest is.
WITH_TESTS := -DMELODANE_TESTS=ON

# git gives the version (cmake/Version.cmake); the sound engine's and the analysis's own tests
# link libmpg123 and libebur128; patch and xz unpack the made-up Debian source packages of
# tests/debian_source_test.sh.
CORE_PACKAGES := cmake g++ make googletest clang-format clang-tidy-14 git pkg-config libmpg123-dev \
    libebur128-dev patch xz-utils
# libFuzzer comes with clang's run-time library.
FUZZ_PACKAGES := clang-14 libclang-rt-14-dev
PACKAGES := $(CORE_PACKAGES) $(FUZZ_PACKAGES)
TEST_TARGETS := format-check tidy test-core test-sound-tsan test-fuzz
# The benchmarks' own tools: Google Benchmark, the runner, mpg123 as a yardstick, and an
# accessibility bus to read the countdown off the window.
BENCH_PACKAGES := libbenchmark-dev python3 mpg123 dbus-daemon at-spi2-core gir1.2-atspi-2.0 python3-gi

.PHONY: all deps test test-core test-sound-tsan test-fuzz fuzz bench bench-build bench-build-win32 bench-smoke \
    test-reproducible format-check tidy clean
all: test

# Each backend adds its packages, its build and its test target.
-include platform/linux/linux.mk
-include platform/win32/win32.mk
PACKAGES += $(BENCH_PACKAGES)
TEST_TARGETS += bench-build bench-smoke test-reproducible
# Figures taken beside the other stages would be the load's, and under it the benchmark's own
# time-outs expire: bench-smoke runs alone at the end, on what bench-build built with the rest.
stage-bench-smoke: | $(filter-out stage-bench-smoke,$(addprefix stage-,$(TEST_TARGETS)))

deps:
	scripts/install-deps $(PACKAGES)

# Every stage of TEST_TARGETS side by side, each into build/test-logs/STAGE.log: a line for each
# as it ends (with the log's tail when it failed), then one line with the verdict. Stages that
# share a build folder are ordered (linux.mk, win32.mk). Up to TEST_STAGE_JOBS stages at once,
# each building with TEST_BUILD_JOBS, so that the compilers running together fit in memory.
TEST_LOGS := build/test-logs
TEST_STAGE_JOBS ?= $(JOBS)
TEST_BUILD_JOBS ?= $(shell echo $$((($(JOBS) + 2) / 3)))
# The longest first, where fewer run at once than there are stages; the Windows build, the
# longest, with all JOBS (win32.mk).
TEST_LONGEST := build-windows tidy build-linux test-windows
TEST_ORDER = $(foreach t,$(TEST_LONGEST),$(filter $(t),$(TEST_TARGETS))) \
    $(filter-out $(TEST_LONGEST),$(TEST_TARGETS))
test: deps
	@rm -rf $(TEST_LOGS) && mkdir -p $(TEST_LOGS) && date +%s >$(TEST_LOGS)/start
	@$(MAKE) --no-print-directory -j $(TEST_STAGE_JOBS) $(addprefix stage-,$(TEST_ORDER))
	@scripts/test-verdict $(TEST_LOGS) $(TEST_TARGETS)

# Never fails itself, so that the other stages go on; the verdict reads the results.
stage-%:
	@start=$$(date +%s); \
	if $(MAKE) --no-print-directory $* JOBS=$(TEST_BUILD_JOBS) >$(TEST_LOGS)/$*.log 2>&1; \
	then result=passed; \
	else result=failed; fi; \
	echo $$result >$(TEST_LOGS)/$*.result; \
	echo "$*: $$result in $$(($$(date +%s) - start)) s ($(TEST_LOGS)/$*.log)"; \
	if [ $$result = failed ]; then tail -n 60 $(TEST_LOGS)/$*.log | sed 's/^/    /'; fi

# The portable logic on the fake backend, with the sanitizers.
test-core:
	cmake -S . -B build/core -DMELODANE_BACKEND=none -DMELODANE_SANITIZE=ON $(WITH_TESTS) $(CMAKE_FLAGS)
	cmake --build build/core -j $(JOBS)
	ctest --test-dir build/core --output-on-failure -j $(JOBS)

# The sound engine's tests, its threads running, under ThreadSanitizer.
test-sound-tsan:
	cmake -S . -B build/tsan -DMELODANE_BACKEND=none -DMELODANE_TSAN=ON $(WITH_TESTS) $(CMAKE_FLAGS)
	cmake --build build/tsan -j $(JOBS) --target sound_engine_tests
	TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/sound_engine_tests

# The fuzz harnesses of tests/fuzz, each for FUZZ_SECONDS from its seed corpus; what they find
# new stays in build/fuzz/corpus. In make test the same FUZZ_SEED and at most FUZZ_RUNS inputs
# each, so that a gate fails the same way twice; `make fuzz` runs them longer, at random.
FUZZ_SECONDS ?= 20
FUZZ_SEED ?= 1
FUZZ_RUNS ?= 150000
FUZZ_HARNESSES := ini text_to_number natural_order mp3_length command_line key_names
test-fuzz:
	cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DMELODANE_BACKEND=none \
	    -DMELODANE_TESTS=OFF -DMELODANE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build/fuzz -j $(JOBS)
	set -e; for h in $(FUZZ_HARNESSES); do \
	    mkdir -p build/fuzz/corpus/$$h build/fuzz/crashes; \
	    build/fuzz/tests/fuzz/$${h}_fuzz -max_total_time=$(FUZZ_SECONDS) -seed=$(FUZZ_SEED) \
	        -runs=$(FUZZ_RUNS) -print_final_stats=1 \
	        -artifact_prefix=build/fuzz/crashes/$$h- build/fuzz/corpus/$$h tests/fuzz/corpus/$$h \
	        2>build/fuzz/$$h.log || { tail -40 build/fuzz/$$h.log; exit 1; }; \
	    echo "$$h: $$(grep -o 'stat::number_of_executed_units: *[0-9]*' build/fuzz/$$h.log)"; \
	done

fuzz: deps
	$(MAKE) test-fuzz FUZZ_SECONDS=600 FUZZ_SEED=0 FUZZ_RUNS=-1

# Figures, not verdicts: the logic's start-up work on the fake backend, then the release
# programs watched from outside beside their yardsticks (docs/performance.md).
BENCH_RELEASE := -DMELODANE_BENCH=ON -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
bench-build:
	scripts/install-deps $(BENCH_PACKAGES)
	cmake -S . -B build/bench -DMELODANE_BACKEND=none $(BENCH_RELEASE)
	cmake --build build/bench -j $(JOBS) --target core_bench analysis_bench
	cmake -S . -B build/bench-linux -DMELODANE_BACKEND=linux -DMELODANE_TESTS=OFF $(BENCH_RELEASE)
	cmake --build build/bench-linux -j $(JOBS)

bench-build-win32:
	cmake -S . -B build/bench-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	    -DMELODANE_BACKEND=win32 -DMELODANE_TESTS=OFF $(BENCH_RELEASE)
	cmake --build build/bench-win32 -j $(JOBS)

bench: deps bench-build bench-build-win32
	build/bench/bench/core_bench
	bench/run --build build/bench-linux --wine-build build/bench-win32 --out build/bench-table.md

# Part of `make test`: every figure once, on tiny folders and short songs.
bench-smoke: bench-build
	build/bench/bench/core_bench --benchmark_min_time=0.01
	bench/run --build build/bench-linux --smoke --only ready,sound,slow,memory

# The commit built in two folders as it ships, the Windows package and the Linux program:
# the same bytes, no folder's path inside (scripts/check-reproducible).
test-reproducible:
	scripts/check-reproducible $(JOBS)

format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

# clang-tidy over every source file of the Linux build and its tests, findings as errors; the
# Windows backend adds its own sources (win32.mk).
tidy:
	cmake -S . -B build/tidy -DMELODANE_BACKEND=linux -DCMAKE_EXPORT_COMPILE_COMMANDS=ON $(WITH_TESTS) \
	    $(CMAKE_FLAGS)
	run-clang-tidy-14 -p build/tidy -j $(JOBS) -quiet \
	    '^$(CURDIR)/(app|window|songlist|playback|hotkeys|platform|text|tests|bench)/.*\.cpp$$'

clean:
	rm -rf build
