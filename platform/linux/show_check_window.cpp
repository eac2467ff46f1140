/*
 * Shows lines of text in a list window that stays out of the keyboard's way. Each show() replaces
 * the whole list, and lines() reads the text back from the list itself.
 */
#include "platform/linux/show_check_window.h"

#include "platform/linux/qt_text.h"
#include "window/layout.h"

namespace melodane::linux_backend {

ShowCheckWindow::ShowCheckWindow() : list_(this), layout_(this) {
    const WindowLayout& layout = showCheckWindowLayout();
    setWindowTitle(qt(layout.initialTitle));
    setObjectName(QStringLiteral("showCheck"));
    setGeometry(layout.left, layout.top, layout.width, layout.height);
    // This covers the moment of showing; the window flag and the list's NoFocus cover later
    // clicks.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    // The program ends with its main window, whether or not this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    list_.setFocusPolicy(Qt::NoFocus);
    list_.setWordWrap(true);
    layout_.addWidget(&list_);
}

void ShowCheckWindow::show(const std::vector<std::string>& lines) {
    list_.clear();
    for (const auto& line : lines) list_.addItem(qt(line));
    // Qualified because this class's own show() hides QWidget's. An open window only gets its new
    // lines.
    if (!isVisible()) QWidget::show();
}

std::vector<std::string> ShowCheckWindow::lines() const {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list_.count()));
    for (int i = 0; i < list_.count(); ++i) out.push_back(list_.item(i)->text().toStdString());
    return out;
}

}  // namespace melodane::linux_backend
