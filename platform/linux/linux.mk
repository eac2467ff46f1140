# The Linux program (Qt 6 window, libmpg123 + PulseAudio or ALSA player, X11 key grabs or the
# desktop portal's global shortcuts): its packages, its sanitized test build, `make run` on a demo
# folder, `make install`, `make uninstall` and `make deb`.
# Qt's translations: its own texts (the folder dialog's) in the user's language.
LINUX_PACKAGES := cmake g++ make pkg-config qt6-base-dev qt6-wayland qt6-translations-l10n \
    libmpg123-dev libebur128-dev libpulse-dev libasound2-dev libicu-dev libxcb1-dev \
    libxcb-keysyms1-dev libxcb-xkb-dev fonts-wqy-microhei git
LINUX_DEMO_PACKAGES := sox lame
# The tests start their own X server, Wayland compositor, sound server and session bus (with
# a fake portal, or an accessibility bus to read the window through; gdbus and dbus-send call
# the program on it), and check what `make install` and `make deb` leave (lintian for the
# package).
LINUX_TEST_PACKAGES := libxcb-xtest0-dev xvfb xauth xdotool pulseaudio pulseaudio-utils \
    weston dbus-daemon dbus-bin libglib2.0-bin python3-dbus python3-gi at-spi2-core \
    gir1.2-atspi-2.0 desktop-file-utils appstream man-db dpkg-dev file lintian
PACKAGES += $(LINUX_PACKAGES) $(LINUX_DEMO_PACKAGES) $(LINUX_TEST_PACKAGES)
TEST_TARGETS += build-linux test-linux test-install test-deb
# Both build and install from build/deb.
stage-test-deb: | stage-test-install
# The tests that press keys and wait for the window run once the builds and clang-tidy no longer
# load the machine: their own build goes beside the others.
stage-test-linux: | stage-build-linux $(filter stage-tidy,$(addprefix stage-,$(TEST_TARGETS)))

PREFIX ?= /usr/local
DESTDIR ?=
LINUX_RELEASE := build/linux-release

.PHONY: deps-linux build-linux test-linux build-linux-release run screenshot-linux install \
    uninstall deb test-install test-deb bench-settings

# Only what the Linux program needs: no cross compiler, no Wine, no test servers.
deps-linux:
	scripts/install-deps $(LINUX_PACKAGES)

build-linux:
	cmake -S . -B build/linux -DMELODANE_BACKEND=linux -DMELODANE_SANITIZE=ON $(WITH_TESTS) $(CMAKE_FLAGS)
	cmake --build build/linux -j $(JOBS)

# The tests start their own servers (display, sound server and its sink, buses, compositor,
# each on a socket or display number of its own), so they run side by side; ahead of the
# compilers beside them (where the user may raise it), so that the sound they play and record
# does not starve.
test-linux: build-linux
	nice -n -10 ctest --test-dir build/linux --output-on-failure -j $(JOBS) -LE case

# Built with Debian's hardening flags (fortify, stack protector, relro and bindnow), as
# dpkg-buildflags gives them, whether installed from here or from the .deb. The backend is the
# plain configure's own, so that what make install and make test-install check is what a
# packager's `cmake -S . -B build` builds.
DEB_BUILDFLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
build-linux-release: deps-linux
	scripts/install-deps dpkg-dev
	cmake -S . -B $(LINUX_RELEASE) -DMELODANE_TESTS=OFF \
	    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	    -DCMAKE_CXX_FLAGS="$$($(DEB_BUILDFLAGS) CPPFLAGS) $$($(DEB_BUILDFLAGS) CXXFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_BUILDFLAGS) LDFLAGS)"
	cmake --build $(LINUX_RELEASE) -j $(JOBS) --target melodane

# The binary, the desktop file, the icons, the AppStream metainfo, the man page, the copyright
# file and the changelog.
install: build-linux-release
	DESTDIR=$(DESTDIR) cmake --install $(LINUX_RELEASE)

# What the last `make install` from this build listed (the same PREFIX and DESTDIR), and the
# folder of its own that it made.
uninstall:
	@test -f $(LINUX_RELEASE)/install_manifest.txt || \
	    { echo "no make install from $(LINUX_RELEASE) to undo" >&2; exit 1; }
	@# The list names the files without DESTDIR and has no line end after the last.
	while IFS= read -r file || [ -n "$$file" ]; do \
	    case $$file in "$(DESTDIR)"/*) ;; *) file="$(DESTDIR)$$file" ;; esac; \
	    rm -fv "$$file"; \
	done <$(LINUX_RELEASE)/install_manifest.txt
	rmdir --ignore-fail-on-non-empty $(DESTDIR)$(PREFIX)/share/doc/melodane 2>/dev/null || true
	rm -f $(LINUX_RELEASE)/install_manifest.txt

# build/deb/melodane_<version>-1_<arch>.deb, its dependencies found by dpkg-shlibdeps.
deb:
	$(MAKE) build-linux-release PREFIX=/usr LINUX_RELEASE=build/deb
	scripts/install-deps dpkg-dev file
	rm -f build/deb/melodane_*.deb
	cd build/deb && cpack -G DEB

# Installed into a folder of its own, checked by the validators, started there and removed.
test-install:
	rm -rf build/stage
	$(MAKE) install PREFIX=/usr DESTDIR=$(CURDIR)/build/stage LINUX_RELEASE=build/deb
	tests/linux/install_test.sh build/stage \
	    $(MAKE) --no-print-directory uninstall PREFIX=/usr DESTDIR=$(CURDIR)/build/stage \
	    LINUX_RELEASE=build/deb

# Checked by lintian, installed on this machine with apt, started, and removed again.
test-deb: deb
	tests/linux/deb_test.sh build/deb/melodane_*.deb

# The program lives in the folder of its songs: a copy of it goes into demo/.
run: build-linux-release
	scripts/install-deps $(LINUX_DEMO_PACKAGES)
	scripts/make-demo demo
	cp $(LINUX_RELEASE)/platform/linux/melodane demo/melodane
	cd demo && ./melodane

# docs/screenshot-linux.png and docs/display-linux.png: the demo window under Xvfb, the first
# song playing; the large display, the third.
screenshot-linux: deps build-linux-release
	scripts/make-demo demo
	cp $(LINUX_RELEASE)/platform/linux/melodane demo/melodane
	scripts/linux-screenshot demo/melodane docs/screenshot-linux.png
	scripts/linux-display-screenshot demo/melodane docs/display-linux.png

# Figures: the mode load's read and one mark's write of a 100 MB settings file, against reading
# and copying it plainly.
bench-settings: deps
	scripts/install-deps libbenchmark-dev
	cmake -S . -B build/linux-bench -DMELODANE_BACKEND=linux -DMELODANE_BENCH=ON \
	    -DCMAKE_BUILD_TYPE=Release
	cmake --build build/linux-bench -j $(JOBS) --target settings_file_bench
	build/linux-bench/bench/settings_file_bench 100 5 songs
	build/linux-bench/bench/settings_file_bench 100 5 other
