#pragma once
// The recorded-video back-up of one HTTP stream module: the steps that ask the recorder
// for a user id (getuid.cgi), open the playback link under it, ask for the range
// (backupdb.cgi), and then move the range's frames from the media cache into AVI files.
// BackupStep runs on the control's thread (start, link connected) and on "DRVN_AVI" (the
// CGI engine's replies); BackupAVI runs on "DRVN_AVI". The state word is atomic: BackupAVI
// acts only in state 6, which BackupStep sets last. A step moves the state on before it
// sends a request or reconnects (the answer may come on the other thread first), and a
// result is posted only once the session is back in state 0.
#include "kernel/cgi/CgiTransmit.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kernel::stream::pictures {

using kernel::cgi::CGI_SendTransmitRequest;
using kernel::cgi::CGI_WaitRequestFree;
using kernel::cgi::CgiReply;
using kernel::cgi::CgiTransmitRequest;

// Result codes of a back-up (OnConvertToAVIResult).
inline constexpr int32_t kBackupComplete = 257;
inline constexpr int32_t kBackupStalled = 259;
inline constexpr int32_t kBackupUidFailed = 272;
inline constexpr int32_t kBackupStepFailed = 273;
inline constexpr int32_t kBackupNoFrameMemory = 274;

inline constexpr uint32_t kBackupReplyBytes = 20480; // CGIBUFFER_SIZE
inline constexpr uint32_t kMaxBackupFrameBytes = 16u << 20; // a frame larger than this ends the back-up (274)

// The user id of a getuid.cgi reply ("OK", then "uid=" and a number of 0 or more).
std::optional<int32_t> parseUidReply(std::string_view reply);
// Whether a backupdb.cgi reply has "OK" right after a header block.
bool backupReplyOk(std::string_view reply);

// A video frame of the back-up stream as the reader session gives it.
struct BackupVideoFrame {
    uint32_t size = 0;
    uint32_t seconds = 0;
    uint32_t milliseconds = 0;
    bool keyFrame = false;
};

// What a back-up needs of its stream module, its media cache and its AVI writer.
class BackupHost {
public:
    virtual ~BackupHost() = default;
    // The stored target (SetTarget).
    virtual std::string address() const = 0;
    virtual uint16_t httpPort() const = 0;
    virtual std::string user() const = 0;
    virtual std::string password() const = 0;
    // The value the CGI engine returns with its replies (the module).
    virtual uint64_t requester() const = 0;
    // Stores the user id as the link's user value and reconnects (playback, stored type 4).
    virtual int reconnectPlayback(int32_t userId) = 0;
    virtual void disconnect() = 0;
    // RPM_MSG_AVI_RESULT to the control.
    virtual void postResult(int32_t code) = 0;
    // MPM_RegisterSession (media cache, 2, 1, 1, sourceModule): a session id, negative on failure.
    virtual int32_t openReader(uint16_t sourceModule) = 0;
    virtual void closeReader(int32_t session) = 0;
    // Up to `count` audio frames into the AVI file; false when writing failed.
    virtual bool moveAudio(int32_t session, int count) = 0;
    // The next video frame, held until releaseVideo; false when none is there yet.
    virtual bool nextVideo(int32_t session, BackupVideoFrame& frame) = 0;
    // ComposeFrame into `buffer`: its length and stream type; false on failure.
    virtual bool composeVideo(std::span<uint8_t> buffer, uint32_t& length, int32_t& streamType) = 0;
    virtual void releaseVideo(int32_t session) = 0;
    // WriteAVIFrame; 0 written, negative when the writer failed (it posted its own code).
    virtual int writeVideo(std::span<const uint8_t> data, int32_t width, int32_t height, int32_t streamType,
        bool keyFrame, uint32_t seconds, uint32_t milliseconds)
        = 0;
    virtual void setRecording(bool on) = 0;
    virtual bool recording() const = 0;
    virtual void stopAVI() = 0;
    // Seconds of the platform clock (tests drive it).
    virtual int64_t nowSeconds() const = 0;
};

// TBackupInfo.
struct TBackupInfo {
    uint32_t startTime = 0;
    uint32_t endTime = 0;
    int32_t fileMode = 0;
    std::atomic<int32_t> progress { 0 };
    int32_t readerSession = -1;
    std::atomic<int32_t> state { 0 };
    int64_t lastActivity = 0;
};

class BackupSession {
public:
    explicit BackupSession(BackupHost& host);
    ~BackupSession();
    BackupSession(const BackupSession&) = delete;
    BackupSession& operator=(const BackupSession&) = delete;

    // CreateForCGIUse: the reply buffer and the request. 0, -1.
    int create();
    int setRange(uint32_t startTime, uint32_t endTime, int32_t fileMode);
    int progress() const { return info_.progress.load(); }
    int state() const { return info_.state.load(); }
    int32_t userId() const { return userId_; }

    // One step for a message: code 0 (start), 0x1805, 0x1806 (the engine's replies, with
    // their result), 0x2201 (the playback link is connected). 0, -1.
    int step(int32_t result, uint16_t sourceModule, uint16_t code);
    // 0 a frame was written; -1 nothing to do now; -2 not running or ended. Frames before
    // the first key frame are passed over (they count as activity).
    int backupAVI();
    // EndBackup: stops and, with `post`, reports `code`.
    void end(int32_t code, bool post);

    static constexpr uint16_t kCodeLinkConnected = 0x2201;

private:
    int send(uint16_t sourceModule, const std::string& path);
    // Moves the state from `from` to `to`; false when it was not `from`.
    bool advance(int32_t from, int32_t to);
    void failStep();
    void finish();
    std::string_view reply() const;

    BackupHost& host_;
    TBackupInfo info_;
    std::vector<uint8_t> buffer_; // replies, then the frames
    std::unique_ptr<CgiTransmitRequest> request_;
    int32_t userId_ = 0;
    bool keyFrameSeen_ = false; // DRVN_AVI only, reset when the back-up starts running
    int32_t width_ = 0; // picture size of the last frame that told it
    int32_t height_ = 0;
};

} // namespace kernel::stream::pictures
