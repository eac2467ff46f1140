// The names of the main window, its controls and its menu items.
#pragma once

namespace melodane {

enum class Name {
    主窗口,
    超级列表框1,
    按钮1,
    按钮2,
    按钮3,
    按钮4,
    标签1,
    进度条1,
    时钟1,
    媒体播放1,
    菜单,
    自动播放,
    手动播放,
    分隔条,
    操作,
    播放,
    暂停,
    下一首,
    上一首,
};

}  // namespace melodane
