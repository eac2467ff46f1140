#include "platform/linux/program_settings.h"

#include <sys/stat.h>

#include <QFile>
#include <QStandardPaths>

namespace melodane::linux_backend {

std::unique_ptr<QSettings> openProgramSettings(platform::Log* log, std::string_view what) {
    // The name given to QSettings, so that the file looked at is the one Qt opens.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/Melodane/melodane.ini");
    const QByteArray bytes = QFile::encodeName(path);
    // stat, not open: a FIFO is not waited on and a device is not opened to be looked at.
    struct stat st {};
    if (::stat(bytes.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (log != nullptr) {
            logFailure(*log, what, bytes.toStdString(),
                       S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file");
        }
        return nullptr;
    }
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

}  // namespace melodane::linux_backend
