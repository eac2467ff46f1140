#include "platform/linux/main_window.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/linux/qt_keys.h"
#include "songlist/sorted_insert.h"
#include "window/layout.h"

namespace melodane::linux_backend {

namespace {

QString qt(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

// The exact bytes of a cell are what the row keeps: a file name need not be valid UTF-8, and
// the logic opens the path it reads back; the tree is shown their text. Writing a cell does
// not go through Qt's item data, whose change signal looks the row up among all rows (a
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

void ContextMenu::popupAtCursor() {
    // Not exec(): the chosen item arrives as its own event after this handler has returned.
    for (const auto& [name, action] : actions_) {
        action->setCheckable(isChecked(name));
        action->setChecked(isChecked(name));
    }
    root().popup(QCursor::pos());
}

// ---------------------------------------------------------------- window

MainWindow::MainWindow()
    : tree_(this),
      label_(this),
      bar_(this),
      songList_(tree_),
      statusLabel_(label_),
      progress_(bar_, controlLayout(Name::progressBar).rangeMax),
      menu_(*this) {
    const WindowLayout& window = mainWindowLayout();
    title_ = std::string(window.initialTitle);
    setWindowTitle(qt(title_));
    move(window.left, window.top);
    // The layout's window size is the outer size, frame included, which the window manager adds.
    const ClientSize client = clientSize();
    setFixedSize(client.width, client.height);

    for (const ControlLayout& c : controlLayouts()) {
        QWidget* widget = nullptr;
        switch (c.kind) {
            case ControlKind::ListView: widget = &tree_; break;
            case ControlKind::Label: widget = &label_; break;
            case ControlKind::ProgressBar: widget = &bar_; break;
            case ControlKind::Button: {
                QPushButton& button = buttonWidgets_.emplace_back(this);
                buttons_.try_emplace(c.name, button, std::string(c.caption));
                const Name name = c.name;
                QObject::connect(&button, &QPushButton::clicked, [this, name] {
                    if (app_) app_->onClicked(name);
                });
                widget = &button;
                break;
            }
            case ControlKind::Timer:
            case ControlKind::MediaPlayer: break;  // no visual
        }
        if (widget == nullptr) continue;
        widget->setGeometry(c.left, c.top, c.width, c.height);
        if (c.handCursor) widget->setCursor(Qt::PointingHandCursor);
    }

    label_.setTextFormat(Qt::PlainText);  // a file name is never markup

    const auto columns = songListColumns();
    tree_.setColumnCount(static_cast<int>(columns.size()));
    QStringList headers;
    for (const auto& column : columns) headers << qt(column.header);
    tree_.setHeaderLabels(headers);
    tree_.header()->setStretchLastSection(false);
    tree_.header()->setSectionsMovable(false);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const int width = columns[static_cast<size_t>(i)].width;
        tree_.setColumnWidth(i, width);
        tree_.setColumnHidden(i, width == 0);  // present, not visible
    }
    tree_.setRootIsDecorated(false);
    tree_.setItemsExpandable(false);
    tree_.setUniformRowHeights(true);
    tree_.setAllColumnsShowFocus(true);
    tree_.setSortingEnabled(false);
    tree_.setSelectionMode(QAbstractItemView::SingleSelection);
    tree_.setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only a mouse right-click on the rows opens the menu: not the Menu key or Shift+F10,
    // and not a click on the header, which the tree's own policy would also report.
    tree_.setContextMenuPolicy(Qt::PreventContextMenu);
    tree_.viewport()->installEventFilter(this);
    // The open menu has the keyboard, so the key grabs do not see the arrows meanwhile.
    for (QMenu& menu : menu_.menus()) menu.installEventFilter(this);

    // The row the operator selects decides what follows; the display shows it at once.
    QObject::connect(&tree_, &QTreeWidget::itemSelectionChanged, [this] {
        if (app_) app_->onSelectionChanged();
    });
    menu_.onSelected = [this](Name item) {
        if (app_) app_->onMenuSelected(item);
    };
    timer_.onTick = [this] {
        if (app_) app_->onTick();
    };
}

MainWindow::~MainWindow() {
    // The tree dies before this window does; its viewport's last events must not reach here.
    tree_.viewport()->removeEventFilter(this);
    for (QMenu& menu : menu_.menus()) menu.removeEventFilter(this);
    app_ = nullptr;
}

PushButton& MainWindow::button(Name name) {
    const auto it = buttons_.find(name);
    if (it == buttons_.end()) throw std::out_of_range("no button of that name");
    return it->second;
}

void MainWindow::setTitle(const std::string& title) {
    title_ = title;
    setWindowTitle(qt(title));
}

bool MainWindow::processPendingMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !closeRequested_;
}

void MainWindow::bind(App* app) { app_ = app; }

bool MainWindow::create() {
    show();
    creating_ = true;
    if (app_) app_->onCreated();
    creating_ = false;
    songList_.showAllRows();
    if (closeRequested_ || (app_ && app_->creationAborted())) close();
    return isVisible();
}

void MainWindow::raiseDestroying() {
    if (destroyingRaised_) return;
    destroyingRaised_ = true;
    if (app_) app_->onDestroying();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::Hide) &&
        qobject_cast<QMenu*>(watched) != nullptr) {
        return menuKeyFilter(event);
    }
    if (event->type() != QEvent::ContextMenu || watched != tree_.viewport()) {
        return QWidget::eventFilter(watched, event);
    }
    const auto* click = static_cast<QContextMenuEvent*>(event);
    if (click->reason() == QContextMenuEvent::Mouse && app_) {
        // As the Windows list view does: a click below the rows selects none of them.
        if (tree_.itemAt(click->pos()) == nullptr) songList_.setCurrentRow(-1);
        app_->onListRightClick();
    }
    event->accept();  // handled here, never passed on to the tree or the window
    return true;
}

bool MainWindow::menuKeyFilter(QEvent* event) {
    if (app_ == nullptr) return false;
    if (event->type() == QEvent::Hide) {
        app_->onWindowKeysReleased();  // a release after the menu closed goes elsewhere
        return false;
    }
    const auto* press = static_cast<QKeyEvent*>(event);
    // The keypad's arrows are other keys, which the grabs leave alone as well.
    const auto key = keyOf(*press);
    // Qt marks a repeat only when it finds the repeat's release and press queued together; the
    // held-key rule also counts the presses against a repeat it misses. The menu stays open.
    return key && app_->onWindowKey(*key, event->type() == QEvent::KeyPress, press->isAutoRepeat());
}

void MainWindow::openSettingsDialog() {
    if (app_ == nullptr) return;
    // A dialog closes from its own handler, so the last one goes only when the next comes.
    dialog_.reset();
    dialog_ = std::make_unique<SettingsDialog>(*this, app_->settings(), app_->outputs());
    dialog_->onAccepted = [this](const OperatorSettings& settings) {
        if (app_ != nullptr) app_->onSettingsAccepted(settings);
    };
    dialog_->onCancelled = [this] {
        if (app_ != nullptr) app_->onSettingsCancelled();
    };
    dialog_->open();  // modal to this window, and returns at once
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (creating_) {
        // The creation sequence is still on the stack: it sees the request, stops, and the
        // window closes once it has returned.
        closeRequested_ = true;
        event->ignore();
        return;
    }
    event->accept();
    raiseDestroying();
}

}  // namespace melodane::linux_backend
