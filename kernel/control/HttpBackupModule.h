#pragma once
// An HTTP module: a stream module prepared for a recorded-video back-up, with the back-up
// session that drives it (user id and range over HTTP, the playback link, frames from the
// module's media cache into AVI files). The control keeps these apart from its stream
// modules; "DRVN_AVI" writes their frames.
#include "kernel/media/MediaFrames.h"
#include "kernel/stream/CRemoteProcessModule.h"
#include "kernel/stream/pictures/BackupSession.h"

#include <atomic>
#include <memory>

namespace kernel::control {

class HttpBackupModule final : public kernel::stream::pictures::BackupHost {
public:
    explicit HttpBackupModule(std::unique_ptr<kernel::stream::CRemoteProcessModule> module);
    ~HttpBackupModule() override;
    HttpBackupModule(const HttpBackupModule&) = delete;
    HttpBackupModule& operator=(const HttpBackupModule&) = delete;

    kernel::stream::CRemoteProcessModule& module() { return *module_; }
    kernel::stream::pictures::BackupSession& session() { return session_; }
    uint32_t handle() const { return module_->handle(); }

    // BackupHost.
    std::string address() const override { return module_->target().address; }
    uint16_t httpPort() const override { return static_cast<uint16_t>(module_->target().httpPort); }
    std::string user() const override { return module_->target().user; }
    std::string password() const override { return module_->target().password; }
    uint64_t requester() const override { return module_->handle(); }
    int reconnectPlayback(int32_t userId) override;
    void disconnect() override { module_->Disconnect(); }
    void postResult(int32_t code) override { module_->PostResult(code); }
    int32_t openReader(uint16_t sourceModule) override;
    void closeReader(int32_t session) override;
    bool moveAudio(int32_t session, int count) override;
    bool nextVideo(int32_t session, kernel::stream::pictures::BackupVideoFrame& frame) override;
    bool composeVideo(std::span<uint8_t> buffer, uint32_t& length, int32_t& streamType) override;
    void releaseVideo(int32_t session) override;
    int writeVideo(std::span<const uint8_t> data, int32_t width, int32_t height, int32_t streamType,
        bool keyFrame, uint32_t seconds, uint32_t milliseconds) override;
    void setRecording(bool on) override;
    bool recording() const override { return recording_.load(); }
    void stopAVI() override { module_->StopAVI(); }
    int64_t nowSeconds() const override;

private:
    std::unique_ptr<kernel::stream::CRemoteProcessModule> module_;
    kernel::stream::pictures::BackupSession session_;
    kernel::media::MediaVideoFrame* held_ = nullptr;
    std::atomic<bool> recording_ { false };
};

} // namespace kernel::control
