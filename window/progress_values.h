// What every backend's progress bar holds and shows, so that the controls agree to the value.
#pragma once

#include <algorithm>

namespace melodane {

// The maximum and position as the logic wrote them, a negative value held as 0; and the range
// a bar control draws them in, where a maximum of 0 is an empty bar rather than a busy one.
class ProgressValues {
public:
    explicit ProgressValues(int maximum = 0) : maximum_(std::max(maximum, 0)) {}

    int maximum() const { return maximum_; }
    int position() const { return position_; }
    void setMaximum(int maximum) { maximum_ = std::max(maximum, 0); }
    void setPosition(int position) { position_ = std::max(position, 0); }

    // A range of 0 to 0 draws as a busy indicator on some toolkits: 0 of 1 is empty.
    int shownMaximum() const { return std::max(maximum_, 1); }
    // The position read back may lie above the maximum; the bar is full then.
    int shownPosition() const { return maximum_ == 0 ? 0 : std::min(position_, maximum_); }

private:
    int maximum_;
    int position_ = 0;
};

}  // namespace melodane
