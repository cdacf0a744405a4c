/*
 * Drives one stream connection through the remote-control client reached by RctlLinks.
 * Connection_Create takes a client reference that Connection_Destroy gives back after
 * disconnecting. In between, Connection_Connect opens a host link, points its messages at the
 * connection's module and starts a stream through Connection_StartStream, which chooses the client
 * call by stream type. Single I-frame requests do not go through RctlLinks but are sent as 24-byte
 * messages to the client's message module, built from the connection's link and requester value.
 */
#include "kernel/stream/StreamConnection.h"

#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/rctl/RctlSingleIFrame.h"

#include <array>
#include <cstring>
#include <new>

namespace kernel::stream {

namespace {

// Little-endian 32-bit words into a payload.
void putLe16(std::byte* p, uint16_t v)
{
    // The low byte comes first: 0x1234 is stored as 0x34 then 0x12.
    p[0] = std::byte(v & 0xFF);
    p[1] = std::byte(v >> 8);
}
void putLe32(std::byte* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::byte((v >> (8 * i)) & 0xFF);
}

int16_t sendToClient(StreamConnection* h, uint16_t code, const std::array<std::byte, 24>& payload)
{
    const uint16_t client = h->links->GetModuleID();
    // A module id of 0 means the client is not running, so nothing is sent.
    if (client == 0)
        return -1;
    const int r = mct::MCT_SendMessage(h->destModule, code, 0, client, 0, 0, payload.data(), payload.size());
    // Only the low byte of the result is tested, so 0x100 counts as sent.
    return (r & 0xFF) == 0 ? 0 : -1;
}

} // namespace

StreamConnectionPtr Connection_Create(uint16_t destModule, RctlLinks& links)
{
    // The reference is taken before allocating, and if allocation fails it is given back, so the
    // counts stay balanced.
    if (links.Init(kRctlCountA, kRctlCountUp, kRctlCountC) != 0)
        return nullptr;
    StreamConnectionPtr h(new (std::nothrow) StreamConnection {});
    if (!h) {
        links.Shutdown();
        return nullptr;
    }
    h->destModule = destModule;
    h->links = &links;
    return h;
}

int16_t Connection_Connect(StreamConnection* h, const ConnectionRequest& r)
{
    if (!h)
        return -1;
    // A connection holds at most one link, so reconnecting closes the current one first.
    if (h->currentLink != -1)
        Connection_Disconnect(h);
    h->previousLink = -1;
    const int32_t id = h->links->ConnectHost(r.address, r.videoPort, r.user, r.password, 1, 0, 1);
    // -2 tells a refused host apart from -1 for a null handle.
    if (id == -1) {
        h->currentLink = -1;
        return -2;
    }
    h->currentLink = id;
    h->links->SetDestModuleID(id, h->destModule, r.owner);
    // Width and height of -1 mean a multi-stream type returns 0 here without starting, until a
    // pane reports its size.
    return Connection_StartStream(r.streamType, -1, h, r.camera, r.cacheId, r.userValue, r.owner, -1);
}

int16_t Connection_StartStream(int32_t streamType, int32_t width, StreamConnection* h, uint16_t camera,
    int32_t cacheId, uint32_t userValue, uint32_t owner, int32_t height)
{
    if (!h)
        return -1;
    // The type is recorded before any client call, and it is reset to -1 if the start fails.
    h->streamType = int16_t(streamType);
    int32_t r = -1;
    switch (streamType) {
    case kStreamMulti:
    case kStreamMultiAudioPost: {
        // Both must be -1 to defer. If only one is known, the request is sent with the other still
        // -1.
        if (width == -1 && height == -1)
            return 0; // no pane has reported its size yet
        MultiStreamRequest q;
        q.rctlID = h->currentLink;
        q.camera = camera;
        q.cacheId = cacheId;
        q.height = height;
        q.width = width;
        // Rule 1 goes with the plain multi-stream and rule 3 with the audio-post variant.
        q.rule = streamType == kStreamMulti ? 1 : 3;
        r = streamType == kStreamMulti ? h->links->StartMultiStream(q)
                                       : h->links->StartMultiStreamAudioPost(q, userValue);
        break;
    }
    case kStreamPlayback:
        r = h->links->PlaybackStart(h->currentLink, camera, userValue, cacheId);
        break;
    case kStreamEventLink:
        // Nothing is asked of the client; the owner is kept as the requester value for later
        // single I-frame requests.
        h->requesterValue = owner;
        r = 0;
        break;
    case kStreamLive:
        r = h->links->LiveStart(h->currentLink, camera, cacheId);
        break;
    case kStreamAudioPost:
        r = h->links->AudioPostStart(h->currentLink, camera, cacheId, userValue);
        break;
    default:
        r = -1;
        break;
    }
    if (r < 0) {
        h->streamType = -1;
        return -1;
    }
    return 0;
}

int16_t Connection_ConnectHost(StreamConnection* h, std::string_view address, uint16_t videoPort,
    std::string_view user, std::string_view password, uint32_t owner)
{
    if (!h)
        return -1;
    h->previousLink = -1;
    const int32_t id = h->links->ConnectHostAudioPost(address, videoPort, user, password, 1, 0);
    if (id == -1)
        return -2;
    // Unlike Connection_Connect, no stream is started here; the caller starts one later with
    // Connection_StartStream.
    h->currentLink = id;
    h->links->SetDestModuleID(id, h->destModule, owner);
    return 0;
}

int16_t Connection_Disconnect(StreamConnection* h)
{
    if (!h)
        return -1;
    if (h->currentLink != -1) {
        // The closed link is remembered so Connection_GetStatus can still ask about it after a
        // disconnect. Play is stopped before the host is dropped.
        h->previousLink = h->currentLink;
        h->links->PlayStop(h->currentLink);
        h->links->DisConnectHost(h->currentLink);
        h->currentLink = -1;
        h->streamType = -1;
    }
    return 0;
}

int16_t Connection_Destroy(StreamConnectionPtr& h)
{
    if (!h)
        return -1;
    Connection_Disconnect(h.get());
    // The links pointer is read before reset frees the connection, since Shutdown must run after
    // the connection is gone.
    RctlLinks* links = h->links;
    h.reset();
    links->Shutdown();
    return 0;
}

int32_t Connection_GetID(const StreamConnection* h)
{
    return h ? h->currentLink : -1;
}

int32_t Connection_GetStatus(const StreamConnection* h)
{
    if (!h)
        return -1;
    // After a disconnect the status of the last link is asked, while before any connect the result
    // is -1.
    const int32_t link = h->currentLink != -1 ? h->currentLink : h->previousLink;
    if (link == -1)
        return -1;
    return h->links->GetStatus(link);
}

int16_t Connection_RequestSingleIFrame(
    StreamConnection* h, uint16_t camera, uint32_t timeStamp, uint32_t replyValue)
{
    if (!h)
        return -1;
    std::array<std::byte, 24> p {};
    // The payload is bytes 0-1 link, 2-3 camera, 8-11 timestamp, 12-15 reply value and 16-19
    // requester value, with bytes 4-7 and 20-23 left zero.
    putLe16(p.data(), uint16_t(h->currentLink));
    putLe16(p.data() + 2, camera);
    putLe32(p.data() + 8, timeStamp);
    putLe32(p.data() + 12, replyValue);
    putLe32(p.data() + 16, h->requesterValue);
    return sendToClient(h, mct::MCTL_GetSingleIFrame_Request_Msg, p);
}

int16_t Connection_RequestSingleIFrameBuffer(
    StreamConnection* h, uint32_t refuse, uint8_t* buffer, uint32_t transferHandle, uint32_t linkRef)
{
    // A refusal needs no buffer, but an acceptance must carry one.
    if (!h || (!refuse && !buffer))
        return -1;
    rctl::RCTL_SIFBufferRequest r;
    r.refuse = refuse;
    r.bufferAddress = uint64_t(reinterpret_cast<uintptr_t>(buffer));
    r.transferHandle = transferHandle;
    r.linkRef = linkRef;
    std::array<std::byte, sizeof r> p {};
    std::memcpy(p.data(), &r, sizeof r); // machine order, as every inter-module payload
    return sendToClient(h, mct::MCTL_GetSingleIFrame_Buffer_Request_Msg, p);
}

} // namespace kernel::stream
