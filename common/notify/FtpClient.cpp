/*
 * Uploads one file to an FTP server with libcurl on a worker thread. FtpUploadUrl builds the URL,
 * and RunFtpUpload performs the transfer and returns an empty string or an error text. FtpClient
 * runs that on a std::jthread and hands the result back to its own thread, where finished updates
 * SendingCounts and emits onSendFinished. busy_ allows one upload per client at a time, and
 * cancel_ lets the destructor stop a running transfer.
 */
#include "common/notify/FtpClient.h"

#include "common/log/Module_Log.h"
#include "common/notify/MailComposer.h"

#include <QEventLoop>
#include <QMetaObject>

#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace common::notify {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
struct CurlCleanup {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

std::string Escape(CURL* curl, std::string_view piece)
{
    char* e = curl_easy_escape(curl, piece.data(), static_cast<int>(piece.size()));
    // A null result from curl_easy_escape becomes an empty piece; curl_free accepts null.
    std::string out = e ? e : "";
    curl_free(e);
    return out;
}

// Only letters, digits, '.', '-', '_' and ':' pass, so the host can go into the URL unescaped; ':'
// admits IPv6 addresses, which are bracketed later.
bool HostFitsUrl(std::string_view host)
{
    if (host.empty())
        return false;
    for (unsigned char c : host)
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':'))
            return false;
    return true;
}

int CancelProbe(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic<bool>*>(flag);
    // A nonzero return makes curl abort the transfer; without a flag the upload is never
    // cancelled.
    return cancel && cancel->load() ? 1 : 0;
}

} // namespace

std::string NormalizeRemoteFolder(std::string_view folder)
{
    // Only spaces are trimmed: "  in " gives "in/", an empty or all-space text gives "/", and a
    // trailing backslash is kept.
    while (!folder.empty() && folder.front() == ' ')
        folder.remove_prefix(1);
    while (!folder.empty() && folder.back() == ' ')
        folder.remove_suffix(1);
    if (folder.empty())
        return "/";
    std::string out(folder);
    if (out.back() != '/' && out.back() != '\\')
        out += '/';
    return out;
}

std::string FtpUploadUrl(const FtpUpload& upload)
{
    if (!HostFitsUrl(upload.serverName) || upload.port < 0 || upload.port > 65535)
        return {};
    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl)
        return {};
    const bool v6 = upload.serverName.find(':') != std::string::npos;
    // Port 0 means the FTP default, 21.
    std::string url = "ftp://" + (v6 ? "[" + upload.serverName + "]" : upload.serverName) + ":"
        + std::to_string(upload.port == 0 ? 21 : upload.port) + "/";
    const std::string remote
        = upload.remotePath + (upload.saveAs.empty() ? FileNamePart(upload.filePath) : upload.saveAs);
    // Folders are relative to the login folder, as an FTP "put" names them.
    std::string_view rest = remote;
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\'))
        rest.remove_prefix(1);
    std::string piece;
    for (char c : rest) {
        if (c == '/' || c == '\\') {
            url += Escape(curl.get(), piece) + "/";
            piece.clear();
        } else {
            piece += c;
        }
    }
    return url + Escape(curl.get(), piece);
}

std::string RunFtpUpload(const FtpUpload& upload, const std::atomic<bool>* cancel)
{
    const std::string url = FtpUploadUrl(upload);
    if (url.empty())
        return "System Error: the FTP server address or port is not valid";
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(upload.filePath.c_str(), "rb"));
    if (!file)
        return "System Error: cannot open " + upload.filePath;
    std::error_code ec;
    const auto size = std::filesystem::file_size(upload.filePath, ec);

    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl)
        return "System Error: no transfer available";
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READDATA, file.get());
    // When the length cannot be read, the upload starts without announcing a size.
    if (!ec)
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(c, CURLOPT_USERNAME, upload.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, upload.password.c_str());
    // TLS is asked for but not required, so a server without it gets a plain transfer.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    if (!upload.caFile.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, upload.caFile.c_str());
    // The same limit bounds both the connection and the whole transfer: 30 s becomes 30000 ms
    // each.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(upload.limit.count() * 1000));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(upload.limit.count() * 1000));
    // Keeps curl from using signals for its timeouts, which is needed when it runs on a worker
    // thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    // Progress reporting must be on for CancelProbe to be called.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &CancelProbe);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK)
        return {};
    if (rc == CURLE_OPERATION_TIMEDOUT)
        return "Error on sending file";
    return std::string("System Error: ") + curl_easy_strerror(rc);
}

FtpClient::FtpClient(SendingCounts* counts, QObject* parent)
    : QObject(parent)
    , counts_(counts)
{
}

FtpClient::~FtpClient()
{
    // The probe sees the flag during the transfer, so the join does not wait out the full time
    // limit.
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

bool FtpClient::SendFile(bool wait)
{
    if (busy_) {
        error_ = "Last file is still sending...";
        return false;
    }
    busy_ = true;
    if (counts_)
        counts_->add(SendKind::Ftp);
    // The worker gets its own copy, so later changes to upload do not reach a running transfer.
    const FtpUpload job = upload;
    worker_ = std::jthread([this, job, wait] {
        std::string error = RunFtpUpload(job, &cancel_);
        // Queued onto this object's thread, so finished and the signal run there, never on the
        // worker.
        QMetaObject::invokeMethod(
            this, [this, error = std::move(error), wait] { finished(error, !wait); }, Qt::QueuedConnection);
    });
    // Without wait the caller returns at once, and finished later deletes the sent file or logs
    // the failure.
    if (!wait)
        return true;
    bool result = false;
    // While waiting, the nested loop also dispatches the other events of this thread.
    QEventLoop loop;
    const auto c = connect(this, &FtpClient::onSendFinished, &loop, [&](FtpClient*, bool ok) {
        result = ok;
        loop.quit();
    });
    // The transfer has its own time limit, so the loop always ends.
    if (busy_)
        loop.exec();
    disconnect(c);
    return result;
}

void FtpClient::finished(std::string error, bool background)
{
    // The worker has already posted its result, so the join returns at once and frees worker_ for
    // the next SendFile.
    if (worker_.joinable())
        worker_.join();
    error_ = std::move(error);
    const bool ok = error_.empty();
    if (background) {
        if (ok) {
            std::error_code ec;
            std::filesystem::remove(upload.filePath, ec);
        } else {
            Module_Log::LogError("FTPClient - SendFile",
                "upload of " + upload.filePath + " to " + upload.serverName + " failed: " + error_);
        }
    }
    // busy_ is cleared and the count released before the signal, so a handler may start the next
    // upload.
    busy_ = false;
    if (counts_)
        counts_->done(SendKind::Ftp);
    emit onSendFinished(this, ok);
}

} // namespace common::notify
