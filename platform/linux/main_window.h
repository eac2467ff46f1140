// The main window in Qt Widgets, built from the tables of window/layout.h.
#pragma once

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "app/app.h"
#include "platform/controls.h"
#include "platform/linux/qt_text.h"
#include "platform/linux/settings_dialog.h"
#include "platform/linux/steady_timer.h"
#include "platform/linux/window_controls.h"

namespace melodane::linux_backend {

class MainWindow final : public QWidget, public platform::Window {
public:
    MainWindow();
    ~MainWindow() override;

    std::string title() const override { return title_; }
    void setTitle(const std::string& title) override;
    void setToolTip(const std::string& text) override { QWidget::setToolTip(qt(text)); }
    bool processPendingMessages() override;
    void openSettingsDialog() override;
    // The dialog while it is open, for the tests; nullptr otherwise.
    SettingsDialog* settingsDialog() {
        return dialog_ && dialog_->isVisible() ? dialog_.get() : nullptr;
    }

    SongList& songList() { return songList_; }
    StatusLabel& statusLabel() { return statusLabel_; }
    PushButton& button(Name name);
    ProgressControl& progress() { return progress_; }
    ContextMenu& menu() { return menu_; }
    SteadyTimer& timer() { return timer_; }
    QTreeWidget& tree() { return tree_; }

    // Every event of the window and its controls goes to `app` from now on (nullptr: none).
    void bind(App* app);
    // Shows the window and runs the creation sequence. False when the window was closed
    // meanwhile, so that there is no window to run the message loop for.
    bool create();
    // Raised once, however the window goes away.
    void raiseDestroying();
    // The creation sequence runs (and may let other events through while it scans).
    bool creating() const { return creating_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The commands' keys run their commands while the menu is open, which takes the keyboard.
    bool menuKeyFilter(QEvent* event);

    QTreeWidget tree_;
    ElidingLabel label_;
    QProgressBar bar_;
    std::deque<QPushButton> buttonWidgets_;
    std::map<Name, PushButton> buttons_;
    SongList songList_;
    StatusLabel statusLabel_;
    ProgressControl progress_;
    ContextMenu menu_;
    SteadyTimer timer_;

    App* app_ = nullptr;
    std::unique_ptr<SettingsDialog> dialog_;  // the last one opened, dropped at the next
    std::string title_;
    bool creating_ = false;
    bool closeRequested_ = false;
    bool destroyingRaised_ = false;
};

}  // namespace melodane::linux_backend
