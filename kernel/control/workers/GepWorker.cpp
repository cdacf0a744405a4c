/*
 * Serves stream event-picture jobs on the "DRVN_GEP" thread as a state machine on ctx_.state.
 * Every 20 ms, pass takes a job from the request module when the worker is idle, applies the
 * connect, answer and disconnect time-outs, and feeds one notification from the notify module to
 * handleNotification. A job reuses or opens the link, asks for a single I-frame, receives it into
 * frameBuffer, decodes it and writes a BMP. finish clears busy and posts the result. The running
 * flag ties start, stop and the end of run together.
 */
#include "kernel/control/workers/GepWorker.h"

#include "kernel/decode/CVideoDecoder.h"
#include "kernel/decode/DebugOutput.h"
#include "kernel/decode/DecoderPool.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/rctl/RctlSingleIFrame.h"
#include "kernel/stream/pictures/BmpFile.h"

#include <cstring>
#include <new>
#include <thread>

namespace kernel::control::workers {
namespace {

using Clock = std::chrono::steady_clock;

// open takes a pool reference and then creates a decoder for the codec, dropping any decoder it
// already had; the destructor closes the decoder and releases the pool.
class PoolDecoder final : public PictureDecoder {
public:
    ~PoolDecoder() override
    {
        close();
        decoder_.PoolRelease();
    }
    bool open(int16_t codecType) override
    {
        decoder_.PoolAddRef(0);
        close();
        if (decoder_.CreateDecoder(codecType) != 0)
            return false;
        open_ = true;
        return true;
    }
    void close() override
    {
        if (open_)
            decoder_.DestroyDecoder();
        open_ = false;
    }
    bool decode(std::span<uint8_t> frame, std::size_t length, std::vector<uint8_t>& picture, int32_t& width,
        int32_t& height) override
    {
        // The capacity handed to Decode and Flush is the picture buffer's whole size.
        std::size_t capacity = picture.size();
        int r = decoder_.Decode(frame, picture, length, capacity);
        // A decoder that reorders (B-frames) keeps a lone key frame back: take it out.
        if (r == 0)
            r = decoder_.Flush(picture, capacity);
        // Only a result of 1 counts as a decoded picture; any other result fails the frame.
        if (r != 1)
            return false;
        decoder_.GetSize(width, height);
        // The picture must fit at 3 bytes per pixel. For example, 640×480 needs 921,600 bytes, and
        // a larger size is rejected instead of being read past the buffer.
        return width > 0 && height > 0 && static_cast<std::size_t>(width) * height * 3 <= picture.size();
    }

private:
    decode::CVideoDecoder decoder_;
    bool open_ = false;
};

// Reads 4 bytes at offset 4 in host byte order; a payload shorter than 8 bytes gives 0.
uint32_t userDataOf(std::span<const uint8_t> payload)
{
    uint32_t value = 0;
    if (payload.size() >= 8)
        std::memcpy(&value, payload.data() + 4, sizeof value);
    return value;
}

} // namespace

std::unique_ptr<PictureDecoder> makePoolDecoder()
{
    return std::make_unique<PoolDecoder>();
}

GepWorker::GepWorker(GepStreamPort& port, uint16_t notifyModule, uint16_t requestModule,
    uint16_t controlModule, std::unique_ptr<PictureDecoder> decoder, GepTimeouts timeouts)
    : decoder_(std::move(decoder))
    , timeouts_(timeouts)
{
    ctx_.m_pGEPRPM = &port;
    ctx_.m_wGEPNotifyModuleID = notifyModule;
    ctx_.m_wGEPRequestModuleID = requestModule;
    ctx_.controlModuleID = controlModule;
}

GepWorker::~GepWorker()
{
    stop();
}

bool GepWorker::start()
{
    // running is set before the thread starts, so a stop issued before run begins still waits. It
    // is reset when the thread cannot be started, and a second start while running is refused.
    if (ctx_.running.load())
        return false;
    ctx_.quit.store(false);
    ctx_.running.store(true);
    if (!thread_.start("DRVN_GEP", 256 * 1024, [this] { run(); })) {
        ctx_.running.store(false);
        return false;
    }
    return true;
}

void GepWorker::stop()
{
    // stop waits for run to clear running and then joins. A worker that was never started has
    // running false and a thread that is not joinable, so stop returns at once.
    ctx_.quit.store(true);
    while (ctx_.running.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (thread_.joinable())
        thread_.join();
}

bool GepWorker::allocate()
{
    try {
        message_.assign(1024, 0);
        picture_.assign(kPictureBufferBytes, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void GepWorker::run()
{
    // If either buffer cannot be allocated, run ends at once and clears running, so stop does not
    // wait for it.
    if (!allocate()) {
        ctx_.running.store(false);
        return;
    }
    while (!ctx_.quit.load()) {
        pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A frame the client may still be writing: close the link. The frame buffer itself
    // lives as long as the worker object, so a late write never lands in freed memory.
    if (ctx_.state == kGepWaitAnswer || ctx_.state == kGepWaitData)
        ctx_.m_pGEPRPM->disconnect();
    if (decoder_)
        decoder_->close();
    // 0xFF00 is the codec value onFrameData treats as having no decoder open, so the next frame
    // reopens one.
    ctx_.decoderCodec = 0xFF00;
    // Swapping with an empty vector releases the buffers' storage, not just their contents.
    std::vector<uint8_t>().swap(message_);
    std::vector<uint8_t>().swap(picture_);
    ctx_.running.store(false);
}

// Free before the result leaves: a host that asks for the next picture as soon as it hears
// of this one must not be refused as busy. Only this thread takes jobs, so the job's fields
// stay as they are until the post.
void GepWorker::finish(int32_t result)
{
    ctx_.busy.store(false);
    ctx_.state = kGepIdle;
    // The id, time stamp and path posted here are the ones takeJob stored for this job.
    PostGEPResult(result, jobId_, ctx_.timeStamp, path_, ctx_.controlModuleID);
}

void GepWorker::connectJob(const GEPRequest& job)
{
    ctx_.state = kGepConnecting;
    stateSince_ = Clock::now();
    // A negative connect result ends the job at once. Otherwise the job waits for
    // RCTL_Msg_State_Connected or for the connect time-out in pass.
    if (ctx_.m_pGEPRPM->connect(job) < 0)
        finish(kGepNoConnection); // the link could not even be opened
}

void GepWorker::takeJob()
{
    uint16_t length = static_cast<uint16_t>(message_.size());
    const uint16_t code = mct::MCT_PeekMessage(ctx_.m_wGEPRequestModuleID, nullptr, message_.data(), &length);
    if (code == 0)
        return;
    if (length > message_.size()) {
        mct::MCT_PeekMessage(ctx_.m_wGEPRequestModuleID, nullptr, nullptr, nullptr);
        return;
    }
    GEPRequest job;
    // A message that is not a request, or does not decode, is dropped without marking the worker
    // busy.
    if (code != mct::GEP_MSG_REQUEST || !GEPRequest::decode(std::span(message_.data(), length), job))
        return;
    jobStart_ = Clock::now();
    stateSince_ = jobStart_;
    // The job's fields are stored before the validity check, so even an invalid job is posted with
    // its own id and path.
    ctx_.busy.store(true);
    ctx_.camera = static_cast<uint16_t>(job.cameraId);
    ctx_.timeStamp = job.timeStamp;
    ctx_.requestValue = 0;
    jobId_ = job.id;
    path_ = job.file(".bmp");
    ctx_.timedOut = false;
    if (!job.valid()) {
        finish(kGepFailed);
        return;
    }
    GepStreamPort& port = *ctx_.m_pGEPRPM;
    // There are three cases. A matching link already in use gets the frame request directly. Any
    // other link in use is closed, with the job kept pending until RCTL_Msg_State_Disconnected.
    // With no link, the job connects.
    if (port.inUse() && port.channelCode() == 0 && port.matchesTarget(job)) {
        if (port.requestSingleIFrame(ctx_.camera, 0, static_cast<uint32_t>(ctx_.timeStamp)) < 0) {
            finish(kGepFailed);
            return;
        }
        ctx_.state = kGepWaitAnswer;
    } else if (port.inUse()) {
        ctx_.pending = job;
        ctx_.reconnect = true;
        port.disconnect();
        ctx_.state = kGepDisconnecting;
    } else {
        connectJob(job);
    }
}

void GepWorker::pass()
{
    if (!ctx_.busy.load())
        takeJob();
    const auto now = Clock::now();
    GepStreamPort& port = *ctx_.m_pGEPRPM;
    // The connect time-out runs from the start of the whole job and fires only once because of
    // timedOut. While the link is still connecting, it closes it. In any state, the flag it sets
    // stops a pending reconnect: the Disconnected notification then finishes the job as no
    // connection instead of connecting.
    if (ctx_.busy.load() && !ctx_.timedOut && now - jobStart_ > timeouts_.connect) {
        ctx_.timedOut = true;
        if (ctx_.state == kGepConnecting) {
            port.disconnect();
            ctx_.state = kGepDisconnecting;
            stateSince_ = now;
        }
    }
    // An answer or a frame that never comes: close the link; its disconnect ends the job.
    if (ctx_.busy.load() && (ctx_.state == kGepWaitAnswer || ctx_.state == kGepWaitData)
        && now - stateSince_ > timeouts_.answer) {
        ctx_.timedOut = true;
        port.disconnect();
        ctx_.state = kGepDisconnecting;
        stateSince_ = now;
    }
    // A disconnect that is never confirmed.
    if (ctx_.busy.load() && ctx_.state == kGepDisconnecting && now - stateSince_ > timeouts_.disconnect) {
        ctx_.reconnect = false;
        ctx_.pending.reset();
        ctx_.timedOut = false;
        finish(kGepNoConnection);
    }

    uint16_t length = static_cast<uint16_t>(message_.size());
    const uint16_t code = mct::MCT_PeekMessage(ctx_.m_wGEPNotifyModuleID, nullptr, message_.data(), &length);
    if (code == 0)
        return;
    if (length > message_.size()) {
        mct::MCT_PeekMessage(ctx_.m_wGEPNotifyModuleID, nullptr, nullptr, nullptr);
        return;
    }
    const std::span<const uint8_t> payload(message_.data(), length);
    // Each pass takes one notification, and one whose user data does not match the port's belongs
    // to another link and is ignored.
    if (userDataOf(payload) != port.userData())
        return;
    handleNotification(code, payload);
}

void GepWorker::handleNotification(uint16_t code, std::span<const uint8_t> payload)
{
    GepStreamPort& port = *ctx_.m_pGEPRPM;
    switch (code) {
    case mct::RCTL_Msg_State_Connected:
        decode::debugOutput("[RCTL_Msg_State_Connected] \r\n");
        if (ctx_.state == kGepConnecting) {
            if (port.requestSingleIFrame(ctx_.camera, 0, static_cast<uint32_t>(ctx_.timeStamp)) < 0) {
                finish(kGepFailed);
                return;
            }
            ctx_.state = kGepWaitAnswer;
            stateSince_ = Clock::now();
        }
        break;
    case mct::RCTL_Msg_State_Disconnected:
        decode::debugOutput("[RCTL_Msg_State_Disconnected] \r\n");
        // A Disconnected notification that this worker caused itself, through a time-out or a
        // frame that did not fit, ends the job as no connection, unless a reconnect is pending.
        if (ctx_.state == kGepDisconnecting && !ctx_.reconnect && ctx_.busy.load())
            finish(kGepNoConnection);
        if (ctx_.state == kGepDisconnecting)
            ctx_.state = kGepIdle;
        if (ctx_.reconnect) {
            ctx_.reconnect = false;
            // A pending job is connected only if the connect time-out has not already run out;
            // otherwise it ends as no connection.
            if (!ctx_.timedOut && ctx_.pending) {
                connectJob(*ctx_.pending);
            } else {
                finish(kGepNoConnection);
                ctx_.timedOut = false;
            }
            ctx_.pending.reset();
        }
        break;
    case mct::MCTL_GetSingleIFrame_Response_Msg: {
        decode::debugOutput("[MCTL_GetSingleIFrame_Response_Msg] \r\n");
        rctl::RCTL_SIFResponse r;
        // A response is used only while waiting for an answer and only when its size is exactly
        // that of RCTL_SIFResponse.
        if (ctx_.state != kGepWaitAnswer || payload.size() != sizeof r)
            break;
        std::memcpy(&r, payload.data(), sizeof r);
        ctx_.lastResult = r.result;
        if (r.result != 0 || r.size == 0) {
            finish(kGepFailed);
            break;
        }
        ctx_.frameSize = r.size;
        // The frame must be at most kMaxFrameBytes. The buffer is replaced only when it is smaller
        // than the frame plus kInputPadding. The old buffer is freed before the resize, so both
        // never exist at once.
        bool room = r.size <= kMaxFrameBytes;
        if (room && r.size + decode::kInputPadding > ctx_.frameBuffer.size()) {
            try {
                std::vector<uint8_t>().swap(ctx_.frameBuffer);
                ctx_.frameBuffer.resize(r.size + decode::kInputPadding);
            } catch (const std::bad_alloc&) {
                room = false;
            }
        }
        if (!room) {
            // Without room, the transfer is answered with no buffer and the link is closed; the
            // Disconnected notification then ends the job as no connection.
            port.requestSingleIFrameBuffer(0xFFFFFFFFu, nullptr, r.transferHandle, r.linkRef);
            port.disconnect();
            ctx_.state = kGepDisconnecting;
            stateSince_ = Clock::now();
            break;
        }
        // The frame's codec is taken from the low 16 bits of the tag.
        ctx_.frameCodec = static_cast<int32_t>(r.tag & 0xFFFF);
        // The port writes the frame into frameBuffer; the reply to this call,
        // MCTL_GetSingleIFrame_Buffer_Response_Msg, leads to onFrameData.
        port.requestSingleIFrameBuffer(0, ctx_.frameBuffer.data(), r.transferHandle, r.linkRef);
        ctx_.state = kGepWaitData;
        stateSince_ = Clock::now();
        break;
    }
    case mct::MCTL_GetSingleIFrame_Buffer_Response_Msg: {
        decode::debugOutput("[MCTL_GetSingleIFrame_Buffer_Response_Msg] \r\n");
        rctl::RCTL_SIFBufferResponse r;
        if (ctx_.state != kGepWaitData || payload.size() != sizeof r)
            break;
        std::memcpy(&r, payload.data(), sizeof r);
        if (r.result != 0) {
            finish(kGepFailed);
            break;
        }
        onFrameData();
        break;
    }
    default:
        break;
    }
}

void GepWorker::onFrameData()
{
    int32_t result = kGepFailed;
    // The decoder is reopened only when the frame's codec differs from the open one. A failed open
    // leaves 0xFF00, so this frame fails and the next frame tries again.
    if (ctx_.frameCodec != ctx_.decoderCodec) {
        decoder_->close();
        ctx_.decoderCodec = decoder_->open(static_cast<int16_t>(ctx_.frameCodec)) ? ctx_.frameCodec : 0xFF00;
    }
    int32_t width = 0;
    int32_t height = 0;
    if (ctx_.decoderCodec != 0xFF00 && !ctx_.frameBuffer.empty()
        && decoder_->decode(ctx_.frameBuffer, ctx_.frameSize, picture_, width, height)) {
        // The span covers exactly width × 3 × height bytes, which decode has already checked fit
        // in picture_.
        const std::span<const uint8_t> picture(picture_.data(), static_cast<std::size_t>(width) * 3 * height);
        if (stream::pictures::writeBmpFile(
                path_, picture, static_cast<uint32_t>(width), static_cast<uint32_t>(height)))
            result = kGepWritten;
    }
    finish(result);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

} // namespace kernel::control::workers
