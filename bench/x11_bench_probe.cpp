// The benchmark's eyes and hands on X11, from outside the program:
//   x11_bench_probe ready SECONDS PROGRAM [ARGS...]
//       starts PROGRAM and prints "ready MS PID" once another client holds the Down key (the
//       last hot key the program takes), then "rss KB" a second later, and ends it
//   x11_bench_probe held
//       exit 0 when another client holds the Down key, else 1
//   x11_bench_probe keys
//       presses Right through XTest for every line read from stdin, and prints the
//       CLOCK_MONOTONIC time in seconds at which the press was sent
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

struct Display {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    ~Display() { xcb_disconnect(c); }
    xcb_keycode_t keycode(xcb_keysym_t sym) const {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
        const std::unique_ptr<xcb_keycode_t, FreeDeleter> codes(
            xcb_key_symbols_get_keycode(symbols, sym));
        xcb_key_symbols_free(symbols);
        return codes ? codes.get()[0] : 0;
    }
};

double monotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Grab and release travel in one write, so the server handles them back to back: the probe
// never holds the key at a moment the program could ask for it.
bool heldElsewhere(const Display& d, xcb_keycode_t code) {
    const xcb_void_cookie_t grab =
        xcb_grab_key_checked(d.c, 1, d.root, 0, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_ungrab_key(d.c, code, d.root, 0);
    const std::unique_ptr<xcb_generic_error_t, FreeDeleter> error(xcb_request_check(d.c, grab));
    return error && error->error_code == 10;  // BadAccess
}

long rssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

int ready(double seconds, char** argv) {
    const Display d;
    const xcb_keycode_t down = d.keycode(XK_Down);
    if (xcb_connection_has_error(d.c) || down == 0) return 2;
    if (heldElsewhere(d, down)) return 2;
    const double start = monotonicSeconds();
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[0], argv);
        _exit(127);
    }
    bool seen = false;
    while (monotonicSeconds() - start < seconds) {
        if (heldElsewhere(d, down)) {
            seen = true;
            break;
        }
        if (waitpid(child, nullptr, WNOHANG) == child) return 3;
        usleep(1000);
    }
    if (seen) {
        std::printf("ready %.1f %d\n", (monotonicSeconds() - start) * 1000.0, child);
        std::fflush(stdout);
        sleep(1);
        std::printf("rss %ld\n", rssKb(child));
    } else {
        std::printf("timeout\n");
    }
    std::fflush(stdout);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return seen ? 0 : 1;
}

int held() {
    const Display d;
    return heldElsewhere(d, d.keycode(XK_Down)) ? 0 : 1;
}

int keys() {
    const Display d;
    const xcb_keycode_t right = d.keycode(XK_Right);
    if (right == 0) return 2;
    for (std::string line; std::getline(std::cin, line);) {
        xcb_test_fake_input(d.c, XCB_KEY_PRESS, right, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(d.c, XCB_KEY_RELEASE, right, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(d.c);
        std::printf("%.6f\n", monotonicSeconds());
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "ready" && argc > 3) return ready(std::atof(argv[2]), argv + 3);
    if (mode == "held") return held();
    if (mode == "keys") return keys();
    std::fprintf(stderr, "usage: x11_bench_probe ready SECONDS PROGRAM [ARGS...] | held | keys\n");
    return 2;
}
