#pragma once
// The remote-control client's public operations as the stream connections use them. The
// stream connections reach the client only through this interface, so that a connection
// can be driven against the process's client or against a recording stand-in in tests.
#include <cstdint>
#include <string_view>

namespace kernel::stream {

// What a multi-stream start asks of the recorder (mirrors the client's request record).
struct MultiStreamRequest {
    int32_t rctlID = 0;
    int32_t camera = 0;
    int32_t cacheId = 0;
    int32_t waitMsec = 0;
    int32_t height = 0;
    int32_t width = 0;
    int32_t bandwidth = 0;
    int32_t unused = 0;
    int32_t rule = 0;
};

class RctlLinks {
public:
    virtual ~RctlLinks() = default;

    // One reference of the client: 0 started (or already running), -1 failure.
    virtual int32_t Init(uint16_t a, uint16_t up, uint16_t c) = 0;
    // Releases one reference: 0, -1 when not started.
    virtual int32_t Shutdown() = 0;

    // The operations below return 0 or a positive id, -1 on refusal.
    virtual int32_t ConnectHost(std::string_view address, uint16_t port, std::string_view user,
        std::string_view password, uint8_t clAck, uint8_t dataAck, uint8_t transferOption)
        = 0;
    virtual int32_t ConnectHostAudioPost(std::string_view address, uint16_t port, std::string_view user,
        std::string_view password, uint8_t clAck, uint8_t dataAck)
        = 0;
    virtual int32_t DisConnectHost(int32_t rctlID) = 0;
    virtual int32_t LiveStart(int32_t rctlID, uint16_t camera, int32_t cacheId) = 0;
    virtual int32_t PlaybackStart(int32_t rctlID, uint16_t camera, uint32_t uid, int32_t cacheId) = 0;
    virtual int32_t AudioPostStart(int32_t rctlID, uint16_t camera, int32_t cacheId, uint32_t audioFormat)
        = 0;
    virtual int32_t StartMultiStream(const MultiStreamRequest& r) = 0;
    virtual int32_t StartMultiStreamAudioPost(const MultiStreamRequest& r, uint32_t audioFormat) = 0;
    virtual int32_t PlayStop(int32_t rctlID) = 0;
    virtual int32_t GetStatus(int32_t rctlID) = 0;
    virtual int32_t SetDestModuleID(int32_t rctlID, uint16_t destModule, uint32_t userData) = 0;
    // The client's message module (single I-frame requests go there); 0 when not running.
    virtual uint16_t GetModuleID() = 0;
};

// The process's remote-control client.
RctlLinks& processRctlLinks();

} // namespace kernel::stream
