# The Linux program (Qt 6 window, libmpg123 + PulseAudio player, X11 key grabs): its packages, its
# sanitized test build, and `make run` on a demo folder.
LINUX_PACKAGES := pkg-config qt6-base-dev libmpg123-dev libpulse-dev libxcb1-dev \
    libxcb-keysyms1-dev libxcb-xkb-dev libxcb-xtest0-dev fonts-wqy-microhei \
    xvfb xauth xdotool pulseaudio pulseaudio-utils sox lame
PACKAGES += $(LINUX_PACKAGES)
TEST_TARGETS += test-linux

.PHONY: build-linux test-linux build-linux-release run screenshot-linux

build-linux:
	cmake -S . -B build/linux -DMELODANE_BACKEND=linux -DMELODANE_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build/linux -j $(JOBS)

# The tests start their own Xvfb and PulseAudio; nothing needs to run beforehand.
test-linux: build-linux
	ctest --test-dir build/linux --output-on-failure

build-linux-release:
	cmake -S . -B build/linux-release -DMELODANE_BACKEND=linux -DMELODANE_TESTS=OFF \
	    -DCMAKE_BUILD_TYPE=Release
	cmake --build build/linux-release -j $(JOBS) --target melodane

# The program lives in the folder of its songs: a copy of it goes into demo/.
run: deps build-linux-release
	scripts/make-demo demo
	cp build/linux-release/platform/linux/melodane demo/melodane
	cd demo && ./melodane

# docs/screenshot-linux.png: the demo window under Xvfb, the first song playing.
screenshot-linux: deps build-linux-release
	scripts/make-demo demo
	cp build/linux-release/platform/linux/melodane demo/melodane
	scripts/linux-screenshot demo/melodane docs/screenshot-linux.png
