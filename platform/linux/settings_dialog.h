// The settings dialog on Qt, built from window/settings_dialog.h over the portable model.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <deque>
#include <functional>
#include <optional>

#include "app/settings_dialog_model.h"

namespace melodane::linux_backend {

// A button that, once clicked, takes the next key pressed in the vocabulary, Tab and Escape
// included; leaving it gives up the wait.
class KeyField final : public QPushButton {
public:
    explicit KeyField(QWidget* parent) : QPushButton(parent) {}
    std::function<void(platform::Key)> onKey;
    std::function<void()> onGiveUp;
    // The wait begins (true) or ends, by a key or by leaving the field.
    std::function<void(bool)> onWaiting;
    bool waiting() const { return waiting_; }
    void wait();

protected:
    bool event(QEvent* event) override;

private:
    bool waiting_ = false;
};

class SettingsDialog final : public QDialog {
public:
    SettingsDialog(QWidget& owner, const OperatorSettings& current,
                   std::vector<std::string> outputs);
    // OK with a valid fade time; the settings to take.
    std::function<void(const OperatorSettings&)> onAccepted;
    std::function<void()> onCancelled;
    // A key field waits for a key (true) or no longer does.
    std::function<void(bool)> onKeyWaiting;

    SettingsDialogModel& model() { return model_; }

private:
    void showModel();
    void accept() override;
    void reject() override;
    void relayKeyWaiting(bool waiting);

    SettingsDialogModel model_;
    QLineEdit fadeOut_;
    std::deque<QLineEdit> soundFields_;  // by SoundEntry
    QComboBox curves_;
    QComboBox outputs_;
    QComboBox levels_;
    QLabel message_;
    QPushButton swap_;
    std::deque<QLabel> labels_;
    std::deque<KeyField> keyFields_;
    std::deque<QPushButton> buttons_;
    bool closed_ = false;
};

}  // namespace melodane::linux_backend
