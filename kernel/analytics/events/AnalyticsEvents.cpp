/*
 * Reads and writes the little-endian layout of ITL_MSG_ALARM and sends the control's queued
 * messages on to its event sink. MctMessagePost forwards a payload to the message framework
 * unchanged. ParseItlAlarm decodes the 248-byte header and then the extension that follows it,
 * which depends on the alarm code. MakeResetMessage builds a header with only the time, code,
 * channel and region filled in. DispatchAnalyticsMessage decodes the client motion messages
 * directly and reads ITL_MSG_ALARM through ParseItlAlarm.
 */
#include "kernel/analytics/events/AnalyticsEvents.h"

#include "kernel/analytics/events/MessagePost.h"
#include "kernel/mct/MessageFramework.h"

namespace kernel::analytics::events {

namespace {

constexpr std::size_t kHeaderBytes = 248;
constexpr std::size_t kExtensionAt = 248;
constexpr std::size_t kObjectLossEntry = 20;

// The caller keeps at + 3 inside p. Every call here reads below a size that was checked first.
uint32_t le32(std::span<const uint8_t> p, std::size_t at)
{
    return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}
uint16_t le16(std::span<const uint8_t> p, std::size_t at)
{
    return uint16_t(p[at] | p[at + 1] << 8);
}

} // namespace

int MctMessagePost::post(uint16_t code, std::span<const uint8_t> payload)
{
    return kernel::mct::MCT_SendMessage(
        0, code, 0, destination_, 0, 0, payload.data(), static_cast<uint32_t>(payload.size()));
}

std::optional<ItlAlarm> ParseItlAlarm(std::span<const uint8_t> p)
{
    if (p.size() < kHeaderBytes)
        return std::nullopt;
    ItlAlarm a;
    // The seconds field is two 32-bit halves, with the low half at byte 0 and the high half at
    // byte 4. This is the same byte order MakeResetMessage writes.
    a.seconds = int64_t(uint64_t(le32(p, 0)) | uint64_t(le32(p, 4)) << 32);
    a.code = le32(p, 8);
    a.channel = le16(p, 12);
    a.region = le16(p, 14);
    a.kind = le32(p, 240);
    // Everything past the header is the extension, which may be empty. A payload of exactly 248
    // bytes therefore gives no rects and no cells.
    const auto ext = p.subspan(kExtensionAt);
    // Each entry is 20 bytes. For example, a 45-byte extension is read as entries at 0 and 20, and
    // its last 5 bytes are ignored. Entries whose region is 0 are left out.
    if (a.code == kAlarmObjectLoss)
        for (std::size_t at = 0; at + kObjectLossEntry <= ext.size(); at += kObjectLossEntry) {
            ObjectLossRect r { int32_t(le32(ext, at)), int32_t(le32(ext, at + 4)), int32_t(le32(ext, at + 8)),
                int32_t(le32(ext, at + 12)), le16(ext, at + 16) };
            if (r.region != 0)
                a.rects.push_back(r);
        }
    if (a.code == kAlarmMotion)
        a.cellAlarm.assign(ext.begin(), ext.end());
    return a;
}

std::array<uint8_t, 248> MakeResetMessage(int64_t seconds, uint32_t code, uint16_t channel, uint16_t region)
{
    std::array<uint8_t, 248> m {};
    for (int i = 0; i < 8; ++i)
        m[std::size_t(i)] = uint8_t(uint64_t(seconds) >> (8 * i));
    for (int i = 0; i < 4; ++i)
        m[8 + std::size_t(i)] = uint8_t(code >> (8 * i));
    m[12] = uint8_t(channel);
    m[13] = uint8_t(channel >> 8);
    m[14] = uint8_t(region);
    m[15] = uint8_t(region >> 8);
    return m;
}

bool DispatchAnalyticsMessage(uint16_t code, std::span<const uint8_t> p, AnalyticsEventSink& sink)
{
    // A client motion payload is five 32-bit fields. The detect call takes the peak from 4, the
    // count from 8, the peak stamp from 12 and the interval start from 16.
    if (code == kernel::mct::IM_MSG_MOTION_ALARM || code == kernel::mct::IM_MSG_DETECT_START) {
        // A short payload still counts as handled, but the sink is not called.
        if (p.size() < 20)
            return true;
        const auto channel = int32_t(le32(p, 0));
        if (code == kernel::mct::IM_MSG_DETECT_START)
            sink.OnIMDetectStart(channel, kModeMotion, int32_t(le32(p, 16)), 0);
        else
            sink.OnIMDetect(channel, kModeMotion, int32_t(le32(p, 4)), int32_t(le32(p, 12)),
                int32_t(le32(p, 8)), int32_t(le32(p, 16)));
        return true;
    }
    if (code != kernel::mct::ITL_MSG_ALARM)
        return false;
    const auto a = ParseItlAlarm(p);
    // Only codes 8194 to 8198 reach the sink. Engine motion alarms (8193) and unreadable payloads
    // are swallowed as known.
    if (!a || a->code < kAlarmMaliciousAttack || a->code > kAlarmObjectLossReset)
        return true;
    // The code maps to a mode, so 8194 gives 2, 8195 gives 3 and 8198 gives 6.
    const int32_t mode = int32_t(a->code - kAlarmMaliciousAttack) + 2;
    sink.OnIMDetectStart(a->channel, mode, a->seconds, a->region);
    return true;
}

} // namespace kernel::analytics::events
