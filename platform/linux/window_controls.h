// The controls of the main window that the logic drives. Texts are kept as the logic wrote them,
// so that every byte reads back; Qt only shows them.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>

#include "platform/controls.h"
#include "platform/linux/linux_collator.h"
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
    LinuxCollator collator_;    // the user's order, for every row of this list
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
    bool isEnabled(Name item) const override;
    void setEnabled(Name item, bool enabled) override;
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

}  // namespace melodane::linux_backend
