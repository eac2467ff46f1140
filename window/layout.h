// The main window as data. Both backends build their window from these tables, so nothing of
// the layout is written twice.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "window/names.h"
#include "window/operations.h"

namespace melodane {

enum class ControlKind { ListView, Button, Label, ProgressBar, Timer, MediaPlayer };

struct WindowLayout {
    int left, top, width, height;  // outer size, screen pixels
    std::string_view initialTitle;
};

struct ControlLayout {
    Name name;
    std::string_view id;  // the control's name as text, e.g. "按钮1"
    ControlKind kind;
    int left, top, width, height;  // client pixels; 0 for controls without a visual
    std::string_view caption;
    bool handCursor;
    int rangeMax;  // the progress bar's initial maximum; 0 elsewhere
};

struct ClientSize {
    int width, height;
};

struct ColumnLayout {
    std::string_view header;
    int width;
};

enum class MenuEntryKind { Item, Separator, Submenu };

struct MenuEntry {
    Name name;
    MenuEntryKind kind;
    std::string_view caption;
    int depth;  // 0 for the hidden top level, 1 for its items, 2 inside 操作
};

struct Binding {
    Name source;
    Event event;
    Operation operation;
};

const WindowLayout& mainWindowLayout();
// The show check's window, beside the main window rather than over its list.
const WindowLayout& showCheckWindowLayout();
std::span<const ControlLayout> controlLayouts();
const ControlLayout& controlLayout(Name name);
// The client area that holds every control exactly; the window's frame comes on top.
ClientSize clientSize();
std::span<const ColumnLayout> songListColumns();
// The menu tree in pre-order: 菜单 first, then its entries, the submenu's right after it.
std::span<const MenuEntry> menuTree();
std::span<const Binding> eventBindings();
std::optional<Operation> operationFor(Name source, Event event);

}  // namespace melodane
