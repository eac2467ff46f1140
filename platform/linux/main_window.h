// The main window in Qt Widgets, built from the tables of window/layout.h, and the controls the
// logic drives. Texts are kept as the logic wrote them, so that every byte reads back; Qt
// only shows them.
#pragma once

#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <chrono>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/controls.h"
#include "platform/linux/icu_collator.h"
#include "platform/linux/settings_dialog.h"
#include "platform/linux/steady_timer.h"
#include "window/block_list.h"
#include "window/progress_values.h"

namespace melodane::linux_backend {

class SongRow;

// The rows live here, in order; the tree gets them in one go, at most every so often while
// rows are being added (a tree told of each insert lays all its rows out again at every pass
// over the events, and moves all rows below each new one), and before anything reads the tree.
class SongList final : public platform::ListView {
public:
    explicit SongList(QTreeWidget& tree);
    SongList(const SongList&) = delete;
    SongList& operator=(const SongList&) = delete;
    ~SongList() override;
    int rowCount() const override;
    int insertRow(int position, const std::string& caption) override;
    std::string cell(int row, int column) const override;
    void setCell(int row, int column, const std::string& text) override;
    int currentRow() const override;
    void setCurrentRow(int row) override;
    void ensureVisible(int row) override;
    void setFocus() override;
    // The tree shows every row now.
    void showAllRows() const;

private:
    QTreeWidgetItem* item(int row);
    void showRowsWhenDue();

    QTreeWidget& tree_;
    IcuCollator collator_;      // the user's order, for every row of this list
    BlockList<SongRow*> rows_;  // owned here while the tree lacks them, by the tree once in it
    mutable bool treeBehind_ = false;
    QTimer showTimer_;
    mutable std::chrono::steady_clock::time_point shownAt_{};
    mutable std::chrono::steady_clock::duration showCost_{};
};

// Draws its text elided in the middle when it is too wide, so that both ends (the countdown)
// stay in view; text() and what a screen reader hears stay the whole text.
class ElidingLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class StatusLabel final : public platform::Label {
public:
    explicit StatusLabel(QLabel& label) : label_(label) {}
    std::string text() const override { return text_; }
    void setText(const std::string& text) override;

private:
    QLabel& label_;
    std::string text_;
};

class PushButton final : public platform::Button {
public:
    PushButton(QPushButton& button, std::string caption);
    std::string caption() const override { return caption_; }
    void setCaption(const std::string& caption) override;

private:
    QPushButton& button_;
    std::string caption_;
};

// Keeps the written values itself: QProgressBar clamps the position and shows a busy
// indicator for a range of 0 to 0.
class ProgressControl final : public platform::ProgressBar {
public:
    ProgressControl(QProgressBar& bar, int maximum);
    int maximum() const override { return values_.maximum(); }
    void setMaximum(int maximum) override;
    int position() const override { return values_.position(); }
    void setPosition(int position) override;

private:
    void show();
    QProgressBar& bar_;
    ProgressValues values_;
};

class ContextMenu final : public platform::PopupMenu {
public:
    explicit ContextMenu(QWidget& owner);
    bool isChecked(Name item) const override { return checked_.count(item) != 0; }
    void setChecked(Name item, bool checked) override;
    void popupAtCursor() override;

    // Raised when the user chooses an item.
    std::function<void(Name)> onSelected;
    QMenu& root() { return menus_.front(); }
    std::list<QMenu>& menus() { return menus_; }

private:
    std::list<QMenu> menus_;  // the hidden top level first, then the submenus
    std::map<Name, QAction*> actions_;
    std::set<Name> checked_;
};

class MainWindow final : public QWidget, public platform::Window {
public:
    MainWindow();
    ~MainWindow() override;

    std::string title() const override { return title_; }
    void setTitle(const std::string& title) override;
    void setToolTip(const std::string& text) override {
        QWidget::setToolTip(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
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
