# The Windows program (Win32 API, one static .exe), cross-built with MinGW-w64 and tested under
# Wine: its packages, its build, its tests in a Chinese and a Western code page, and
# `make run-windows` on the demo folder.
WIN32_PACKAGES := g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 \
    wine wine64 gstreamer1.0-plugins-base gstreamer1.0-plugins-good locales \
    libxcursor1 libxi6 libxinerama1 libxrandr2 libxrender1 libxcomposite1 libxfixes3 \
    fonts-wine xvfb xauth xdotool x11-utils imagemagick fonts-wqy-microhei sox lame python3-pefile clang-14 bzip2 \
    pulseaudio pulseaudio-utils
# What `make dist-windows` needs: the cross compiler and CMake, no Wine and no test tools;
# patch and the tarballs' compressors for Debian's mpg123 source, Python for the zip.
WIN32_BUILD_PACKAGES := cmake make g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev \
    binutils-mingw-w64-x86-64 git patch bzip2 xz-utils python3
PACKAGES += $(WIN32_PACKAGES) $(WIN32_BUILD_PACKAGES)
TEST_TARGETS += build-windows test-windows check-windows-clang
# The build, the longest of `make test`, takes all JOBS; the others build build/win32 after it.
stage-build-windows: TEST_BUILD_JOBS = $(JOBS)
stage-check-windows-clang: | stage-build-windows
# The sessions play and record sound and press keys under Wine: they run once the builds and
# clang-tidy no longer load the machine, beside the Linux tests that wait for the same.
stage-test-windows: | stage-build-windows stage-check-windows-clang \
    $(filter stage-tidy stage-build-linux,$(addprefix stage-,$(TEST_TARGETS)))

WIN32_BUILD := build/win32
WIN32_SESSION := scripts/win32-session

.PHONY: windows build-windows dist-windows test-windows check-windows-clang tidy-windows \
    run-windows screenshot-windows

# Leaves the program at build/win32/Melodane.exe and its package for the halls at
# build/dist/Melodane-<version>-win64.zip, with the tests beside them.
windows: deps
	cmake -S . -B $(WIN32_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	    -DMELODANE_BACKEND=win32 -DCMAKE_BUILD_TYPE=Release -DMELODANE_DIST_DIR=$(CURDIR)/build/dist \
	    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON $(WITH_TESTS) $(CMAKE_FLAGS)
	cmake --build $(WIN32_BUILD) -j $(JOBS)

# make test's name for it.
build-windows: windows

# The package alone, built without the tests: only the cross compiler and CMake installed.
# Beside the zip, its source archive and SHA256SUMS over both (scripts/win32-source-archive).
dist-windows:
	scripts/install-deps $(WIN32_BUILD_PACKAGES)
	cmake -S . -B build/win32-dist -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	    -DMELODANE_BACKEND=win32 -DCMAKE_BUILD_TYPE=Release -DMELODANE_TESTS=OFF \
	    -DMELODANE_DIST_DIR=$(CURDIR)/build/dist $(CMAKE_FLAGS)
	cmake --build build/win32-dist -j $(JOBS) --target dist dist-source
	@ls -1 build/dist

# In the Chinese code page 936 and the Western 1252, side by side.
test-windows: windows
	scripts/win32-tests $(WIN32_BUILD) zh_CN.UTF-8 en_US.UTF-8

# A second compiler over the same sources: clang for MinGW-w64, syntax and warnings only.
check-windows-clang: windows
	scripts/win32-clang-check $(WIN32_BUILD)

# Part of `make tidy`: clang-tidy over the Windows sources, parsed as check-windows-clang parses
# them. The benchmarks' tools are a build of their own, since with the tests they would need the
# benchmark library for MinGW. The toolchain's GCC-only warning flags are no finding.
WIN32_TIDY_BUILD := build/tidy-win32
WIN32_TIDY_CONFIGURE := cmake -S . -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DMELODANE_BACKEND=win32 -DCMAKE_EXPORT_COMPILE_COMMANDS=ON $(WITH_TESTS) $(CMAKE_FLAGS)
WIN32_TIDY = run-clang-tidy-14 -j $(JOBS) -quiet -extra-arg=-Wno-unknown-warning-option \
    $(foreach a,$(shell scripts/win32-clang-check --target-args),-extra-arg=$(a))
tidy: tidy-windows
tidy-windows:
	$(WIN32_TIDY_CONFIGURE) -B $(WIN32_TIDY_BUILD)
	$(WIN32_TIDY_CONFIGURE) -B $(WIN32_TIDY_BUILD)-bench -DMELODANE_TESTS=OFF -DMELODANE_BENCH=ON
	$(WIN32_TIDY) -p $(WIN32_TIDY_BUILD) '^$(CURDIR)/(platform|tests)/win32/.*\.cpp$$'
	$(WIN32_TIDY) -p $(WIN32_TIDY_BUILD)-bench '^$(CURDIR)/bench/win32_[^/]*\.cpp$$'

# The program lives in the folder of its songs: a copy of it goes into demo/.
run-windows: deps windows
	scripts/make-demo demo
	cp $(WIN32_BUILD)/Melodane.exe demo/Melodane.exe
	$(WIN32_SESSION) --lang zh_CN.UTF-8 -- wine demo/Melodane.exe

# docs/screenshot-windows.png: the demo window under Xvfb, the first song playing.
screenshot-windows: deps windows
	scripts/make-demo demo
	cp $(WIN32_BUILD)/Melodane.exe demo/Melodane.exe
	$(WIN32_SESSION) --lang zh_CN.UTF-8 -- scripts/win32-screenshot demo/Melodane.exe \
	    docs/screenshot-windows.png
	$(WIN32_SESSION) --lang zh_CN.UTF-8 -- scripts/win32-display-screenshot demo/Melodane.exe \
	    $(WIN32_BUILD)/tests/win32/melodane_probe.exe docs/display-windows.png

# The end-to-end test once with a chain of 2,000 Down and Up presses in place of make test's
# 300: a long run, so not part of make test. Its log: build/win32-chain/session.log.
.PHONY: bench-wine-chain
bench-wine-chain: windows
	mkdir -p $(WIN32_BUILD)-chain
	echo 'subdirs("$(CURDIR)/$(WIN32_BUILD)")' >$(WIN32_BUILD)-chain/CTestTestfile.cmake
	MELODANE_E2E_PRESSES=2000 $(WIN32_SESSION) --lang zh_CN.UTF-8 -- ctest \
	    --test-dir $(WIN32_BUILD)-chain -R '^win32_end_to_end$$' --output-on-failure -V \
	    >$(WIN32_BUILD)-chain/session.log 2>&1 || { tail -n 40 $(WIN32_BUILD)-chain/session.log; exit 1; }
	grep 'chain of' $(WIN32_BUILD)-chain/session.log
