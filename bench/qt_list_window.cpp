// The yardstick for the start-up figure: a plain Qt window that lists a folder's MP3 files in
// a three-column tree, in the same order and with the same texts, and then takes the Down key
// the way the program does last, so that the benchmark sees it ready the same way.
//   qt_list_window FOLDER
#include <QApplication>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/linux_collator.h"
#include "platform/linux/xcb_hot_keys.h"
#include "songlist/natural_order.h"

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    if (argc < 2) return 2;
    const std::filesystem::path folder = argv[1];
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (entry.is_regular_file() && ext == ".mp3") names.push_back(entry.path().filename());
    }
    // The program's order, the user's locale's, sorted once.
    const melodane::linux_backend::LinuxCollator collator;
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (auto& name : names)
        keyed.emplace_back(melodane::naturalKey(name, collator), std::move(name));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return melodane::naturalCompare(melodane::KeyedName{a.first, a.second},
                                        melodane::KeyedName{b.first, b.second}) < 0;
    });
    names.clear();
    for (auto& entry : keyed) names.push_back(std::move(entry.second));

    QWidget window;
    window.setWindowTitle("yardstick");
    window.setFixedSize(467, 422);
    QTreeWidget tree(&window);
    tree.setGeometry(8, 8, 451, 300);
    tree.setColumnCount(3);
    tree.setHeaderLabels({"名称", "路径", "状态"});
    tree.setRootIsDecorated(false);
    tree.setUniformRowHeights(true);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(names.size()));
    for (const auto& name : names) {
        const QString n = QString::fromStdString(name);
        rows.append(new QTreeWidgetItem(
            QStringList{n, QString::fromStdString((folder / name).string()), "自动播放"}));
    }
    tree.addTopLevelItems(rows);
    window.show();
    QCoreApplication::processEvents();

    const auto connection = melodane::linux_backend::connectToDisplay();
    if (!connection) return 1;
    melodane::linux_backend::KeyGrabber keys(connection.get());
    if (!keys.grab(
            keys.keycodesOf(melodane::linux_backend::keysymOf(melodane::platform::KeyCode::Down))))
        return 1;
    return qt.exec();
}
