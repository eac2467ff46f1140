// The window controls the logic drives. Every text is UTF-8; rows and columns count from 0.
#pragma once

#include <string>

#include "window/names.h"

namespace melodane::platform {

// The song list: a report-style list view with three columns, single selection, rows kept
// in the natural order of column 0 (songlist/natural_order.h).
class ListView {
public:
    virtual ~ListView() = default;
    virtual int rowCount() const = 0;
    // Inserts a row whose column 0 is `caption`. The list keeps its order whatever position is
    // asked for; the result is the index where the new row landed.
    virtual int insertRow(int position, const std::string& caption) = 0;
    // The text of a cell; a row or column that does not exist (-1 included) gives "".
    virtual std::string cell(int row, int column) const = 0;
    // Writing a cell of a row that does not exist changes nothing.
    virtual void setCell(int row, int column, const std::string& text) = 0;
    // The selected row, or -1 when none is selected.
    virtual int currentRow() const = 0;
    // An existing row becomes the one selected and focused row; -1 clears the selection; any
    // other row that does not exist leaves the selection as it was.
    virtual void setCurrentRow(int row) = 0;
    // Scrolls so that the whole row is visible; a row that does not exist does nothing.
    virtual void ensureVisible(int row) = 0;
    virtual void setFocus() = 0;
};

class Label {
public:
    virtual ~Label() = default;
    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;
};

class Button {
public:
    virtual ~Button() = default;
    virtual std::string caption() const = 0;
    virtual void setCaption(const std::string& caption) = 0;
};

// Maximum and position read back exactly as written, the position also above the maximum;
// a negative value is held as 0. A maximum of 0 is an empty bar, never a busy indicator.
class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    virtual int maximum() const = 0;
    virtual void setMaximum(int maximum) = 0;
    virtual int position() const = 0;
    virtual void setPosition(int position) = 0;
};

// The one-second timer. An interval of 0 or less stops it. Writing the interval it already
// has changes nothing (a running timer keeps its rhythm); writing another positive interval
// restarts it, so the next tick comes one full period later. Ticks do not drift: the k-th tick
// comes k periods after the timer was armed.
class Timer {
public:
    virtual ~Timer() = default;
    virtual int interval() const = 0;
    virtual void setInterval(int milliseconds) = 0;
};

// The context menu built from the menu tree of window/layout.h. A chosen item comes back as a
// menu event of the application (App::raise).
class PopupMenu {
public:
    virtual ~PopupMenu() = default;
    virtual bool isChecked(Name item) const = 0;
    virtual void setChecked(Name item, bool checked) = 0;
    // A greyed item shows but cannot be chosen; every item starts enabled.
    virtual bool isEnabled(Name item) const = 0;
    virtual void setEnabled(Name item, bool enabled) = 0;
    // Shows the menu at the mouse cursor, owned by the main window.
    virtual void popupAtCursor() = 0;
};

class Window {
public:
    virtual ~Window() = default;
    virtual std::string title() const = 0;
    virtual void setTitle(const std::string& title) = 0;
    // The text shown while the mouse rests on the window; "" shows none.
    virtual void setToolTip(const std::string& text) = 0;
    // Processes every pending window message, then returns. False once the user has asked to
    // close the window: the caller stops its work and returns, and the backend closes the
    // window as soon as the running handler has returned.
    virtual bool processPendingMessages() = 0;
    // Opens the settings dialog over the window and returns; its OK comes back as
    // App::applySettings, on the window thread. While it is open the window takes no input.
    virtual void openSettingsDialog() = 0;
};

}  // namespace melodane::platform
