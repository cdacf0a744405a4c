#pragma once
// One instance of a program per application folder: an exclusive lock on a file in the application
// folder (or, where that folder cannot be written, in the user's runtime folder). The
// system drops the lock when the process ends, so a crash leaves nothing stale.
#include <filesystem>
#include <string>

namespace common::startup {

class SingleInstance {
public:
    // `program` names the lock ("Tarvex", "Prelune"): each program has its own.
    SingleInstance(std::filesystem::path appFolder, std::string program);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this object holds the lock now; false when another instance holds it.
    bool tryLock();
    bool locked() const { return fd_ >= 0; }
    const std::filesystem::path& lockFile() const { return file_; }

private:
    std::filesystem::path appFolder_;
    std::string program_;
    std::filesystem::path file_;
    int fd_ = -1;
};

} // namespace common::startup
