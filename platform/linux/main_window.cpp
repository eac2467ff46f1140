#include "platform/linux/main_window.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <memory>
#include <stdexcept>

#include "platform/linux/qt_keys.h"
#include "platform/linux/qt_text.h"
#include "window/layout.h"

namespace melodane::linux_backend {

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
    dialog_->onKeyWaiting = [this](bool waiting) {
        if (app_ != nullptr) app_->onKeyFieldWaiting(waiting);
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
