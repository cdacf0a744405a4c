/*
 * Builds the byte messages the recorder sends for each video or audio frame: a packed frame
 * header, a packed information block for the media kind, then the frame's bytes. frameMessage
 * sizes one zero-filled vector for all three parts and packs the first two. videoMessage and
 * audioMessage fill in the information, stamp the send time and copy the frame bytes into the
 * tail.
 */
#include "tools/simulator/recorder/FrameMessages.h"

#include "kernel/memchan/FrameFormat.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <span>

namespace simulator::recorder::detail {

namespace mem = kernel::memchan;

namespace {

// The wall-clock time a live frame is sent at.
template <class Info> void stampNow(Info& info)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Seconds since the epoch, cut to 32 bits. ms is the remainder below one second; for example,
    // 12345 ms gives sec 12 and ms 345.
    info.sec = uint32_t(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    info.ms = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
}

// A frame message: the header, the packed information block, then room for the frame's bytes.
template <class Info, class Pack>
std::vector<uint8_t> frameMessage(uint16_t channelId, uint16_t seq, uint16_t type, const Info& info,
    std::size_t infoBytes, Pack pack, std::size_t frameBytes)
{
    mem::VTC_FrameHeader h;
    h.channelId = channelId;
    h.sequence = seq;
    h.type = type;
    // length covers only the information block, not the frame bytes that follow it.
    h.length = uint32_t(infoBytes);
    std::vector<uint8_t> out(mem::kFrameHeaderBytes + infoBytes + frameBytes);
    std::size_t n = mem::kFrameHeaderBytes;
    mem::VTC_PackFrameHeader(h, std::span(out).first(n), n);
    n = infoBytes;
    pack(info, std::span(out).subspan(mem::kFrameHeaderBytes, n), n);
    return out;
}

} // namespace

std::vector<uint8_t> videoMessage(uint16_t channelId, uint16_t seq, const media::Frame& f,
    const ChannelOptions& c, bool garbage, std::mt19937& rng, std::optional<int64_t> stamp)
{
    mem::VTC_VideoInfo info;
    info.attributes[0] = uint32_t(c.width);
    info.attributes[1] = uint32_t(c.height);
    info.attributes[2] = uint32_t(c.fps);
    info.frameSize = uint32_t(f.bytes.size());
    // Counts 1600-byte pieces, rounding up: 3201 bytes gives 3, 1600 gives 1 and 0 gives 0.
    info.bufferCount = uint32_t((f.bytes.size() + 1599) / 1600);
    stampNow(info);
    if (stamp) { // recorded video carries the archive time it shows
        info.sec = uint32_t(*stamp);
        info.ms = 0;
    }
    info.streamType = f.streamType;
    info.keyFrame = f.key ? 1 : 0;
    info.lastAttributeZero = 1;
    auto out = frameMessage(channelId, seq, mem::kMsgVideoFrame, info, mem::kVideoInfoBytes,
        mem::VTC_PackVideoInfo, f.bytes.size());
    // The body starts after the header and the video information, and its size equals the frame's
    // byte count.
    auto body = std::span(out).subspan(mem::kFrameHeaderBytes + mem::kVideoInfoBytes);
    if (garbage) {
        // Headers and sizes still describe the real frame; only the content is random, and rng
        // advances once per byte.
        for (auto& b : body)
            b = uint8_t(rng());
    } else {
        std::copy(f.bytes.begin(), f.bytes.end(), body.begin());
    }
    return out;
}

std::vector<uint8_t> audioMessage(uint16_t channelId, uint16_t seq, const media::Frame& f)
{
    mem::VTC_AudioInfo info;
    info.totalLength = uint32_t(f.bytes.size());
    info.streamType = f.streamType;
    stampNow(info);
    info.single = 1;
    auto out = frameMessage(channelId, seq, mem::kMsgAudioFrame, info, mem::kAudioInfoBytes,
        mem::VTC_PackAudioInfo, f.bytes.size());
    std::copy(
        f.bytes.begin(), f.bytes.end(), out.begin() + long(mem::kFrameHeaderBytes + mem::kAudioInfoBytes));
    return out;
}

} // namespace simulator::recorder::detail
