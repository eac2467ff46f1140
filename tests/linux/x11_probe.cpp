// "Another X client" for the end-to-end test:
//   x11_probe listen        a window that prints the name of every arrow key it receives
//   x11_probe grab [KEY...] exit 0 when this client can grab every key named as the settings
//                           file names them (by default the four arrows), else 1
//   x11_probe close WINDOW  asks a window to close, as a title bar's close button does
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hotkeys/key_names.h"
#include "platform/linux/xcb_hot_keys.h"

namespace {

using namespace melodane::linux_backend;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }  // NOLINT(cppcoreguidelines-*)
};

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_screen_t* screenOf(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

int grabAll(xcb_connection_t* c, int count, char** names) {
    KeyGrabber grabber(c);
    std::vector<melodane::platform::Key> keys;
    for (int i = 0; i < count; ++i) {
        const auto key = melodane::parseKey(names[i]);
        if (!key || key->none()) return 2;
        keys.push_back(*key);
    }
    if (keys.empty()) {
        using melodane::platform::KeyCode;
        keys = {KeyCode::Left, KeyCode::Up, KeyCode::Right, KeyCode::Down};
    }
    for (const auto key : keys) {
        if (!grabber.grab(grabber.keycodesOf(keysymOf(key.code)), grabber.maskOf(key.modifiers)))
            return 1;
    }
    return 0;
}

int closeWindow(xcb_connection_t* c, xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(c, "WM_PROTOCOLS");
    message.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t sent = xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                          reinterpret_cast<const char*>(&message));
    // Waits for the server's answer: a client that exits right after its last write may have
    // that request dropped by the server, which sees the hang-up first.
    const std::unique_ptr<xcb_generic_error_t, FreeDeleter> error(xcb_request_check(c, sent));
    return error ? 1 : 0;
}

int listen(xcb_connection_t* c) {
    xcb_screen_t* screen = screenOf(c);
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel,
                               XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 400, 50, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const char title[] = "melodane-probe";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    xcb_map_window(c, window);
    xcb_flush(c);
    KeyGrabber keys(c);  // only for its keycode lookup
    const std::map<std::string, xcb_keysym_t> arrows = {
        {"Left", XK_Left}, {"Up", XK_Up}, {"Right", XK_Right}, {"Down", XK_Down}};
    std::cout << "window " << window << std::endl;
    while (auto* raw = xcb_wait_for_event(c)) {
        const std::unique_ptr<xcb_generic_event_t, FreeDeleter> event(raw);
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS) continue;
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
        for (const auto& [name, keysym] : arrows) {
            for (const xcb_keycode_t code : keys.keycodesOf(keysym)) {
                if (code == press->detail) std::cout << name << std::endl;
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const XcbConnection connection = connectToDisplay();
    if (!connection || argc < 2) {
        std::cerr << "usage: x11_probe listen | grab | close WINDOW (needs $DISPLAY)\n";
        return 2;
    }
    const std::string command = argv[1];
    if (command == "listen") return listen(connection.get());
    if (command == "grab") return grabAll(connection.get(), argc - 2, argv + 2);
    if (command == "close" && argc == 3) {
        return closeWindow(connection.get(), static_cast<xcb_window_t>(std::stoul(argv[2])));
    }
    return 2;
}
