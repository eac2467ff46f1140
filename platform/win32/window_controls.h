// The controls of the main window, built in code from the layout tables of window/layout.h.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/win32/dpi.h"
#include "platform/win32/handles.h"
#include "platform/win32/steady_timer.h"
#include "platform/win32/win32_collator.h"
#include "window/layout.h"
#include "window/progress_values.h"

namespace melodane::win32 {

// The rows' texts live here and the control asks for them as it draws (LPSTR_TEXTCALLBACKW):
// under Wine 8.0 every message that sets a cell costs as much as inserting the row.
class SongList final : public platform::ListView {
public:
    void attach(HWND list) { hwnd_ = list; }
    HWND hwnd() const { return hwnd_; }

    int rowCount() const override;
    int insertRow(int position, const std::string& caption) override;
    std::string cell(int row, int column) const override;
    void setCell(int row, int column, const std::string& text) override;
    int currentRow() const override;
    void setCurrentRow(int row) override;
    void ensureVisible(int row) override;
    void setFocus() override;
    // Redrawing comes back on with the next pass over the message queue.
    void endBurst();
    // The list's LVN_GETDISPINFOW: the text of the cell it asks for.
    void fillDisplayInfo(NMLVDISPINFOW& info) const;

private:
    // Changes until the next pass over the message queue are drawn once, at its end.
    void beginBurst();
    void letOtherCellsAsk(int row);
    bool exists(int row) const { return row >= 0 && row < rowCount(); }
    HWND hwnd_ = nullptr;
    std::vector<std::vector<std::wstring>> cells_;  // every row's cells, as the control shows them
    std::vector<std::string> names_;  // column 0 of every row, as cell() reads it back
    std::vector<std::string> keys_;   // the naturalKey of each name
    Win32Collator collator_;          // the user's order, for every row of this list
    bool inBurst_ = false;
    std::optional<bool> unsetCellsAsk_;  // whether the control asks for cells never set
    mutable bool askedForOtherCell_ = false;
};

// The text the logic set is kept here at once and handed to the control when the window next
// passes over its messages: under Wine 8.0 each SetWindowTextW is a trip to the server, and the
// scan sets a text for every file.
class StatusLabel final : public platform::Label {
public:
    void attach(HWND label);
    std::string text() const override { return text_; }
    void setText(const std::string& text) override;
    // Gives the control the latest text, if it has not got it yet.
    void show();

private:
    HWND hwnd_ = nullptr;
    std::string text_;
    bool pending_ = false;
};

class PushButton final : public platform::Button {
public:
    void attach(HWND button) { hwnd_ = button; }
    std::string caption() const override;
    void setCaption(const std::string& caption) override;

private:
    HWND hwnd_ = nullptr;
};

// The control clamps its position to its range and cannot show an empty range, so the values
// the logic wrote are kept here and only drawn by the control.
class ProgressControl final : public platform::ProgressBar {
public:
    void attach(HWND bar);
    int maximum() const override { return values_.maximum(); }
    void setMaximum(int maximum) override;
    int position() const override { return values_.position(); }
    void setPosition(int position) override;

private:
    void draw() const;
    HWND hwnd_ = nullptr;
    ProgressValues values_;
};

class ContextMenu final : public platform::PopupMenu {
public:
    // Builds the menu tree; false when the menus cannot be made.
    bool create(HWND owner);
    HMENU handle() const { return root_.get(); }
    bool isChecked(Name item) const override;
    void setChecked(Name item, bool checked) override;
    bool isEnabled(Name item) const override;
    void setEnabled(Name item, bool enabled) override;
    void popupAtCursor() override;
    // The item of a WM_COMMAND id, if it is one of this menu's.
    static std::optional<Name> itemOf(int commandId);

private:
    HWND owner_ = nullptr;
    UniqueMenu root_;
};

// Every visual control of the layout plus the timer and the menu, children of one window.
// A control subclassed the classic way: its window procedure replaced, the one it had and the
// object it serves kept here, found through the control's GWLP_USERDATA. Under Wine 8.0 the chain
// of SetWindowSubclass lives in a window property, and every message to the control then
// costs a trip to the server per look-up.
struct ClassicSubclass {
    WNDPROC original = nullptr;
    void* owner = nullptr;
};

class WindowControls {
public:
    explicit WindowControls(Dpi::Functions dpiFunctions = Dpi::Functions::Newest)
        : dpi_(dpiFunctions) {}

    // Creates the children at the window's DPI; false when one of them cannot be made.
    bool create(HWND parent);
    // Places the children and picks the message font for this DPI (96: the table's pixels).
    void applyDpi(UINT dpi);

    SongList& songList() { return list_; }
    StatusLabel& statusLabel() { return label_; }
    PushButton& button(Name name);
    ProgressControl& progress() { return progress_; }
    SteadyTimer& timer() { return timer_; }
    ContextMenu& menu() { return menu_; }
    const Dpi& dpi() const { return dpi_; }

    // A button's BN_CLICKED (WM_COMMAND parameters): the button's name.
    std::optional<Name> clickedButton(WPARAM wParam, LPARAM lParam) const;
    bool isListRightClick(const NMHDR& header) const;
    // The parent's WM_NOTIFY: true when it was the list asking for a cell's text, now filled
    // in. The parent's own procedure asks, rather than a subclass whose look-up costs a trip to
    // the Wine 8.0 server on every message.
    bool answerListTexts(LPARAM notification) const;
    // WM_SETCURSOR over a child: true when the child wants the hand and it was set.
    bool setCursorFor(HWND child, LPARAM lParam) const;

private:
    Dpi dpi_;
    HWND parent_ = nullptr;
    SongList list_;
    StatusLabel label_;
    ClassicSubclass listSubclass_;
    ClassicSubclass labelSubclass_;
    std::array<PushButton, 4> buttons_;
    ProgressControl progress_;
    SteadyTimer timer_;
    ContextMenu menu_;
    UniqueFont font_;
};

}  // namespace melodane::win32
