// When a hot key runs its command: once when it goes down, never again until it is seen up,
// however the system repeats it. Every backend's hot keys and the Linux menu's keys share it.
#pragma once

#include <set>

namespace melodane {

// The keys that are down, each as the number its backend knows it by (a key code, a hot key
// id). A press of a key that is down already is the auto-repeat of a held key.
class HeldKeys {
public:
    // A press: true when its command is to run. `autoRepeat`: the system itself marks the press
    // as a repeat, which runs nothing whether or not the key was seen going down.
    bool press(int key, bool autoRepeat = false);
    // The key went up, so that its next press runs again. A release the system marks as part
    // of an auto-repeat (Qt sends one before each repeated press) releases nothing.
    void release(int key, bool autoRepeat = false);
    // The keys were released or registered anew, or whoever reported them stopped doing so:
    // a release that would have come goes elsewhere.
    void releaseAll() { down_.clear(); }
    bool isHeld(int key) const { return down_.contains(key); }
    bool empty() const { return down_.empty(); }

private:
    std::set<int> down_;
};

}  // namespace melodane
