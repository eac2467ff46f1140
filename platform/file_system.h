#pragma once

#include <memory>
#include <string>

namespace melodane::platform {

// One running file search; closing it is the destructor's job.
class FileSearch {
public:
    virtual ~FileSearch() = default;
    // The bare name of the next match, or "" when there is none left.
    virtual std::string next() = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // The folder that holds the program's executable, without a trailing separator.
    virtual std::string runDirectory() const = 0;
    // The platform's path separator: "\\" on Windows, "/" elsewhere.
    virtual std::string separator() const = 0;
    virtual bool fileExists(const std::string& path) const = 0;
    // Searches `folder` (which ends in the separator) for entries matching `pattern` ("*.mp3"),
    // names compared without regard to case. Only files on the disk and links to them are
    // returned (no folder, FIFO, socket or device), hidden ones too. A search that cannot start
    // returns a search that finds nothing.
    virtual std::unique_ptr<FileSearch> find(const std::string& folder,
                                             const std::string& pattern) const = 0;
    // Creates or replaces the file with exactly these bytes.
    virtual bool writeFile(const std::string& path, const std::string& bytes) = 0;
};

}  // namespace melodane::platform
