/*
 * Holds the main window as constant tables: its controls, list columns, context menu and the
 * operation each event runs. The functions hand out views of these tables, look entries up, or
 * derive sizes from them, so a change to a table reaches every caller. The tables are never
 * modified, and the references and spans stay valid for the whole run.
 */
#include "window/layout.h"

#include <algorithm>
#include <stdexcept>

#include "window/texts.h"

namespace melodane {

namespace {

constexpr WindowLayout kWindow{50, 50, 364, 505, ""};

// Positions are relative to the client area. The timer and the media player have no size, so they
// do not affect clientSize.
constexpr ControlLayout kControls[] = {
    {Name::songList, "超级列表框1", ControlKind::ListView, 0, 0, 360, 384, "", false, 0},
    {Name::playStopButton, "按钮1", ControlKind::Button, 23, 392, 70, 28, "播放(→)", true, 0},
    {Name::pauseButton, "按钮2", ControlKind::Button, 103, 392, 70, 28, "暂停(←)", true, 0},
    {Name::nextButton, "按钮3", ControlKind::Button, 183, 392, 70, 28, "下一首(↓)", true, 0},
    {Name::previousButton, "按钮4", ControlKind::Button, 263, 392, 70, 28, "上一首(↑)", true, 0},
    {Name::statusLabel, "标签1", ControlKind::Label, 0, 427, 359, 24, "", false, 0},
    {Name::progressBar, "进度条1", ControlKind::ProgressBar, 0, 452, 358, 24, "", false, 100},
    {Name::tickTimer, "时钟1", ControlKind::Timer, 0, 0, 0, 0, "", false, 0},
    {Name::mediaPlayer, "媒体播放1", ControlKind::MediaPlayer, 0, 0, 0, 0, "", false, 0},
};

// The path column has width 0: it takes no room on screen, yet it still counts as a column, which
// keeps the state at index 2.
constexpr ColumnLayout kColumns[] = {
    {"名称", 200},
    {"路径", 0},
    {"状态", 100},
};

// The tree is flattened in display order, with the depth as the last number. An entry belongs to
// the nearest submenu above it that is one level less deep, so the order matters: the items at 2
// fall under the submenu at 1, and the separator after them, at 1 again, returns to the outer
// menu.
constexpr MenuEntry kMenu[] = {
    {Name::contextMenu, MenuEntryKind::Submenu, "菜单", 0},
    {Name::autoPlayItem, MenuEntryKind::Item, text::kAutoPlay, 1},
    {Name::manualPlayItem, MenuEntryKind::Item, text::kManualPlay, 1},
    {Name::separator, MenuEntryKind::Separator, "", 1},
    {Name::playbackMenu, MenuEntryKind::Submenu, "操作", 1},
    {Name::playItem, MenuEntryKind::Item, "播放", 2},
    {Name::pauseItem, MenuEntryKind::Item, "暂停", 2},
    {Name::nextItem, MenuEntryKind::Item, "下一首", 2},
    {Name::previousItem, MenuEntryKind::Item, "上一首", 2},
    {Name::settingsSeparator, MenuEntryKind::Separator, "", 1},
    {Name::displayItem, MenuEntryKind::Item, text::kDisplayItem, 1},
    {Name::showCheckItem, MenuEntryKind::Item, text::kShowCheckItem, 1},
    {Name::settingsItem, MenuEntryKind::Item, text::kSettingsItem, 1},
};

// A button's click runs the same operation as its menu item, so the two can never differ.
constexpr Binding kBindings[] = {
    {Name::mainWindow, Event::Created, Operation::CreationSequence},
    {Name::mainWindow, Event::Destroying, Operation::ShutDown},
    {Name::tickTimer, Event::Tick, Operation::Tick},
    {Name::songList, Event::RightClick, Operation::ShowContextMenu},
    {Name::playStopButton, Event::Clicked, Operation::PlayStop},
    {Name::pauseButton, Event::Clicked, Operation::PauseContinue},
    {Name::nextButton, Event::Clicked, Operation::NextSong},
    {Name::previousButton, Event::Clicked, Operation::PreviousSong},
    {Name::autoPlayItem, Event::Selected, Operation::MarkAuto},
    {Name::manualPlayItem, Event::Selected, Operation::MarkManual},
    {Name::playItem, Event::Selected, Operation::PlayStop},
    {Name::pauseItem, Event::Selected, Operation::PauseContinue},
    {Name::nextItem, Event::Selected, Operation::NextSong},
    {Name::previousItem, Event::Selected, Operation::PreviousSong},
    {Name::displayItem, Event::Selected, Operation::ToggleDisplay},
    {Name::showCheckItem, Event::Selected, Operation::OpenShowCheck},
    {Name::settingsItem, Event::Selected, Operation::OpenSettings},
};

}  // namespace

const WindowLayout& mainWindowLayout() { return kWindow; }

const WindowLayout& showCheckWindowLayout() {
    // Opens to the right of the main window with a gap of 16: 50 + 364 + 16 = 430, at the same
    // top. Being static, it can be returned by reference.
    static constexpr WindowLayout kShowCheck{kWindow.left + kWindow.width + 16, kWindow.top, 560,
                                             320, text::kShowCheckTitle};
    return kShowCheck;
}

std::span<const ControlLayout> controlLayouts() { return kControls; }

const ControlLayout& controlLayout(Name name) {
    for (const auto& c : kControls) {
        if (c.name == name) return c;
    }
    // Reached for names that are no control, such as a menu item or the main window itself.
    throw std::out_of_range("no control of that name");
}

// Takes the furthest right and bottom edges separately, so different controls may set them.
ClientSize clientSize() {
    ClientSize size{0, 0};
    for (const auto& c : kControls) {
        size.width = std::max(size.width, c.left + c.width);
        size.height = std::max(size.height, c.top + c.height);
    }
    return size;
}

std::span<const ColumnLayout> songListColumns() { return kColumns; }

std::span<const MenuEntry> menuTree() { return kMenu; }

std::span<const Binding> eventBindings() { return kBindings; }

// Each pair of source and event appears once in the table, so the first match is the only one. A
// pair without a binding, such as a click on the label, gives nullopt.
std::optional<Operation> operationFor(Name source, Event event) {
    for (const auto& b : kBindings) {
        if (b.source == source && b.event == event) return b.operation;
    }
    return std::nullopt;
}

}  // namespace melodane
