#include "platform/linux/display_window.h"

#include <QFont>
#include <QFontMetrics>
#include <QPalette>
#include <algorithm>

#include "platform/linux/program_settings.h"
#include "platform/linux/qt_text.h"
#include "window/display_layout.h"
#include "window/progress_values.h"

namespace melodane::linux_backend {

namespace {

const QString kGeometryKey = QStringLiteral("display/geometry");

void setText(QLabel& label, const std::string& text) {
    const QString shown = qt(text);
    if (label.text() == shown) return;
    label.setText(shown);
    // What a screen reader and the tests read: the whole text, also where it is drawn elided.
    label.setAccessibleName(shown);
}

QString barStyle(bool red) {
    return red ? QStringLiteral("QProgressBar::chunk { background: red; }") : QString();
}

}  // namespace

DisplayWindow::DisplayWindow()
    : song_(this),
      time_(this),
      bar_(this),
      next_(this),
      chain_(this),
      sound_(this),
      meter_(this),
      peak_(&meter_),
      loudness_(&meter_) {
    const DisplayWindowLayout& layout = displayWindowLayout();
    setWindowTitle(qt(layout.title));
    setGeometry(layout.left, layout.top, layout.width, layout.height);
    // The slides keep the focus when it opens, changes or is clicked at.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    // The program ends with its main window, whether or not this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAutoFillBackground(true);
    for (const auto& row : displayRows()) {
        QWidget& widget = child(row.part);
        widget.setObjectName(qt(row.role));
        widget.setFocusPolicy(Qt::NoFocus);
    }
    for (QLabel* label : {static_cast<QLabel*>(&song_), &time_, static_cast<QLabel*>(&next_),
                          static_cast<QLabel*>(&chain_), &sound_}) {
        label->setTextFormat(Qt::PlainText);  // a file name is never markup
        label->setAlignment(Qt::AlignCenter);
    }
    QFont bold = time_.font();
    bold.setBold(true);
    time_.setFont(bold);
    bar_.setTextVisible(false);
    bar_.setRange(0, 1);
    bar_.setValue(0);
    for (QProgressBar* bar : {&peak_, &loudness_}) {
        bar->setTextVisible(false);
        bar->setRange(0, kMeterScale);
        bar->setValue(0);
        bar->setFocusPolicy(Qt::NoFocus);
    }
    meterTimer_.setInterval(kMeterIntervalMs);
    QObject::connect(&meterTimer_, &QTimer::timeout, [this] { showMeter(); });
    layOut();
}

DisplayWindow::~DisplayWindow() { onClosedByUser = nullptr; }

void DisplayWindow::open() {
    if (isVisible()) return;
    // At the first opening, not at the start: the log is there by then, and a start that never
    // opens the display reads nothing for it.
    if (!placeRestored_) {
        placeRestored_ = true;
        if (const auto settings = openProgramSettings(log, "program settings not read")) {
            if (const QVariant kept = settings->value(kGeometryKey); kept.isValid()) {
                restoreGeometry(kept.toByteArray());
            }
        }
    }
    QWidget::show();
    layOut();
    meterTimer_.start();
}

void DisplayWindow::close() {
    if (!isVisible()) return;
    meterTimer_.stop();
    closingItself_ = true;
    QWidget::close();
    closingItself_ = false;
}

void DisplayWindow::show(const platform::DisplayContent& content) {
    setText(song_, content.song);
    setText(time_, content.timeLeft);
    setText(next_, content.next);
    setText(chain_, content.chain);
    setText(sound_, soundRowText(content.level, content.dip));
    fitTexts();
    ProgressValues values;
    values.setMaximum(content.progressMaximum);
    values.setPosition(content.progressPosition);
    bar_.setRange(0, values.shownMaximum());
    bar_.setValue(values.shownPosition());
    if (content.lastSeconds != content_.lastSeconds) showLastSeconds(content.lastSeconds);
    content_ = content;
}

void DisplayWindow::showLastSeconds(bool red) {
    QPalette palette = time_.palette();
    palette.setColor(QPalette::WindowText,
                     red ? QColor(Qt::red) : this->palette().color(QPalette::WindowText));
    time_.setPalette(palette);
}

void DisplayWindow::showMeter() {
    const auto reading = readMeter ? readMeter() : std::nullopt;
    const double peak = reading ? reading->peakDb : kMeterFloorDb;
    const double loudness = reading ? reading->loudnessDb : kMeterFloorDb;
    peak_.setValue(meterFill(peak));
    loudness_.setValue(meterFill(loudness));
    if (const bool red = peak > kMeterRedAboveDb; red != peakRed_) {
        peakRed_ = red;
        peak_.setStyleSheet(barStyle(red));
    }
    const QString said = qt(meterText(peak, loudness));
    if (meter_.accessibleName() != said) meter_.setAccessibleName(said);
}

void DisplayWindow::closeEvent(QCloseEvent* event) {
    meterTimer_.stop();
    saveGeometry();
    event->accept();
    if (!closingItself_ && onClosedByUser) onClosedByUser();
}

void DisplayWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void DisplayWindow::saveGeometry() const {
    const auto settings = openProgramSettings(log, "program settings not written");
    if (!settings) return;
    settings->setValue(kGeometryKey, QWidget::saveGeometry());
    settings->sync();
    if (settings->status() != QSettings::NoError && log != nullptr) {
        logFailure(*log, "program settings not written", settings->fileName().toStdString(),
                   settings->status() == QSettings::AccessError ? "cannot write the file"
                                                                : "not a settings file");
    }
}

void DisplayWindow::layOut() {
    const int width = std::max(this->width(), 1);
    const int height = std::max(this->height(), 1);
    const int margin = width / 40;
    for (const auto& row : displayRows()) {
        const Band band = displayBand(row.part, height);
        QWidget& widget = child(row.part);
        if (row.part == DisplayPart::Progress) {
            // The bar is a line across the window, not a block of the band's height.
            widget.setGeometry(margin, band.top + band.height / 4, width - 2 * margin,
                               std::max(band.height / 2, 1));
            continue;
        }
        if (row.part == DisplayPart::Meter) {
            widget.setGeometry(margin, band.top, width - 2 * margin, band.height);
            const int half = std::max(band.height / 2 - 1, 1);
            peak_.setGeometry(0, 0, width - 2 * margin, half);
            loudness_.setGeometry(0, band.height - half, width - 2 * margin, half);
            continue;
        }
        widget.setGeometry(margin, band.top, width - 2 * margin, band.height);
    }
    fitTexts();
}

QWidget& DisplayWindow::child(DisplayPart part) {
    switch (part) {
        case DisplayPart::Song: return song_;
        case DisplayPart::TimeLeft: return time_;
        case DisplayPart::Progress: return bar_;
        case DisplayPart::Next: return next_;
        case DisplayPart::Chain: return chain_;
        case DisplayPart::Sound: return sound_;
        case DisplayPart::Meter: break;
    }
    return meter_;
}

void DisplayWindow::fitTexts() {
    fit(song_, DisplayPart::Song);
    fit(time_, DisplayPart::TimeLeft);
    fit(next_, DisplayPart::Next);
    fit(chain_, DisplayPart::Chain);
    fit(sound_, DisplayPart::Sound);
}

void DisplayWindow::fit(QLabel& label, DisplayPart part) {
    const int band = displayBand(part, height()).height;
    QFont font = label.font();
    font.setPixelSize(displayFontPixels(band));
    const int needed = QFontMetrics(font).horizontalAdvance(label.text());
    font.setPixelSize(fittedFontPixels(band, needed, label.width(), part != DisplayPart::TimeLeft));
    if (font != label.font()) label.setFont(font);
}

}  // namespace melodane::linux_backend
