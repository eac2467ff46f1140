// The large display: a top-level window of its own, which never takes the focus, its type
// scaled to its height, its place and size kept in ~/.config/Melodane for the next start.
#pragma once

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/display.h"
#include "platform/linux/main_window.h"
#include "platform/log.h"
#include "platform/media_player.h"
#include "window/display_layout.h"

namespace melodane::linux_backend {

class DisplayWindow final : public QWidget, public platform::DisplayWindow {
public:
    DisplayWindow();
    ~DisplayWindow() override;
    DisplayWindow(const DisplayWindow&) = delete;
    DisplayWindow& operator=(const DisplayWindow&) = delete;

    bool isOpen() const override { return isVisible(); }
    void open() override;
    void close() override;
    void show(const platform::DisplayContent& content) override;

    // Raised when the user closed the window.
    std::function<void()> onClosedByUser;
    // Hears of a place and size that could not be kept.
    platform::Log* log = nullptr;
    // What the device has played, read for the meter while the window is open.
    std::function<std::optional<platform::MediaPlayer::Meter>()> readMeter;
    const platform::DisplayContent& content() const { return content_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void saveGeometry() const;
    void layOut();
    QWidget& child(DisplayPart part);
    void fitTexts();
    void fit(QLabel& label, DisplayPart part);
    void showLastSeconds(bool red);
    void showMeter();

    ElidingLabel song_;
    QLabel time_;
    QProgressBar bar_;
    ElidingLabel next_;
    ElidingLabel chain_;
    QLabel sound_;
    QWidget meter_;  // the peak's bar above the loudness's
    QProgressBar peak_;
    QProgressBar loudness_;
    bool peakRed_ = false;
    QTimer meterTimer_;
    platform::DisplayContent content_;
    bool closingItself_ = false;
    bool placeRestored_ = false;
};

}  // namespace melodane::linux_backend
