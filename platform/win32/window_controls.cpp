#include "platform/win32/window_controls.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "platform/win32/api_pointers.h"
#include "platform/win32/control_ids.h"
#include "platform/win32/utf.h"
#include "songlist/natural_order.h"
#include "window/sorted_insert.h"

namespace melodane::win32 {

namespace {

std::wstring wideWindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(copied, 0)));
    return text;
}

std::string windowText(HWND window) { return narrow(wideWindowText(window)); }

void setWindowText(HWND window, const std::string& text) {
    SetWindowTextW(window, widen(text).c_str());
}

int scaled(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), 96); }

int columnCount() { return static_cast<int>(songListColumns().size()); }

bool isHiddenColumn(int column) {
    return column >= 0 && column < columnCount() &&
           songListColumns()[static_cast<size_t>(column)].width == 0;
}

// The header's requests that would give a hidden column (the path) a width: dragging or
// double-clicking its divider, or any other width change such as Ctrl+Plus.
bool revealsHiddenColumn(const NMHEADERW& notification) {
    if (!isHiddenColumn(notification.iItem)) return false;
    switch (notification.hdr.code) {
        case HDN_BEGINTRACKW:
        case HDN_BEGINTRACKA:
        case HDN_DIVIDERDBLCLICKW:
        case HDN_DIVIDERDBLCLICKA: return true;
        case HDN_ITEMCHANGINGW:
        case HDN_ITEMCHANGINGA:
            // Same layout for both character sets as far as the mask and the width go.
            return notification.pitem && (notification.pitem->mask & HDI_WIDTH) &&
                   notification.pitem->cxy != 0;
        default: return false;
    }
}

bool subclassClassically(HWND control, WNDPROC procedure, ClassicSubclass& state, void* owner) {
    state.owner = owner;
    SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    state.original = pointerFrom<WNDPROC>(
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
    return state.original != nullptr;
}

const ClassicSubclass& subclassOf(HWND control) {
    return *pointerFrom<const ClassicSubclass*>(GetWindowLongPtrW(control, GWLP_USERDATA));
}

// The procedure the control had, which gets the message; on the control's last message, back
// in its place.
LRESULT passOn(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    const WNDPROC original = subclassOf(control).original;
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        SetWindowLongPtrW(control, GWLP_USERDATA, 0);
    }
    return CallWindowProcW(original, control, message, wParam, lParam);
}

// What fits `width` of `text` in the label's font: the text itself, or both its ends around an
// ellipsis, so that the countdown at the end stays in view. Never splits a surrogate pair.
std::wstring elidedInTheMiddle(HDC dc, const std::wstring& text, int width) {
    const auto fits = [&](const std::wstring& candidate) {
        SIZE size{};
        GetTextExtentPoint32W(dc, candidate.c_str(), static_cast<int>(candidate.size()), &size);
        return size.cx <= width;
    };
    const auto keeping = [&](size_t kept) {
        size_t head = (kept + 1) / 2;
        size_t tail = kept - head;
        if (head > 0 && IS_HIGH_SURROGATE(text[head - 1])) --head;
        if (tail > 0 && IS_LOW_SURROGATE(text[text.size() - tail])) --tail;
        return text.substr(0, head) + L"\u2026" + text.substr(text.size() - tail);
    };
    if (text.empty() || fits(text)) return text;
    size_t low = 0;  // characters kept that still fit
    size_t high = text.size() - 1;
    while (low < high) {
        const size_t middle = low + (high - low + 1) / 2;
        if (fits(keeping(middle))) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return keeping(low);
}

void paintStatusLine(HWND label, HDC dc) {
    RECT area{};
    GetClientRect(label, &area);
    // The colours and the brush the parent gives a static control.
    auto brush = pointerFrom<HBRUSH>(SendMessageW(GetParent(label), WM_CTLCOLORSTATIC,
                                                  reinterpret_cast<WPARAM>(dc),
                                                  reinterpret_cast<LPARAM>(label)));
    FillRect(dc, &area, brush ? brush : GetSysColorBrush(COLOR_3DFACE));
    const auto font = pointerFrom<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    const HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    const std::wstring shown = elidedInTheMiddle(dc, wideWindowText(label), area.right - area.left);
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &area,
              DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (oldFont) SelectObject(dc, oldFont);
}

// Posted to the status line when the logic sets a text that the control has not got yet.
constexpr UINT kShowStatusText = WM_APP + 0x53;

// The status line draws a measured copy of its text; its window text, which a screen reader
// reads, stays whole.
LRESULT CALLBACK drawStatusLineElided(HWND label, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kShowStatusText: static_cast<StatusLabel*>(subclassOf(label).owner)->show(); return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(label, &paint);
            paintStatusLine(label, dc);
            EndPaint(label, &paint);
            return 0;
        }
        case WM_PRINTCLIENT: paintStatusLine(label, pointerFrom<HDC>(wParam)); return 0;
        case WM_SETTEXT:
        case WM_ENABLE: {
            // Some statics draw their whole text at once here; only the copy may show.
            SendMessageW(label, WM_SETREDRAW, FALSE, 0);
            const LRESULT result = passOn(label, message, wParam, lParam);
            SendMessageW(label, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(label, nullptr, TRUE);
            return result;
        }
        default: break;
    }
    return passOn(label, message, wParam, lParam);
}

// Posted to the list when a burst of changes begins; it arrives with the next pass over the
// message queue, before that pass paints.
constexpr UINT kEndBurst = WM_APP + 0x4C;

// Ends the bursts; and between the list and its header, keeps the hidden column hidden: the
// list view itself would act on a divider's double click before its parent hears of it.
LRESULT CALLBACK songListProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kEndBurst) {
        static_cast<SongList*>(subclassOf(list).owner)->endBurst();
        return 0;
    }
    if (message == WM_NOTIFY) {
        const auto& header = *pointerFrom<const NMHDR*>(lParam);
        if (header.hwndFrom == pointerFrom<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)) &&
            revealsHiddenColumn(*pointerFrom<const NMHEADERW*>(lParam))) {
            return TRUE;
        }
    }
    return passOn(list, message, wParam, lParam);
}

}  // namespace

// ---------------------------------------------------------------- list view

int SongList::rowCount() const { return static_cast<int>(cells_.size()); }

void SongList::beginBurst() {
    // Between two passes over the message queue nothing is painted anyway; without redrawing
    // the control skips its per-insert invalidation and scroll-bar updates, which under Wine 8.0
    // cost a trip to the server each.
    if (inBurst_ || !hwnd_) return;
    if (!PostMessageW(hwnd_, kEndBurst, 0, 0)) {
        InvalidateRect(hwnd_, nullptr, TRUE);  // drawn with the next pass all the same
        return;
    }
    inBurst_ = true;
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
}

void SongList::endBurst() {
    if (!inBurst_) return;
    inBurst_ = false;
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

int SongList::insertRow(int /*position*/, const std::string& caption) {
    // The list view's own sorting knows nothing of the natural order: find the place here,
    // in the names kept beside the control rather than one LVM_GETITEMTEXT per comparison.
    std::wstring text = widen(caption);
    std::string shown = narrow(text);  // what cell() will read back
    std::string key = naturalKey(shown, collator_);
    const int at = sortedInsertIndex(
        static_cast<int>(names_.size()), KeyedName{key, shown},
        [this](int row) {
            const auto i = static_cast<size_t>(row);
            return KeyedName{keys_[i], names_[i]};
        },
        NaturalOrder{});
    beginBurst();
    // In place before the control is told, in case it asks for the new row's texts at once.
    std::vector<std::wstring> cells(static_cast<size_t>(columnCount()));
    cells[0] = std::move(text);
    cells_.insert(cells_.begin() + at, std::move(cells));
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = at;
    item.pszText = LPSTR_TEXTCALLBACKW;
    const int landed =
        static_cast<int>(SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (landed != at) {
        auto row = std::move(cells_[static_cast<size_t>(at)]);
        cells_.erase(cells_.begin() + at);
        if (landed < 0 || landed > static_cast<int>(cells_.size())) return -1;
        cells_.insert(cells_.begin() + landed, std::move(row));
    }
    names_.insert(names_.begin() + landed, std::move(shown));
    keys_.insert(keys_.begin() + landed, std::move(key));
    letOtherCellsAsk(landed);
    return landed;
}

void SongList::letOtherCellsAsk(int row) {
    if (columnCount() < 2) return;
    // Wine 8.0's list asks for the other cells of a callback row too; a list that would show them
    // empty instead is told of each, at one more message per cell.
    if (!unsetCellsAsk_) {
        askedForOtherCell_ = false;
        wchar_t text[2] = {};
        LVITEMW item{};
        item.iSubItem = 1;
        item.pszText = text;
        item.cchTextMax = 2;
        SendMessageW(hwnd_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        unsetCellsAsk_ = askedForOtherCell_;
    }
    if (*unsetCellsAsk_) return;
    for (int column = 1; column < columnCount(); ++column) {
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(hwnd_, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
    }
}

std::string SongList::cell(int row, int column) const {
    if (!exists(row) || column < 0 || column >= columnCount()) return {};
    return narrow(cells_[static_cast<size_t>(row)][static_cast<size_t>(column)]);
}

void SongList::setCell(int row, int column, const std::string& text) {
    if (!exists(row) || column < 0 || column >= columnCount()) return;
    std::wstring wide = widen(text);
    if (column == 0) {
        names_[static_cast<size_t>(row)] = narrow(wide);
        keys_[static_cast<size_t>(row)] = naturalKey(names_[static_cast<size_t>(row)], collator_);
    }
    cells_[static_cast<size_t>(row)][static_cast<size_t>(column)] = std::move(wide);
    beginBurst();
}

void SongList::fillDisplayInfo(NMLVDISPINFOW& info) const {
    LVITEMW& item = info.item;
    if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
    item.pszText[0] = L'\0';
    if (item.iSubItem > 0) askedForOtherCell_ = true;
    if (!exists(item.iItem) || item.iSubItem < 0 || item.iSubItem >= columnCount()) return;
    const std::wstring& text =
        cells_[static_cast<size_t>(item.iItem)][static_cast<size_t>(item.iSubItem)];
    const size_t length = std::min(text.size(), static_cast<size_t>(item.cchTextMax) - 1);
    std::copy_n(text.begin(), length, item.pszText);
    item.pszText[length] = L'\0';
}

int SongList::currentRow() const {
    return static_cast<int>(
        SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void SongList::setCurrentRow(int row) {
    if (row != -1 && !exists(row)) return;
    LVITEMW clear{};
    clear.stateMask = LVIS_SELECTED;
    SendMessageW(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                 reinterpret_cast<LPARAM>(&clear));
    if (row == -1) return;
    LVITEMW select{};
    select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    select.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&select));
}

void SongList::ensureVisible(int row) {
    if (exists(row)) SendMessageW(hwnd_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

void SongList::setFocus() { SetFocus(hwnd_); }

// ---------------------------------------------------------------- label and buttons

void StatusLabel::attach(HWND label) {
    hwnd_ = label;
    text_ = windowText(label);
}

void StatusLabel::setText(const std::string& text) {
    text_ = text;
    if (pending_ || !hwnd_) return;
    if (PostMessageW(hwnd_, kShowStatusText, 0, 0)) {
        pending_ = true;
    } else {
        setWindowText(hwnd_, text_);
    }
}

void StatusLabel::show() {
    if (!pending_) return;
    pending_ = false;
    setWindowText(hwnd_, text_);
}

std::string PushButton::caption() const { return windowText(hwnd_); }
void PushButton::setCaption(const std::string& caption) { setWindowText(hwnd_, caption); }

// ---------------------------------------------------------------- progress bar

void ProgressControl::attach(HWND bar) {
    hwnd_ = bar;
    draw();
}

void ProgressControl::setMaximum(int maximum) {
    values_.setMaximum(maximum);
    draw();
}

void ProgressControl::setPosition(int position) {
    values_.setPosition(position);
    draw();
}

void ProgressControl::draw() const {
    if (!hwnd_) return;
    SendMessageW(hwnd_, PBM_SETRANGE32, 0, values_.shownMaximum());
    SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(values_.shownPosition()), 0);
}

// ---------------------------------------------------------------- menu

bool ContextMenu::create(HWND owner) {
    owner_ = owner;
    std::vector<HMENU> open;  // the menu entered at each depth
    for (const auto& entry : menuTree()) {
        if (entry.depth == 0) {
            root_.reset(CreatePopupMenu());
            if (!root_) return false;
            open.assign(1, root_.get());
            continue;
        }
        if (entry.depth > static_cast<int>(open.size())) return false;
        HMENU parent = open[static_cast<size_t>(entry.depth - 1)];
        const std::wstring caption = widen(entry.caption);
        switch (entry.kind) {
            case MenuEntryKind::Item:
                if (!AppendMenuW(parent, MF_STRING,
                                 static_cast<UINT_PTR>(menuCommandId(entry.name)),
                                 caption.c_str())) {
                    return false;
                }
                break;
            case MenuEntryKind::Separator:
                if (!AppendMenuW(parent, MF_SEPARATOR, 0, nullptr)) return false;
                break;
            case MenuEntryKind::Submenu: {
                UniqueMenu submenu(CreatePopupMenu());
                if (!submenu ||
                    !AppendMenuW(parent, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu.get()),
                                 caption.c_str())) {
                    return false;
                }
                open.resize(static_cast<size_t>(entry.depth));
                open.push_back(submenu.release());  // the parent menu owns it now
                break;
            }
        }
    }
    return root_ != nullptr;
}

bool ContextMenu::isChecked(Name item) const {
    const UINT state =
        GetMenuState(root_.get(), static_cast<UINT>(menuCommandId(item)), MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && (state & MF_CHECKED) != 0;
}

void ContextMenu::setChecked(Name item, bool checked) {
    CheckMenuItem(root_.get(), static_cast<UINT>(menuCommandId(item)),
                  MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

bool ContextMenu::isEnabled(Name item) const {
    const UINT state =
        GetMenuState(root_.get(), static_cast<UINT>(menuCommandId(item)), MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

void ContextMenu::setEnabled(Name item, bool enabled) {
    EnableMenuItem(root_.get(), static_cast<UINT>(menuCommandId(item)),
                   MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void ContextMenu::popupAtCursor() {
    POINT cursor{};
    GetCursorPos(&cursor);
    TrackPopupMenu(root_.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y,
                   0, owner_, nullptr);
}

std::optional<Name> ContextMenu::itemOf(int commandId) {
    for (const auto& entry : menuTree()) {
        if (entry.kind == MenuEntryKind::Item && menuCommandId(entry.name) == commandId) {
            return entry.name;
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- the set of controls

PushButton& WindowControls::button(Name name) {
    return buttons_[static_cast<size_t>(static_cast<int>(name) -
                                        static_cast<int>(Name::playStopButton))];
}

bool WindowControls::create(HWND parent) {
    parent_ = parent;
    const UINT dpi = dpi_.forWindow(parent);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const auto& c : controlLayouts()) {
        const wchar_t* windowClass = nullptr;
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD exStyle = 0;
        switch (c.kind) {
            case ControlKind::ListView:
                windowClass = WC_LISTVIEWW;
                style |= WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
                exStyle = WS_EX_CLIENTEDGE;
                break;
            case ControlKind::Button:
                windowClass = WC_BUTTONW;
                style |= WS_TABSTOP | BS_PUSHBUTTON;
                break;
            case ControlKind::Label:
                windowClass = WC_STATICW;
                // Song names may hold "&"; the status line is one line.
                style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE;
                break;
            case ControlKind::ProgressBar: windowClass = PROGRESS_CLASSW; break;
            case ControlKind::Timer: timer_.attach(parent, kTimerId); continue;
            case ControlKind::MediaPlayer: continue;
        }
        HWND child = CreateWindowExW(
            exStyle, windowClass, widen(c.caption).c_str(), style, scaled(c.left, dpi),
            scaled(c.top, dpi), scaled(c.width, dpi), scaled(c.height, dpi), parent,
            pointerFrom<HMENU>(static_cast<INT_PTR>(controlId(c.name))), instance, nullptr);
        if (!child) return false;
        switch (c.kind) {
            case ControlKind::ListView: list_.attach(child); break;
            case ControlKind::Button: button(c.name).attach(child); break;
            case ControlKind::Label: label_.attach(child); break;
            case ControlKind::ProgressBar:
                progress_.attach(child);
                progress_.setMaximum(c.rangeMax);
                break;
            case ControlKind::Timer:
            case ControlKind::MediaPlayer: break;
        }
    }
    SendMessageW(list_.hwnd(), LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    int index = 0;
    for (const auto& column : songListColumns()) {
        std::wstring header = widen(column.header);
        LVCOLUMNW lvc{};
        lvc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        if (column.width == 0) {
            // Where the system knows it, the header offers no divider for the column at all.
            lvc.mask |= LVCF_FMT;
            lvc.fmt = LVCFMT_LEFT | LVCFMT_FIXED_WIDTH;
        }
        lvc.pszText = header.data();
        lvc.cx = scaled(column.width, dpi);
        lvc.iSubItem = index;
        if (SendMessageW(list_.hwnd(), LVM_INSERTCOLUMNW, static_cast<WPARAM>(index),
                         reinterpret_cast<LPARAM>(&lvc)) != index) {
            return false;
        }
        ++index;
    }
    if (!subclassClassically(list_.hwnd(), &songListProcedure, listSubclass_, &list_)) {
        return false;
    }
    HWND label = GetDlgItem(parent, controlId(Name::statusLabel));
    if (!label || !subclassClassically(label, &drawStatusLineElided, labelSubclass_, &label_)) {
        return false;
    }
    if (!menu_.create(parent)) return false;
    applyDpi(dpi);
    return true;
}

void WindowControls::applyDpi(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    UniqueFont font;
    if (dpi_.nonClientMetrics(metrics, dpi)) {
        font.reset(CreateFontIndirectW(&metrics.lfMessageFont));
    }
    for (const auto& c : controlLayouts()) {
        HWND child = GetDlgItem(parent_, controlId(c.name));
        if (!child) continue;
        SetWindowPos(child, nullptr, scaled(c.left, dpi), scaled(c.top, dpi), scaled(c.width, dpi),
                     scaled(c.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
        if (font) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    }
    int index = 0;
    for (const auto& column : songListColumns()) {
        SendMessageW(list_.hwnd(), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index++),
                     scaled(column.width, dpi));
    }
    // The children draw with the new font from now on, so the old one can go.
    if (font) font_ = std::move(font);
}

std::optional<Name> WindowControls::clickedButton(WPARAM wParam, LPARAM lParam) const {
    if (HIWORD(wParam) != BN_CLICKED || lParam == 0) return std::nullopt;
    for (const auto& c : controlLayouts()) {
        if (c.kind == ControlKind::Button && controlId(c.name) == LOWORD(wParam)) return c.name;
    }
    return std::nullopt;
}

bool WindowControls::answerListTexts(LPARAM notification) const {
    auto& header = *pointerFrom<NMHDR*>(notification);
    if (header.hwndFrom != list_.hwnd() || header.code != static_cast<UINT>(LVN_GETDISPINFOW)) {
        return false;
    }
    list_.fillDisplayInfo(*pointerFrom<NMLVDISPINFOW*>(notification));
    return true;
}

bool WindowControls::isListRightClick(const NMHDR& header) const {
    return header.hwndFrom == list_.hwnd() && header.code == static_cast<UINT>(NM_RCLICK);
}

bool WindowControls::setCursorFor(HWND child, LPARAM lParam) const {
    if (LOWORD(lParam) != HTCLIENT || GetParent(child) != parent_) return false;
    const int id = GetDlgCtrlID(child);
    for (const auto& c : controlLayouts()) {
        if (c.handCursor && controlId(c.name) == id) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return true;
        }
    }
    return false;
}

}  // namespace melodane::win32
