#include "platform/linux/window_controls.h"

#include <QCursor>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/linux/qt_text.h"
#include "songlist/natural_order.h"
#include "window/layout.h"

namespace melodane::linux_backend {

// The exact bytes of a cell are what the row keeps: a file name need not be valid UTF-8, and
// the logic opens the path it reads back; the tree is shown their text. Writing a cell does
// not go through Qt 6.4's item data, whose change signal looks the row up among all rows (a
// linear search once rows have been inserted above it), which made filling thousands of rows
// quadratic. Nothing of the tree depends on the texts but the painting.
class SongRow final : public QTreeWidgetItem {
public:
    explicit SongRow(int columns)
        : QTreeWidgetItem(QTreeWidgetItem::UserType), bytes(static_cast<size_t>(columns)) {}
    QVariant data(int column, int role) const override {
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && column >= 0 &&
            column < static_cast<int>(bytes.size())) {
            return qt(bytes[static_cast<size_t>(column)]);
        }
        return QTreeWidgetItem::data(column, role);
    }
    std::vector<std::string> bytes;
    std::string key;  // the naturalKey of bytes[0]
};

namespace {

// How much of the scan's time may go to showing the rows so far: at most a tenth.
constexpr int kShowEvery = 10;
constexpr auto kShowAtLeastEvery = std::chrono::milliseconds(15);

}  // namespace

// ---------------------------------------------------------------- song list

SongList::SongList(QTreeWidget& tree) : tree_(tree) {
    showTimer_.setSingleShot(true);
    QObject::connect(&showTimer_, &QTimer::timeout, [this] { showRowsWhenDue(); });
}

SongList::~SongList() {
    // The tree gives back the rows it has; all are deleted here.
    (void)tree_.invisibleRootItem()->takeChildren();
    rows_.forEach([](SongRow* row) { delete row; });  // NOLINT(cppcoreguidelines-owning-memory)
}

QTreeWidgetItem* SongList::item(int row) {
    if (row < 0 || row >= rowCount()) return nullptr;
    showAllRows();
    return tree_.topLevelItem(row);
}

int SongList::rowCount() const { return rows_.size(); }

int SongList::insertRow(int /*position*/, const std::string& caption) {
    // Qt's own sorting knows no natural order; each row goes straight to its place instead.
    auto row = std::make_unique<SongRow>(tree_.columnCount());
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    row->bytes[0] = caption;
    row->key = naturalKey(caption, collator_);
    const int at = rows_.upperBound(row.get(), [](const SongRow* a, const SongRow* b) {
        return naturalCompare(KeyedName{a->key, a->bytes[0]}, KeyedName{b->key, b->bytes[0]}) < 0;
    });
    rows_.insert(at, row.release());
    treeBehind_ = true;
    if (!showTimer_.isActive()) showTimer_.start(0);
    return at;
}

void SongList::showRowsWhenDue() {
    if (!treeBehind_) return;
    const auto since = std::chrono::steady_clock::now() - shownAt_;
    const auto due =
        std::max<std::chrono::steady_clock::duration>(kShowAtLeastEvery, kShowEvery * showCost_);
    if (since < due) {
        showTimer_.start(
            static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due - since).count()));
        return;
    }
    showAllRows();
}

void SongList::showAllRows() const {
    if (!treeBehind_) return;
    const auto start = std::chrono::steady_clock::now();
    // A row selected while rows come in (a click during the scan) stays selected, and the
    // view where it was.
    const auto selected = tree_.selectedItems();
    QTreeWidgetItem* const kept = selected.isEmpty() ? nullptr : selected.front();
    const int scrolled = tree_.verticalScrollBar()->value();
    // All rows out and back in their order: one layout, no row moved per insert.
    (void)tree_.invisibleRootItem()->takeChildren();
    QList<QTreeWidgetItem*> all;
    all.reserve(rows_.size());
    rows_.forEach([&all](SongRow* row) { all.append(row); });
    tree_.addTopLevelItems(all);
    tree_.doItemsLayout();
    if (kept != nullptr) tree_.setCurrentItem(kept);
    tree_.verticalScrollBar()->setValue(scrolled);
    treeBehind_ = false;
    shownAt_ = std::chrono::steady_clock::now();
    showCost_ = shownAt_ - start;
}

std::string SongList::cell(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= tree_.columnCount()) return {};
    return rows_[row]->bytes[static_cast<size_t>(column)];
}

void SongList::setCell(int row, int column, const std::string& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= tree_.columnCount()) return;
    SongRow& it = *rows_[row];
    it.bytes[static_cast<size_t>(column)] = text;
    if (column == 0) it.key = naturalKey(text, collator_);
    if (!treeBehind_) tree_.viewport()->update();  // repainted with the next paint, if in view
}

int SongList::currentRow() const {
    showAllRows();
    const auto selected = tree_.selectedItems();
    return selected.isEmpty() ? -1 : tree_.indexOfTopLevelItem(selected.front());
}

void SongList::setCurrentRow(int row) {
    if (row == -1) {
        tree_.selectionModel()->clear();
    } else if (QTreeWidgetItem* it = item(row)) {
        tree_.setCurrentItem(it);  // single selection: selects this row alone
    }
}

void SongList::ensureVisible(int row) {
    if (QTreeWidgetItem* it = item(row)) tree_.scrollToItem(it, QAbstractItemView::EnsureVisible);
}

void SongList::setFocus() {
    showAllRows();
    tree_.setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- simple controls

void ElidingLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shown, foregroundRole());
}

void StatusLabel::setText(const std::string& text) {
    text_ = text;
    label_.setText(qt(text));
}

PushButton::PushButton(QPushButton& button, std::string caption)
    : button_(button), caption_(std::move(caption)) {
    button_.setText(qt(caption_));
}

void PushButton::setCaption(const std::string& caption) {
    caption_ = caption;
    button_.setText(qt(caption));
}

ProgressControl::ProgressControl(QProgressBar& bar, int maximum) : bar_(bar), values_(maximum) {
    bar_.setTextVisible(false);
    show();
}

void ProgressControl::setMaximum(int maximum) {
    values_.setMaximum(maximum);
    show();
}

void ProgressControl::setPosition(int position) {
    values_.setPosition(position);
    show();
}

void ProgressControl::show() {
    bar_.setRange(0, values_.shownMaximum());
    bar_.setValue(values_.shownPosition());
}

// ---------------------------------------------------------------- menu

ContextMenu::ContextMenu(QWidget& owner) {
    std::vector<QMenu*> open;  // the menu at each depth of the pre-order walk
    for (const MenuEntry& entry : menuTree()) {
        QMenu* parent = entry.depth > 0 ? open.at(static_cast<size_t>(entry.depth - 1)) : nullptr;
        switch (entry.kind) {
            case MenuEntryKind::Submenu: {
                QMenu& menu = menus_.emplace_back(qt(entry.caption), &owner);
                if (parent != nullptr) parent->addMenu(&menu);
                open.resize(static_cast<size_t>(entry.depth) + 1);
                open.back() = &menu;
                break;
            }
            case MenuEntryKind::Separator: parent->addSeparator(); break;
            case MenuEntryKind::Item: {
                QAction* action = parent->addAction(qt(entry.caption));
                const Name name = entry.name;
                QObject::connect(action, &QAction::triggered, [this, name] {
                    if (onSelected) onSelected(name);
                });
                actions_[name] = action;
                break;
            }
        }
    }
}

void ContextMenu::setChecked(Name item, bool checked) {
    if (checked) {
        checked_.insert(item);
    } else {
        checked_.erase(item);
    }
    if (const auto it = actions_.find(item); it != actions_.end()) {
        // Checkable only while checked: an unchecked checkable item would show an empty box,
        // and choosing it would flip the mark that only the logic sets.
        it->second->setCheckable(checked);
        it->second->setChecked(checked);
    }
}

bool ContextMenu::isEnabled(Name item) const {
    const auto it = actions_.find(item);
    return it == actions_.end() || it->second->isEnabled();
}

void ContextMenu::setEnabled(Name item, bool enabled) {
    if (const auto it = actions_.find(item); it != actions_.end()) it->second->setEnabled(enabled);
}

void ContextMenu::popupAtCursor() {
    // Not exec(): the chosen item arrives as its own event after this handler has returned.
    for (const auto& [name, action] : actions_) {
        action->setCheckable(isChecked(name));
        action->setChecked(isChecked(name));
    }
    root().popup(QCursor::pos());
}

}  // namespace melodane::linux_backend
