// Melodane on Linux: the folder of the executable is the program folder.
#include <unistd.h>

#include <QApplication>

#include "app/app.h"
#include "platform/linux/linux_backend.h"
#include "platform/linux/posix_file_system.h"

int main(int argc, char** argv) {
    using namespace melodane;
    const std::string runDirectory = linux_backend::executableFolder();
    // Every path the program builds is absolute, so a failed chdir changes nothing it does.
    [[maybe_unused]] const int changed = ::chdir(runDirectory.empty() ? "/" : runDirectory.c_str());
    QApplication qt(argc, argv);
    linux_backend::LinuxBackend backend(runDirectory);
    App app(backend.platform());
    return backend.run(app);
}
