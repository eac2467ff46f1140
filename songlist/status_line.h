#pragma once

#include <string>

#include "platform/controls.h"

namespace melodane {

// The status label with a note that outlasts the countdown: while a note is held the label
// shows it, and what playback writes meanwhile is kept behind it and shown once the note goes.
class StatusLine final : public platform::Label {
public:
    explicit StatusLine(platform::Label& label) : label_(label) {}

    std::string text() const override { return label_.text(); }
    void setText(const std::string& text) override {
        behind_ = text;
        if (!held_) label_.setText(text);
    }

    // Shows `note` until release(); a second note replaces the first.
    void hold(const std::string& note) {
        if (!held_) behind_ = label_.text();
        held_ = true;
        label_.setText(note);
    }
    // The label shows what was written behind the note, or what it showed before it.
    void release() {
        if (!held_) return;
        held_ = false;
        label_.setText(behind_);
    }
    bool holds() const { return held_; }

private:
    platform::Label& label_;
    std::string behind_;
    bool held_ = false;
};

}  // namespace melodane
