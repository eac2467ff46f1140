# The Linux program (Qt 6 window, libmpg123 + PulseAudio or ALSA player, X11 key grabs or the
# desktop portal's global shortcuts): its packages, its sanitized test build, `make run` on a demo
# folder, `make install` and `make deb`.
LINUX_PACKAGES := cmake g++ make pkg-config qt6-base-dev qt6-wayland libmpg123-dev libpulse-dev \
    libasound2-dev libxcb1-dev libxcb-keysyms1-dev libxcb-xkb-dev fonts-wqy-microhei
LINUX_DEMO_PACKAGES := sox lame
# The tests start their own X server, Wayland compositor, sound server and session bus (with
# a fake portal, or an accessibility bus to read the window through), and check what
# `make install` and `make deb` leave.
LINUX_TEST_PACKAGES := libxcb-xtest0-dev xvfb xauth xdotool pulseaudio pulseaudio-utils \
    weston dbus-daemon dbus-bin python3-dbus python3-gi at-spi2-core gir1.2-atspi-2.0 \
    desktop-file-utils appstream man-db dpkg-dev file
PACKAGES += $(LINUX_PACKAGES) $(LINUX_DEMO_PACKAGES) $(LINUX_TEST_PACKAGES)
TEST_TARGETS += test-linux test-install test-deb

PREFIX ?= /usr/local
DESTDIR ?=
LINUX_RELEASE := build/linux-release

.PHONY: deps-linux build-linux test-linux build-linux-release run screenshot-linux install \
    deb test-install test-deb bench-settings

# Only what the Linux program needs: no cross compiler, no Wine, no test servers.
deps-linux:
	scripts/install-deps $(LINUX_PACKAGES)

build-linux:
	cmake -S . -B build/linux -DMELODANE_BACKEND=linux -DMELODANE_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build/linux -j $(JOBS)

# The tests start their own servers; nothing needs to run beforehand.
test-linux: build-linux
	ctest --test-dir build/linux --output-on-failure

build-linux-release: deps-linux
	cmake -S . -B $(LINUX_RELEASE) -DMELODANE_BACKEND=linux -DMELODANE_TESTS=OFF \
	    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(LINUX_RELEASE) -j $(JOBS) --target melodane

# The binary, the desktop file, the icons, the AppStream metainfo and the man page.
install: build-linux-release
	DESTDIR=$(DESTDIR) cmake --install $(LINUX_RELEASE)

# build/deb/melodane_<version>_<arch>.deb, its dependencies found by dpkg-shlibdeps.
deb: deps-linux
	scripts/install-deps dpkg-dev file
	cmake -S . -B build/deb -DMELODANE_BACKEND=linux -DMELODANE_TESTS=OFF \
	    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build build/deb -j $(JOBS) --target melodane
	cd build/deb && cpack -G DEB

# Installed into a folder of its own, then checked by the validators and started there.
test-install:
	rm -rf build/stage
	$(MAKE) install PREFIX=/usr DESTDIR=$(CURDIR)/build/stage LINUX_RELEASE=build/deb
	tests/linux/install_test.sh build/stage

# Installed on this machine with apt, started, and removed again.
test-deb: deb
	tests/linux/deb_test.sh build/deb/melodane_*.deb

# The program lives in the folder of its songs: a copy of it goes into demo/.
run: build-linux-release
	scripts/install-deps $(LINUX_DEMO_PACKAGES)
	scripts/make-demo demo
	cp $(LINUX_RELEASE)/platform/linux/melodane demo/melodane
	cd demo && ./melodane

# docs/screenshot-linux.png: the demo window under Xvfb, the first song playing.
screenshot-linux: deps build-linux-release
	scripts/make-demo demo
	cp $(LINUX_RELEASE)/platform/linux/melodane demo/melodane
	scripts/linux-screenshot demo/melodane docs/screenshot-linux.png

# Figures: the mode load's read and one mark's write of a 100 MB settings file, against reading
# and copying it plainly.
bench-settings: deps
	scripts/install-deps libbenchmark-dev
	cmake -S . -B build/linux-bench -DMELODANE_BACKEND=linux -DMELODANE_BENCH=ON \
	    -DCMAKE_BUILD_TYPE=Release
	cmake --build build/linux-bench -j $(JOBS) --target settings_file_bench
	build/linux-bench/bench/settings_file_bench 100 5 songs
	build/linux-bench/bench/settings_file_bench 100 5 other
