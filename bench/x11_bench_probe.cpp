// The benchmark's eyes and hands on X11, from outside the program:
//   x11_bench_probe ready SECONDS PROGRAM [ARGS...]
//       starts PROGRAM and prints "ready MS PID" once another client holds the Down key (the
//       last hot key the program takes), then "rss KB" a second later, and ends it
//   x11_bench_probe held
//       exit 0 when another client holds the Down key, else 1
//   x11_bench_probe keys
//       presses Right through XTest for every line read from stdin, and prints the
//       CLOCK_MONOTONIC time in seconds at which the press was sent; a line that names a key
//       (Down, Up, Left, F12) presses that one instead
//   x11_bench_probe ping SECONDS PID [press]
//       sends _NET_WM_PING to the shown window of process PID every 10 ms for SECONDS, each
//       once the last was answered, and prints "ping MAX MEDIAN COUNT" (ms); with "press" it
//       first presses Right and prints "pressed T" (CLOCK_MONOTONIC seconds)
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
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

void press(const Display& d, xcb_keycode_t code) {
    xcb_test_fake_input(d.c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(d.c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(d.c);
}

int keys() {
    const Display d;
    const xcb_keycode_t right = d.keycode(XK_Right);
    const xcb_keycode_t down = d.keycode(XK_Down);
    const xcb_keycode_t up = d.keycode(XK_Up);
    const xcb_keycode_t left = d.keycode(XK_Left);
    const xcb_keycode_t f12 = d.keycode(XK_F12);
    if (right == 0) return 2;
    for (std::string line; std::getline(std::cin, line);) {
        press(d, line == "Down"   ? down
                 : line == "Up"   ? up
                 : line == "Left" ? left
                 : line == "F12"  ? f12
                                  : right);
        std::printf("%.6f\n", monotonicSeconds());
        std::fflush(stdout);
    }
    return 0;
}

xcb_atom_t atom(const Display& d, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(
        d.c, xcb_intern_atom(d.c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The viewable top-level window whose _NET_WM_PID is pid.
xcb_window_t windowOf(const Display& d, std::uint32_t pid) {
    const xcb_atom_t pidAtom = atom(d, "_NET_WM_PID");
    const std::unique_ptr<xcb_query_tree_reply_t, FreeDeleter> tree(
        xcb_query_tree_reply(d.c, xcb_query_tree(d.c, d.root), nullptr));
    if (!tree) return XCB_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> owner(xcb_get_property_reply(
            d.c, xcb_get_property(d.c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!owner || xcb_get_property_value_length(owner.get()) != 4) continue;
        std::uint32_t value = 0;
        std::memcpy(&value, xcb_get_property_value(owner.get()), 4);
        const std::unique_ptr<xcb_get_window_attributes_reply_t, FreeDeleter> attributes(
            xcb_get_window_attributes_reply(d.c, xcb_get_window_attributes(d.c, children[i]),
                                            nullptr));
        if (value == pid && attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            return children[i];
    }
    return XCB_NONE;
}

// The window's answer: its toolkit sends the ping back to the root window, which we watch.
bool answered(const Display& d, xcb_atom_t ping, std::uint32_t sequence, double until) {
    for (;;) {
        while (const std::unique_ptr<xcb_generic_event_t, FreeDeleter> event{
            xcb_poll_for_event(d.c)}) {
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) continue;
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
            if (message->window == d.root && message->data.data32[0] == ping &&
                message->data.data32[1] == sequence)
                return true;
        }
        const double left = until - monotonicSeconds();
        if (left <= 0 || xcb_connection_has_error(d.c)) return false;
        pollfd fd{xcb_get_file_descriptor(d.c), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left * 1000) + 1);
    }
}

int pings(double seconds, std::uint32_t pid, bool pressFirst) {
    const Display d;
    const xcb_window_t window = windowOf(d, pid);
    if (window == XCB_NONE) return 2;
    const xcb_atom_t protocols = atom(d, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(d, "_NET_WM_PING");
    // Toolkits answer with either mask (Qt: structure notify with substructure redirect).
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(d.c, d.root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(d.c);
    if (pressFirst) {
        press(d, d.keycode(XK_Right));
        std::printf("pressed %.6f\n", monotonicSeconds());
        std::fflush(stdout);
    }
    std::vector<double> times;
    const double end = monotonicSeconds() + seconds;
    for (std::uint32_t sequence = 1; monotonicSeconds() < end; ++sequence) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = sequence;
        message.data.data32[2] = window;
        const double sent = monotonicSeconds();
        xcb_send_event(d.c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(d.c);
        if (!answered(d, ping, sequence, sent + 10.0)) {
            std::printf("unanswered\n");
            return 1;
        }
        times.push_back((monotonicSeconds() - sent) * 1000.0);
        const double next = sent + 0.010;
        const double wait = next - monotonicSeconds();
        if (wait > 0) usleep(static_cast<useconds_t>(wait * 1e6));
    }
    if (times.empty()) return 1;
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("ping %.2f %.2f %zu\n", sorted.back(), sorted[sorted.size() / 2], sorted.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "ready" && argc > 3) return ready(std::atof(argv[2]), argv + 3);
    if (mode == "held") return held();
    if (mode == "keys") return keys();
    if (mode == "ping" && argc > 3)
        return pings(std::atof(argv[2]), static_cast<std::uint32_t>(std::atol(argv[3])),
                     argc > 4 && std::string(argv[4]) == "press");
    std::fprintf(stderr,
                 "usage: x11_bench_probe ready SECONDS PROGRAM [ARGS...] | held | keys | "
                 "ping SECONDS PID [press]\n");
    return 2;
}
