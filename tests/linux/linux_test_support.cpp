/*
 * Gives the tests folders and environment variables that are undone on scope exit, whole-file byte
 * access, and waits that keep Qt's events flowing. The conditional wait repeats short runs of the
 * plain one and asks its predicate between them.
 */
#include "tests/linux/linux_test_support.h"

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace melodane::linux_backend::testing {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) { return std::string(MELODANE_FIXTURES) + "/" + name; }

TempFolders::~TempFolders() {
    for (const auto& folder : made_) {
        // With an error code remove_all reports a failure instead of throwing, so one stubborn
        // folder neither escapes the destructor nor keeps the later ones from removal.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
}

std::string TempFolders::make() {
    // mkdtemp overwrites the X's in place, so this has to be a writable string; afterwards it
    // holds the real path.
    std::string pattern = (fs::temp_directory_path() / "melodane-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    made_.emplace_back(pattern);
    return pattern;
}

void writeRaw(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::optional<std::string> readRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return std::move(buffer).str();
}

void runEventLoop(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool runEventLoopUntil(const std::function<bool()>& done, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        // Checked after the predicate, so a condition that already holds succeeds even with 0 ms.
        if (std::chrono::steady_clock::now() >= end) return false;
        runEventLoop(5);
    }
    return true;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied before the change below, which may invalidate getenv's pointer.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

}  // namespace melodane::linux_backend::testing
