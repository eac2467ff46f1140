#include "window/layout.h"

#include <stdexcept>

#include "window/texts.h"

namespace melodane {

namespace {

constexpr WindowLayout kWindow{50, 50, 364, 505, ""};

constexpr ControlLayout kControls[] = {
    {Name::超级列表框1, "超级列表框1", ControlKind::ListView, 0, 0, 360, 384, "", false, 0},
    {Name::按钮1, "按钮1", ControlKind::Button, 23, 392, 70, 28, "播放(→)", true, 0},
    {Name::按钮2, "按钮2", ControlKind::Button, 103, 392, 70, 28, "暂停(←)", true, 0},
    {Name::按钮3, "按钮3", ControlKind::Button, 183, 392, 70, 28, "下一首(↓)", true, 0},
    {Name::按钮4, "按钮4", ControlKind::Button, 263, 392, 70, 28, "上一首(↑)", true, 0},
    {Name::标签1, "标签1", ControlKind::Label, 0, 427, 359, 24, "", false, 0},
    {Name::进度条1, "进度条1", ControlKind::ProgressBar, 0, 452, 358, 24, "", false, 100},
    {Name::时钟1, "时钟1", ControlKind::Timer, 0, 0, 0, 0, "", false, 0},
    {Name::媒体播放1, "媒体播放1", ControlKind::MediaPlayer, 0, 0, 0, 0, "", false, 0},
};

constexpr ColumnLayout kColumns[] = {
    {"名称", 200},
    {"路径", 0},
    {"状态", 100},
};

constexpr MenuEntry kMenu[] = {
    {Name::菜单, MenuEntryKind::Submenu, "菜单", 0},
    {Name::自动播放, MenuEntryKind::Item, text::kAutoPlay, 1},
    {Name::手动播放, MenuEntryKind::Item, text::kManualPlay, 1},
    {Name::分隔条, MenuEntryKind::Separator, "", 1},
    {Name::操作, MenuEntryKind::Submenu, "操作", 1},
    {Name::播放, MenuEntryKind::Item, "播放", 2},
    {Name::暂停, MenuEntryKind::Item, "暂停", 2},
    {Name::下一首, MenuEntryKind::Item, "下一首", 2},
    {Name::上一首, MenuEntryKind::Item, "上一首", 2},
};

// A button's click runs the same operation as its menu item, so the two can never differ.
constexpr Binding kBindings[] = {
    {Name::主窗口, Event::Created, Operation::CreationSequence},
    {Name::主窗口, Event::Destroying, Operation::ShutDown},
    {Name::时钟1, Event::Tick, Operation::Tick},
    {Name::超级列表框1, Event::RightClick, Operation::ShowContextMenu},
    {Name::按钮1, Event::Clicked, Operation::PlayStop},
    {Name::按钮2, Event::Clicked, Operation::PauseContinue},
    {Name::按钮3, Event::Clicked, Operation::NextSong},
    {Name::按钮4, Event::Clicked, Operation::PreviousSong},
    {Name::自动播放, Event::Selected, Operation::MarkAuto},
    {Name::手动播放, Event::Selected, Operation::MarkManual},
    {Name::播放, Event::Selected, Operation::PlayStop},
    {Name::暂停, Event::Selected, Operation::PauseContinue},
    {Name::下一首, Event::Selected, Operation::NextSong},
    {Name::上一首, Event::Selected, Operation::PreviousSong},
};

}  // namespace

const WindowLayout& mainWindowLayout() { return kWindow; }

std::span<const ControlLayout> controlLayouts() { return kControls; }

const ControlLayout& controlLayout(Name name) {
    for (const auto& c : kControls) {
        if (c.name == name) return c;
    }
    throw std::out_of_range("no control of that name");
}

std::span<const ColumnLayout> songListColumns() { return kColumns; }

std::span<const MenuEntry> menuTree() { return kMenu; }

std::span<const Binding> eventBindings() { return kBindings; }

std::optional<Operation> operationFor(Name source, Event event) {
    for (const auto& b : kBindings) {
        if (b.source == source && b.event == event) return b.operation;
    }
    return std::nullopt;
}

}  // namespace melodane
