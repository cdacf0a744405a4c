#pragma once
// Uploads one local file to an FTP server on libcurl, off the user-interface thread. TLS is
// used whenever the server offers it. An upload counts as done only when the transfer
// itself reports success; a background upload deletes its local file only then, and keeps
// it (with a log record that names no secret) when it failed.
#include "common/notify/SendingCounts.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace common::notify {

struct FtpUpload {
    std::string serverName;
    int port = 0; // 1-65535; 0 means 21
    std::string user, password;
    std::string filePath;
    std::string remotePath = "/"; // folder, always ending in '/' or '\'
    std::string saveAs; // remote file name; empty: the local file's name
    std::chrono::seconds limit { 30 };
    std::string caFile; // extra trusted certificates (PEM); empty: the system's
};

// "alarms " -> "alarms/", "alarms\" stays, "" -> "/".
std::string NormalizeRemoteFolder(std::string_view folder);

// The URL of the upload, every path piece percent-encoded; empty when the server or port
// cannot stand in a URL.
std::string FtpUploadUrl(const FtpUpload& upload);

// Runs one upload and waits for it; empty on success, else the failure text.
std::string RunFtpUpload(const FtpUpload& upload, const std::atomic<bool>* cancel = nullptr);

class FtpClient : public QObject {
    Q_OBJECT
public:
    explicit FtpClient(SendingCounts* counts = nullptr, QObject* parent = nullptr);
    ~FtpClient() override;

    FtpUpload upload;
    void setRemotePath(std::string_view folder) { upload.remotePath = NormalizeRemoteFolder(folder); }

    // Waiting: true when the file arrived. Background: true when accepted; the outcome
    // follows in onSendFinished.
    bool SendFile(bool wait);
    const std::string& ErrorStr() const { return error_; }
    bool busy() const { return busy_; }

signals:
    void onSendFinished(common::notify::FtpClient* client, bool success);

private:
    void finished(std::string error, bool background);

    SendingCounts* counts_;
    bool busy_ = false;
    std::string error_;
    std::atomic<bool> cancel_ { false };
    std::jthread worker_;
};

} // namespace common::notify
