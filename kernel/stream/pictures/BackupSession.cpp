/*
 * Runs one recorded-video back-up as a state machine kept in an atomic state word. step moves it
 * from 0 to 5 as the start message, the CGI engine's accept and done replies and the playback
 * link's connected notice arrive, and on success it sets 6. In state 6 backupAVI moves frames from
 * the reader session to the AVI writer through the host. One buffer holds the CGI replies first
 * and the composed frames later, and it grows for a larger frame. Every move is a
 * compare-and-swap, so a reply that arrives after the state has moved on is ignored.
 */
#include "kernel/stream/pictures/BackupSession.h"

#include "kernel/decode/DebugOutput.h"
#include "kernel/framesize/FrameSize.h"
#include "kernel/mct/MessageCodes.h"

#include <charconv>
#include <new>

namespace kernel::stream::pictures {

std::optional<int32_t> parseUidReply(std::string_view reply)
{
    constexpr std::string_view marker = "\r\n\r\nOK\nuid=";
    const std::size_t at = reply.find(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    // The number must follow the marker at once, and from_chars stops at the first non-digit, so
    // trailing text is allowed: "...\r\n\r\nOK\nuid=42\r\n" gives 42, while "uid=-1", "uid=" or a
    // number too large for int32 give nullopt.
    const char* begin = reply.data() + at + marker.size();
    int32_t uid = 0;
    const auto [ptr, ec] = std::from_chars(begin, reply.data() + reply.size(), uid);
    if (ec != std::errc {} || ptr == begin || uid < 0)
        return std::nullopt;
    return uid;
}

bool backupReplyOk(std::string_view reply)
{
    // Matches a blank line followed by OK anywhere in the reply, whatever follows it.
    return reply.find("\r\n\r\nOK") != std::string_view::npos;
}

BackupSession::BackupSession(BackupHost& host)
    : host_(host)
{
}

BackupSession::~BackupSession()
{
    // The engine owns the request and the buffer until its final reply, so they must not be freed
    // before this wait (at most 30 s).
    if (request_)
        CGI_WaitRequestFree(request_.get());
}

// Can be called again: an existing buffer and request are kept, and the state always goes back to
// 0.
int BackupSession::create()
{
    try {
        if (buffer_.empty())
            buffer_.assign(kBackupReplyBytes, 0);
        if (!request_)
            request_ = std::make_unique<CgiTransmitRequest>();
    } catch (const std::bad_alloc&) {
        return -1;
    }
    info_.state.store(0);
    return 0;
}

int BackupSession::setRange(uint32_t startTime, uint32_t endTime, int32_t fileMode)
{
    // create must have run first; the range itself is not checked.
    if (!request_)
        return -1;
    info_.startTime = startTime;
    info_.endTime = endTime;
    info_.fileMode = fileMode;
    info_.progress.store(0);
    return 0;
}

int BackupSession::send(uint16_t sourceModule, const std::string& path)
{
    // A timeout of 0 means a busy engine is refused at once instead of waited for.
    if (!CGI_WaitRequestFree(request_.get(), 0))
        return -1; // the engine still holds the last request
    // Brings the buffer back to reply size after backupAVI emptied it on a failed grow; a larger
    // frame buffer is kept and passed whole.
    if (buffer_.size() < kBackupReplyBytes)
        buffer_.assign(kBackupReplyBytes, 0);
    std::fill(buffer_.begin(), buffer_.end(), uint8_t { 0 });
    return CGI_SendTransmitRequest(*request_, sourceModule, host_.address(), host_.httpPort(), host_.user(),
        host_.password(), path, buffer_.data(), static_cast<uint32_t>(buffer_.size()), host_.requester());
}

std::string_view BackupSession::reply() const
{
    // The engine replaces bufferSize with the received byte count, which is clamped to the buffer;
    // request_ must exist.
    const uint32_t count = std::min<uint32_t>(request_->bufferSize, static_cast<uint32_t>(buffer_.size()));
    return { reinterpret_cast<const char*>(buffer_.data()), count };
}

// The result goes out last: whoever hears it may start the next back-up at once.
void BackupSession::failStep()
{
    host_.disconnect();
    info_.state.store(0);
    host_.postResult(kBackupStepFailed);
}

bool BackupSession::advance(int32_t from, int32_t to)
{
    // Of two threads that race on the same move, only one gets true, so each failure is posted
    // once.
    return info_.state.compare_exchange_strong(from, to);
}

int BackupSession::step(int32_t result, uint16_t sourceModule, uint16_t code)
{
    if (!request_)
        return -1;
    // Each step that starts something moves the state on before it starts it: the answer
    // comes on another thread and may arrive before the starting call returns.
    switch (info_.state.load()) {
    case 0:
        // Only the control starts a back-up: a late reply or link notice of an ended one
        // must not start another by itself.
        if (code != 0 || !advance(0, 1))
            return 0;
        // The state is already 1 when the request goes out, so an accept that comes first still
        // finds it; on a send failure it goes back to 0 before the post, and the control may start
        // again.
        if (send(sourceModule, "/system/getuid.cgi") != 0) {
            advance(1, 0);
            host_.postResult(kBackupUidFailed);
            return -1;
        }
        return 0;
    case 1:
        if (code != mct::CGI_MSG_TRANSMIT_ACCEPT)
            return 0;
        if (result != 0) {
            // Only the thread that wins the move back to 0 posts the failure.
            if (advance(1, 0))
                host_.postResult(kBackupUidFailed);
            return -1;
        }
        advance(1, 2);
        return 0;
    case 2: {
        if (code != mct::CGI_MSG_TRANSMIT_DONE)
            return 0;
        // A failed transfer is treated like a reply without a uid.
        const std::optional<int32_t> uid = result == 0 ? parseUidReply(reply()) : std::nullopt;
        if (!uid) {
            if (advance(2, 0))
                host_.postResult(kBackupUidFailed);
            return -1;
        }
        // Stored before the move to 3 so that a connected notice on the other thread reads this
        // uid when it builds its path.
        userId_ = *uid;
        if (!advance(2, 3))
            return 0;
        // A link that cannot be opened will never report itself connected.
        if (host_.reconnectPlayback(*uid) != 0 && advance(3, 0)) {
            failStep();
            return -1;
        }
        return 0;
    }
    case 3: {
        if (code != kCodeLinkConnected)
            return 0;
        // Example: start 1000, end 1060 and uid 42 give
        // "/system/backupdb.cgi?starttime=1000&endtime=1060&uid=42&maxbandwidth=1073741824".
        const std::string path = "/system/backupdb.cgi?starttime=" + std::to_string(info_.startTime)
            + "&endtime=" + std::to_string(info_.endTime) + "&uid=" + std::to_string(userId_)
            + "&maxbandwidth=1073741824";
        // A second connected notice finds state 4 and sends nothing.
        if (!advance(3, 4))
            return 0;
        if (send(sourceModule, path) != 0) {
            failStep();
            return -1;
        }
        return 0;
    }
    case 4:
        if (code != mct::CGI_MSG_TRANSMIT_ACCEPT)
            return 0;
        if (result != 0) {
            // From state 3 on the playback link is open, so failStep disconnects it before
            // posting.
            failStep();
            return -1;
        }
        advance(4, 5);
        return 0;
    case 5:
        if (code != mct::CGI_MSG_TRANSMIT_DONE)
            return 0;
        if (result != 0 || !backupReplyOk(reply())) {
            failStep();
            return -1;
        }
        // A reader session that is still open is reused.
        if (info_.readerSession < 0)
            info_.readerSession = host_.openReader(sourceModule);
        if (info_.readerSession < 0) {
            failStep();
            return -1;
        }
        // These are reset before the state becomes 6 because backupAVI reads them as soon as it
        // sees 6.
        host_.setRecording(true);
        keyFrameSeen_ = false;
        width_ = height_ = 0;
        info_.lastActivity = 0;
        info_.state.store(6);
        return 0;
    // In state 6 messages are ignored; only backupAVI or end stops the back-up.
    default:
        return 0;
    }
}

void BackupSession::finish()
{
    // No result is posted here; callers post after it, once the state is 0.
    host_.setRecording(false);
    if (info_.readerSession >= 0)
        host_.closeReader(info_.readerSession);
    info_.readerSession = -1;
    info_.state.store(0);
    host_.disconnect();
}

void BackupSession::end(int32_t code, bool post)
{
    // The AVI writer stops before the session is reset and the result is posted.
    host_.stopAVI();
    finish();
    if (post)
        host_.postResult(code);
}

int BackupSession::backupAVI()
{
    if (info_.state.load() != 6)
        return -2;
    if (!host_.recording())
        return -1;
    const int32_t session = info_.readerSession;
    // Up to 20 audio frames are moved on each call; a failed write ends the back-up without a
    // post.
    if (!host_.moveAudio(session, 20)) {
        host_.stopAVI();
        finish();
        return -2;
    }
    BackupVideoFrame frame;
    if (!host_.nextVideo(session, frame)) {
        const int64_t now = host_.nowSeconds();
        // The first empty poll starts the clock, and a frame clears it: empty polls at 100 s and
        // 104 s (4 > 3) end the back-up as stalled.
        if (info_.lastActivity == 0) {
            info_.lastActivity = now;
        } else if (now - info_.lastActivity > 3) {
            end(kBackupStalled, true);
        }
        return -1;
    }
    info_.lastActivity = 0;
    int32_t progress = 100;
    // Example: range 1000 to 1100 and a frame at 1050 give 50; at 1099 they give 99; a frame
    // before the start gives 0. Only a frame at or after the end gives 100.
    if (frame.seconds < info_.endTime) {
        // A range of one second (end = start) counts as done only at its end.
        const uint64_t span = info_.endTime > info_.startTime ? info_.endTime - info_.startTime : 1;
        const uint64_t done = frame.seconds > info_.startTime ? frame.seconds - info_.startTime : 0;
        progress = static_cast<int32_t>(std::min<uint64_t>(done * 100 / span, 99));
    }
    info_.progress.store(progress);
    // The frame that reaches the end is released unwritten, and the back-up completes.
    if (progress == 100) {
        host_.releaseVideo(session);
        end(kBackupComplete, true);
        return -2;
    }
    if (!keyFrameSeen_ && !frame.keyFrame) {
        // The reader joins the stream wherever it is: a file that began between key frames
        // would carry no picture size and an undecodable start.
        host_.releaseVideo(session);
        return -1;
    }
    keyFrameSeen_ = true;
    // The buffer grows to exactly the frame size, up to kMaxBackupFrameBytes. It is emptied first
    // so that the old and the new allocation are never held together.
    if (frame.size > buffer_.size()) {
        bool ok = frame.size <= kMaxBackupFrameBytes;
        if (ok) {
            try {
                std::vector<uint8_t>().swap(buffer_);
                buffer_.resize(frame.size);
            } catch (const std::bad_alloc&) {
                ok = false;
            }
        }
        if (!ok) {
            decode::debugOutput("BackupAVI: Reallocate memory failed\n");
            // send rebuilds an empty buffer for the next back-up's replies.
            std::vector<uint8_t>().swap(buffer_);
            host_.releaseVideo(session);
            end(kBackupNoFrameMemory, true);
            return -2;
        }
    }
    uint32_t length = 0;
    int32_t streamType = 0;
    // A length that does not fit the buffer counts as a failed compose.
    const bool composed = host_.composeVideo(buffer_, length, streamType) && length <= buffer_.size();
    int32_t width = 0;
    int32_t height = 0;
    if (composed)
        framesize::ParseFrameSize(
            streamType, std::span<const uint8_t>(buffer_.data(), length), width, height);
    if (width > 0 && height > 0) {
        width_ = width;
        height_ = height;
    } else {
        // Only frames that carry the stream's headers tell the size; the others have that
        // of the last one, or the writer would take them for a format change.
        width = width_;
        height = height_;
    }
    const int written = composed ? host_.writeVideo(std::span<const uint8_t>(buffer_.data(), length), width,
                            height, streamType, frame.keyFrame, frame.seconds, frame.milliseconds)
                                 : -1;
    // Each frame is released before any ending, whether or not it was written.
    host_.releaseVideo(session);
    if (!composed) {
        end(kBackupStepFailed, true);
        return -2;
    }
    // The writer has already posted its own code, so this end posts nothing.
    if (written < 0) {
        host_.stopAVI();
        finish();
        return -2;
    }
    return 0;
}

} // namespace kernel::stream::pictures
