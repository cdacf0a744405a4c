#include "common/startup/SingleInstance.h"

#include <QStandardPaths>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>

namespace common::startup {
namespace {

int openLockFile(const std::filesystem::path& file)
{
    return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

} // namespace

SingleInstance::SingleInstance(std::filesystem::path appFolder, std::string program)
    : appFolder_(std::move(appFolder))
    , program_(std::move(program))
{
}

SingleInstance::~SingleInstance()
{
    if (fd_ >= 0)
        ::close(fd_); // releases the lock; the file stays for the next start
}

bool SingleInstance::tryLock()
{
    if (fd_ >= 0)
        return true;
    file_ = appFolder_ / (program_ + ".lock");
    int fd = openLockFile(file_);
    if (fd < 0) {
        // A read-only installation: lock in the user's runtime folder, keyed by the folder.
        QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (runtime.isEmpty())
            runtime = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        const auto key = std::hash<std::string> {}(std::filesystem::absolute(appFolder_).string());
        file_
            = std::filesystem::path(runtime.toStdString()) / (program_ + "-" + std::to_string(key) + ".lock");
        fd = openLockFile(file_);
        if (fd < 0)
            return true; // nowhere to lock: do not keep the operator out
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

} // namespace common::startup
