// The show check's window: a top-level list of its lines that never takes the focus, so the
// slides keep it when it opens by itself at the start.
#pragma once

#include <QListWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/show_check_window.h"

namespace melodane::linux_backend {

class ShowCheckWindow final : public QWidget, public platform::ShowCheckWindow {
public:
    ShowCheckWindow();

    bool isOpen() const override { return isVisible(); }
    void show(const std::vector<std::string>& lines) override;
    std::vector<std::string> lines() const;

private:
    QListWidget list_;
    QVBoxLayout layout_;
};

}  // namespace melodane::linux_backend
