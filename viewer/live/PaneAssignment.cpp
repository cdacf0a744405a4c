/*
 * Decides which channel code each grid pane gets, using the server table and a caller-supplied
 * live-right predicate, and derives related values: the connect request, the split size and the
 * configured-slot counts. A channel code is server index times kChannelsPerServer plus slot, so
 * code 130 is server 2, slot 2, and every function here splits codes that way. A slot counts as
 * configured when its address string is non-empty; the fill loops and counters also keep to slots
 * below the server's clamped channel count. FillSequential walks codes forward and carries `start`
 * from pane to pane, while FillFromList maps list entries to panes by position.
 */
#include "viewer/live/PaneAssignment.h"

#include "common/viewformats/ChannelCodeList.h"

#include <algorithm>

namespace viewer::live {

namespace {

int SlotLimit(const Module_DB_Access::KDTInfo& server)
{
    // Keeps the recorder's stated channel count within 0..64 so the slot loops stay inside the
    // per-server arrays; for example 80 gives 64 and -3 gives 0.
    return std::clamp<int>(server.iKDT_Maxchannel, 0, kChannelsPerServer);
}

bool SlotHasAddress(const Module_DB_Access::KDTInfo& server, int c)
{
    // `c` must already be in 0..kChannelsPerServer-1, because the address array is indexed without
    // a check.
    return !server.sSub_CH_IP[static_cast<size_t>(c)].empty();
}

} // namespace

bool ChannelConfigured(const Module_DB_Access::KDTArray& kdt, int32_t code)
{
    // Only the bounds 0..1023 (16 servers of 64 slots) and the address are checked;
    // iKDT_Maxchannel is not consulted here.
    if (code < 0 || code >= kServerCount * kChannelsPerServer)
        return false;
    return SlotHasAddress(kdt[static_cast<size_t>(code / kChannelsPerServer)], code % kChannelsPerServer);
}

FillResult FillSequential(const Module_DB_Access::KDTArray& kdt, const LiveRight& mayWatch, int32_t start,
    int split, int32_t selectedKdt, bool seqEnter)
{
    FillResult r;
    // A negative split gives no panes and a split above 64 gives all 64; panes past the split keep
    // their default Outside.
    const int panes = std::clamp(split, 0, kPaneCount);
    for (int p = 0; p < panes; ++p) {
        auto& pane = r.panes[static_cast<size_t>(p)];
        // Each pane inside the split starts as Number and keeps that when no channel is found for
        // it.
        pane.fill = PaneFill::Number;
        // A negative start leaves every pane as Number and returns that start unchanged as
        // nextStart.
        if (start < 0)
            continue;
        const int s0 = start / kChannelsPerServer;
        const int c0 = start % kChannelsPerServer;
        // A start at or past code 1024 is handled the same way.
        if (s0 >= kServerCount)
            continue;
        // Single-recorder mode searches only server s0 from slot c0. The first configured slot is
        // consumed whether or not the right allows it. Example: start 130, slot 2 configured but
        // not allowed, slot 3 allowed: pane 0 becomes Blank and pane 1 gets 131.
        if (selectedKdt != -1 && !seqEnter) {
            const auto& server = kdt[static_cast<size_t>(s0)];
            for (int c = c0; c < SlotLimit(server); ++c) {
                if (!SlotHasAddress(server, c))
                    continue;
                const int32_t k = s0 * kChannelsPerServer + c;
                if (mayWatch(s0, c)) {
                    pane.fill = PaneFill::Channel;
                    pane.channel = k;
                } else {
                    pane.fill = PaneFill::Blank;
                }
                start = k + 1;
                ++r.used;
                break;
            }
            // When no configured slot remains on that server, the pane stays Number and start does
            // not move, so every later pane also ends as Number.
            continue;
        }
        // All-server mode skips unwatchable slots entirely and carries on at slot 0 of the next
        // server. Example: start 63 with slot 63 of server 0 unconfigured moves on to code 64.
        bool found = false;
        for (int s = s0; s < kServerCount && !found; ++s) {
            const auto& server = kdt[static_cast<size_t>(s)];
            for (int c = (s == s0 ? c0 : 0); c < SlotLimit(server); ++c) {
                if (!SlotHasAddress(server, c) || !mayWatch(s, c))
                    continue;
                const int32_t k = s * kChannelsPerServer + c;
                pane.fill = PaneFill::Channel;
                pane.channel = k;
                start = k + 1;
                ++r.used;
                found = true;
                break;
            }
        }
    }
    // One past the last code used, or the incoming start when no pane was filled.
    r.nextStart = start;
    return r;
}

std::array<PaneOutcome, kPaneCount> FillFromList(
    const Module_DB_Access::KDTArray& kdt, const LiveRight& mayWatch, std::string_view list, int split)
{
    std::array<PaneOutcome, kPaneCount> out {};
    const auto parsed = common::viewformats::ParseChannelCodeList(list);
    // An empty list counts as zero entries whatever the parser reports, so every pane stays
    // Outside.
    const size_t entries = list.empty() ? 0 : parsed.entries;
    const int panes = std::clamp(split, 0, kPaneCount);
    for (int p = 0; p < panes; ++p) {
        // Panes past the last entry stay Outside rather than Number.
        if (static_cast<size_t>(p) >= entries)
            continue; // no entry: outside, no number
        auto& pane = out[static_cast<size_t>(p)];
        pane.fill = PaneFill::Number;
        const int32_t k = parsed.codes[static_cast<size_t>(p)];
        // Entries of -1 and codes whose slot has no address leave the pane as Number.
        if (k == kNoChannel || !ChannelConfigured(kdt, k))
            continue;
        if (mayWatch(k / kChannelsPerServer, k % kChannelsPerServer)) {
            pane.fill = PaneFill::Channel;
            pane.channel = k;
        } else {
            pane.fill = PaneFill::Blank;
        }
    }
    return out;
}

int32_t StreamTypeFor(std::string_view deviceType)
{
    // An exact, case-sensitive comparison; any other text, including an empty one, gives 5.
    return deviceType == "KDT" ? 0 : 5;
}

ConnectRequest LiveConnectRequest(const Module_DB_Access::KDTInfo& kdt, int32_t channelCode)
{
    ConnectRequest r;
    // The request carries the full code, while the camera ID comes from the slot index code % 64.
    // The caller must pass the record of the server the code belongs to.
    r.lChannelIndex = channelCode;
    r.URL = kdt.sKDT_IP;
    r.lHTTPPort = kdt.iKDT_HttpPort;
    r.lVtcPort = kdt.iKDT_VideoPort;
    r.User = kdt.sKDT_UserName;
    r.Password = kdt.sKDT_Password;
    // channelCode must be non-negative, because % of a negative code gives a negative index.
    r.lCameraID = kdt.iSub_ChannelID[static_cast<size_t>(channelCode % kChannelsPerServer)];
    r.lChType = StreamTypeFor(kdt.sKDT_DeviceType);
    r.lUserData = 0;
    return r;
}

// Rounds the count up to the next layout size: 5 gives 6, 10 gives 13, and 37 or more gives 64; 0
// or a negative count gives 1.
int SplitForChannelCount(int count)
{
    if (count <= 1)
        return 1;
    if (count <= 4)
        return 4;
    if (count <= 6)
        return 6;
    if (count <= 9)
        return 9;
    if (count <= 13)
        return 13;
    if (count <= 16)
        return 16;
    if (count <= 25)
        return 25;
    if (count <= 36)
        return 36;
    return 64;
}

int ConfiguredChannelCount(const Module_DB_Access::KDTInfo& server)
{
    int n = 0;
    // Counts only slots below the clamped limit that have an address.
    for (int c = 0; c < SlotLimit(server); ++c)
        n += SlotHasAddress(server, c) ? 1 : 0;
    return n;
}

// Returns server*64 + slot; for example, server 3 whose first configured slot is 5 gives 197. A
// server index outside 0..15 gives kNoChannel.
int32_t FirstConfiguredChannel(const Module_DB_Access::KDTArray& kdt, int server)
{
    if (server < 0 || server >= kServerCount)
        return kNoChannel;
    const auto& s = kdt[static_cast<size_t>(server)];
    for (int c = 0; c < SlotLimit(s); ++c)
        if (SlotHasAddress(s, c))
            return server * kChannelsPerServer + c;
    return kNoChannel;
}

} // namespace viewer::live
