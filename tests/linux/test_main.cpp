// The Linux tests need a QApplication for the window, its timers and the socket notifiers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // The songs' analyses are kept in a cache of the run's own, not the user's.
    const QTemporaryDir cache;
    if (!cache.isValid()) return 1;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    return RUN_ALL_TESTS();
}
