/*
 * Builds the settings window from a list of layout items and keeps its controls in step with a
 * portable model. What the user types, picks or presses goes into the model first; where a change
 * can touch several controls, showModel() then copies the whole model back onto them. OK closes
 * the window only when the model yields a result, and the outcome leaves through the owner's
 * callbacks. A key field takes over its own events while it waits for a key and reports when that
 * wait starts and ends.
 */
#include "platform/linux/settings_dialog.h"

#include <QKeyEvent>
#include <utility>

#include "platform/linux/qt_keys.h"
#include "platform/linux/qt_text.h"
#include "window/settings_dialog.h"
#include "window/texts.h"

namespace melodane::linux_backend {

namespace {

// The names tests and screen readers find the controls by.
QString accessibleNameOf(DialogRole role, int row) {
    // The row keeps repeated controls apart: a key field in row 2 becomes "keyField2". Captions
    // fall to the default, and the constructor leaves a control with an empty name unnamed.
    switch (role) {
        case DialogRole::FadeOutField: return QStringLiteral("fadeOutField");
        case DialogRole::SoundField: return QStringLiteral("soundField%1").arg(row);
        case DialogRole::CurveList: return QStringLiteral("curveList");
        case DialogRole::KeyField: return QStringLiteral("keyField%1").arg(row);
        case DialogRole::NoKeyButton: return QStringLiteral("noKeyButton%1").arg(row);
        case DialogRole::OutputList: return QStringLiteral("outputList");
        case DialogRole::LevelList: return QStringLiteral("levelList");
        case DialogRole::MessageLabel: return QStringLiteral("messageLabel");
        case DialogRole::SwapButton: return QStringLiteral("swapButton");
        case DialogRole::RestoreButton: return QStringLiteral("restoreButton");
        case DialogRole::OkButton: return QStringLiteral("okButton");
        case DialogRole::CancelButton: return QStringLiteral("cancelButton");
        default: return {};
    }
}

}  // namespace

void KeyField::wait() {
    setText(qt(text::kPressAKey));
    // A second click during the wait finds waiting_ already true, so the start is reported once
    // and pairs with one end.
    if (std::exchange(waiting_, true)) return;
    if (onWaiting) onWaiting(true);
}

// Keys are caught here, ahead of QPushButton::event(), because Qt would otherwise use Tab to move
// the focus and let Escape close the dialog.
bool KeyField::event(QEvent* event) {
    if (waiting_) {
        if (event->type() == QEvent::KeyPress) {
            // A lone modifier is half a key: the wait goes on for the rest.
            if (const auto key = keyOf(*static_cast<QKeyEvent*>(event))) {
                // Cleared before onKey runs: that callback ends in showModel(), which skips a
                // waiting field and would leave the prompt standing.
                waiting_ = false;
                if (onWaiting) onWaiting(false);
                if (onKey) onKey(*key);
            }
            return true;
        }
        // Accepting ShortcutOverride makes Qt deliver the key as an ordinary press instead of
        // triggering a shortcut with it.
        if (event->type() == QEvent::KeyRelease || event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        // No return here: the button still needs the event for its own focus handling. The wait
        // ends first, so that onGiveUp can put the key's text back in place of the prompt.
        if (event->type() == QEvent::FocusOut) {
            waiting_ = false;
            if (onWaiting) onWaiting(false);
            if (onGiveUp) onGiveUp();
        }
    }
    return QPushButton::event(event);
}

// The controls are both members and Qt children of the dialog. Members are destroyed before the
// QDialog base and leave its child list as they go, so Qt does not delete them again.
SettingsDialog::SettingsDialog(QWidget& owner, const OperatorSettings& current,
                               std::vector<std::string> outputs)
    : QDialog(&owner),
      model_(current, std::move(outputs)),
      fadeOut_(this),
      curves_(this),
      outputs_(this),
      levels_(this),
      message_(this),
      swap_(this) {
    const auto labels = model_.commandLabels();
    const DialogLayout layout = settingsDialogLayout(labels);
    setWindowTitle(qt(layout.title));
    setFixedSize(layout.width, layout.height);
    // Entries are added in the model's order, so a list index is also the model's index. The lists
    // must be filled before showModel() selects in them.
    for (const std::string& name : model_.outputChoices()) outputs_.addItem(qt(name));
    for (const std::string& level : model_.levelChoices()) levels_.addItem(qt(level));
    for (const std::string_view name : model_.curveChoices()) curves_.addItem(qt(name));
    for (const DialogItem& item : layout.items) {
        // Each role's case has to set this, since it is dereferenced after the switch.
        QWidget* widget = nullptr;
        switch (item.role) {
            case DialogRole::FadeOutLabel:
            case DialogRole::SoundLabel:
            case DialogRole::CurveLabel:
            case DialogRole::KeyLabel:
            case DialogRole::OutputLabel:
            case DialogRole::LevelLabel:
                widget = &labels_.emplace_back(qt(item.caption), this);
                break;
            case DialogRole::FadeOutField: widget = &fadeOut_; break;
            case DialogRole::SoundField: {
                // A deque keeps its elements in place as it grows, so the reference captured below
                // stays good. showModel() takes the position in the deque for the entry, so the
                // layout must list these rows in order from 0; the key fields follow the same
                // rule.
                QLineEdit& field = soundFields_.emplace_back(this);
                const auto entry = static_cast<SoundEntry>(item.row);
                // textEdited fires for the user's typing but not for setText(), so showModel()
                // does not feed back into the model. Only the colour changes here, as rewriting
                // the text would move the cursor.
                QObject::connect(
                    &field, &QLineEdit::textEdited, [this, &field, entry](const QString& text) {
                        const bool valid = model_.setSoundText(entry, text.toStdString());
                        field.setStyleSheet(valid ? QString() : QStringLiteral("color: red"));
                    });
                widget = &field;
                break;
            }
            case DialogRole::CurveList: widget = &curves_; break;
            case DialogRole::MessageLabel: widget = &message_; break;
            case DialogRole::SwapButton:
                swap_.setText(qt(item.caption));
                // Buttons in a QDialog become the default when focused; with this off, Enter keeps
                // meaning OK.
                swap_.setAutoDefault(false);
                QObject::connect(&swap_, &QPushButton::clicked, [this] {
                    model_.swapKeys();
                    showModel();
                });
                widget = &swap_;
                break;
            case DialogRole::OutputList: widget = &outputs_; break;
            case DialogRole::LevelList: widget = &levels_; break;
            case DialogRole::KeyField: {
                KeyField& field = keyFields_.emplace_back(this);
                const int row = item.row;
                field.setAutoDefault(false);
                QObject::connect(&field, &QPushButton::clicked, [&field] { field.wait(); });
                field.onKey = [this, row](platform::Key key) {
                    model_.setKey(row, key);
                    showModel();
                };
                field.onGiveUp = [this] { showModel(); };
                field.onWaiting = [this](bool waiting) { relayKeyWaiting(waiting); };
                widget = &field;
                break;
            }
            case DialogRole::NoKeyButton:
            case DialogRole::RestoreButton:
            case DialogRole::OkButton:
            case DialogRole::CancelButton: {
                QPushButton& button = buttons_.emplace_back(qt(item.caption), this);
                button.setAutoDefault(false);
                // Copied because the layout, and the item with it, is gone when the constructor
                // returns.
                const DialogRole role = item.role;
                const int row = item.row;
                QObject::connect(&button, &QPushButton::clicked, [this, role, row] {
                    switch (role) {
                        case DialogRole::NoKeyButton: model_.clearKey(row); break;
                        case DialogRole::RestoreButton: model_.restoreDefaults(); break;
                        // OK and Cancel skip the redraw below, as accept() and reject() finish the
                        // work themselves.
                        case DialogRole::OkButton: accept(); return;
                        default: reject(); return;
                    }
                    showModel();
                });
                if (role == DialogRole::OkButton) button.setDefault(true);
                widget = &button;
                break;
            }
        }
        widget->setGeometry(item.left, item.top, item.width, item.height);
        if (const QString name = accessibleNameOf(item.role, item.row); !name.isEmpty()) {
            widget->setObjectName(name);
            widget->setAccessibleName(name);
        }
    }
    QObject::connect(&fadeOut_, &QLineEdit::textEdited, [this](const QString& text) {
        const bool valid = model_.setFadeOutText(text.toStdString());
        fadeOut_.setStyleSheet(valid ? QString() : QStringLiteral("color: red"));
    });
    // activated reports a choice by the user, not setCurrentIndex(), so a redraw does not write to
    // the model.
    QObject::connect(&outputs_, &QComboBox::activated,
                     [this](int index) { model_.setOutputIndex(index); });
    QObject::connect(&levels_, &QComboBox::activated,
                     [this](int index) { model_.setLevelIndex(index); });
    QObject::connect(&curves_, &QComboBox::activated,
                     [this](int index) { model_.setCurveIndex(index); });
    showModel();
}

void SettingsDialog::showModel() {
    fadeOut_.setText(qt(model_.fadeOutText()));
    fadeOut_.setStyleSheet(model_.fadeOutValid() ? QString() : QStringLiteral("color: red"));
    for (int row = 0; row < static_cast<int>(soundFields_.size()); ++row) {
        QLineEdit& field = soundFields_[static_cast<std::size_t>(row)];
        const auto entry = static_cast<SoundEntry>(row);
        field.setText(qt(model_.soundText(entry)));
        field.setStyleSheet(model_.soundValid(entry) ? QString() : QStringLiteral("color: red"));
    }
    curves_.setCurrentIndex(model_.curveIndex());
    for (int row = 0; row < static_cast<int>(keyFields_.size()); ++row) {
        KeyField& field = keyFields_[static_cast<std::size_t>(row)];
        // A waiting field keeps its prompt even when another control causes the redraw.
        if (!field.waiting()) field.setText(qt(model_.keyText(row)));
    }
    outputs_.setCurrentIndex(model_.outputIndex());
    levels_.setCurrentIndex(model_.levelIndex());
    message_.setText(qt(model_.message()));
    swap_.setVisible(model_.swapOffered());
}

// The owner can set onKeyWaiting only after construction, so it is looked up at each call.
void SettingsDialog::relayKeyWaiting(bool waiting) {
    if (onKeyWaiting) onKeyWaiting(waiting);
}

void SettingsDialog::accept() {
    const auto settings = model_.result();
    if (!settings) {
        // The first field that is red; the dialog stays.
        QLineEdit* mend = &fadeOut_;
        // Walks upwards so that the topmost invalid row wins: with rows 2 and 0 invalid, mend is
        // set to row 2 and then to row 0. The fade field, checked last, outranks them all.
        for (int row = kSoundEntries - 1; row >= 0; --row) {
            if (!model_.soundValid(static_cast<SoundEntry>(row))) {
                mend = &soundFields_[static_cast<std::size_t>(row)];
            }
        }
        if (!model_.fadeOutValid()) mend = &fadeOut_;
        mend->setFocus();
        return;
    }
    // Set before closing, so that a later reject() returns early and an accepted dialog does not
    // also report a cancel.
    closed_ = true;
    QDialog::accept();
    if (onAccepted) onAccepted(*settings);
}

void SettingsDialog::reject() {
    // Escape and the frame's close button come here too.
    if (closed_) return;
    // Nothing sets this back to false, so one dialog object serves one showing.
    closed_ = true;
    QDialog::reject();
    if (onCancelled) onCancelled();
}

}  // namespace melodane::linux_backend
