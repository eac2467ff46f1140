// The names of a folder straight from readdir: a large folder is listed without building a path
// object per entry, and the entry's type comes with its name on most file systems.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>

namespace melodane::linux_backend {

class DirectoryReader {
public:
    explicit DirectoryReader(const std::string& folder) : dir_(::opendir(folder.c_str())) {}

    bool isOpen() const { return dir_ != nullptr; }

    // The next entry other than "." and "..", or nullptr at the end or on a read error.
    const dirent* next() {
        if (!dir_) return nullptr;
        while (const dirent* entry = ::readdir(dir_.get())) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") return entry;
        }
        return nullptr;
    }

    // A regular file, or a symbolic link to one (`follow`), as the entry's type says or,
    // where the file system leaves that open, as a stat says.
    bool isRegularFile(const dirent& entry, bool follow) const {
        if (entry.d_type == DT_REG) return true;
        if (entry.d_type != DT_UNKNOWN && !(follow && entry.d_type == DT_LNK)) return false;
        struct stat st {};
        return ::fstatat(::dirfd(dir_.get()), entry.d_name, &st,
                         follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(st.st_mode);
    }

private:
    struct Close {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    std::unique_ptr<DIR, Close> dir_;
};

}  // namespace melodane::linux_backend
