// The stream connections' view of the process's remote-control client.
#include "kernel/rctl/RctlClient.h"
#include "kernel/stream/RctlLinks.h"

namespace kernel::stream {

namespace {

// Copies field by field into the client's request record, renaming camera to CameraNo, cacheId to
// MPMCacheID and rule to Rule.
rctl::RCTL_MultiStreamRequest toClient(const MultiStreamRequest& r)
{
    rctl::RCTL_MultiStreamRequest q;
    q.rctlID = r.rctlID;
    q.CameraNo = r.camera;
    q.MPMCacheID = r.cacheId;
    q.waitMsec = r.waitMsec;
    q.height = r.height;
    q.width = r.width;
    q.bandwidth = r.bandwidth;
    q.unused = r.unused;
    q.Rule = r.rule;
    return q;
}

// Each override passes its arguments to the matching client function unchanged and returns the
// client's result as is, apart from the request copy for the two multi-stream starts.
class ProcessLinks final : public RctlLinks {
public:
    int32_t Init(uint16_t a, uint16_t up, uint16_t c) override { return rctl::RCTL_Init(a, up, c); }
    int32_t Shutdown() override { return rctl::RCTL_Shutdown(); }
    int32_t ConnectHost(std::string_view address, uint16_t port, std::string_view user,
        std::string_view password, uint8_t clAck, uint8_t dataAck, uint8_t transferOption) override
    {
        return rctl::RCTL_ConnectHost(address, port, user, password, clAck, dataAck, transferOption);
    }
    int32_t ConnectHostAudioPost(std::string_view address, uint16_t port, std::string_view user,
        std::string_view password, uint8_t clAck, uint8_t dataAck) override
    {
        return rctl::RCTL_ConnectHost_AudioPost(address, port, user, password, clAck, dataAck);
    }
    int32_t DisConnectHost(int32_t id) override { return rctl::RCTL_DisConnectHost(id); }
    int32_t LiveStart(int32_t id, uint16_t camera, int32_t cacheId) override
    {
        return rctl::RCTL_Live_Start(id, camera, cacheId);
    }
    int32_t PlaybackStart(int32_t id, uint16_t camera, uint32_t uid, int32_t cacheId) override
    {
        return rctl::RCTL_Playback_Start(id, camera, uid, cacheId);
    }
    int32_t AudioPostStart(int32_t id, uint16_t camera, int32_t cacheId, uint32_t audioFormat) override
    {
        return rctl::RCTL_AudioPost_Start(id, camera, cacheId, audioFormat);
    }
    int32_t StartMultiStream(const MultiStreamRequest& r) override
    {
        return rctl::RCTL_Start_MultiStream(toClient(r));
    }
    int32_t StartMultiStreamAudioPost(const MultiStreamRequest& r, uint32_t audioFormat) override
    {
        return rctl::RCTL_Start_MultiStream_AudioPost(toClient(r), audioFormat);
    }
    int32_t PlayStop(int32_t id) override { return rctl::RCTL_Play_Stop(id); }
    int32_t GetStatus(int32_t id) override { return rctl::RCTL_GetStatus(id); }
    int32_t SetDestModuleID(int32_t id, uint16_t destModule, uint32_t userData) override
    {
        return rctl::RCTL_SetDestModuleID(id, destModule, userData);
    }
    uint16_t GetModuleID() override { return rctl::RCTL_GetModuleID(); }
};

} // namespace

RctlLinks& processRctlLinks()
{
    // There is one instance for the process, built on first use, so every connection given
    // processRctlLinks talks to the same client and shares its reference count.
    static ProcessLinks links;
    return links;
}

} // namespace kernel::stream
