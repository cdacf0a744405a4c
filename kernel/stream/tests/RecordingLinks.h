/*
 * Each overridden RctlLinks call appends a Call to calls in the order made, and the refuse flags
 * make Init, ConnectHost or the start calls fail. Connection ids come from nextId, counting up
 * from 1. open keeps the ids not yet disconnected, and Init and Shutdown keep a reference count. A
 * test reads the sequence back with ops, or the newest call of one kind with last.
 */
#pragma once
// A stand-in for the remote-control client that records every call, for checking the
// order of calls a stream connection makes; the road against a real client and recorder
// is in the simulator tests.
#include "kernel/stream/RctlLinks.h"

#include <string>
#include <vector>

namespace kernel::stream::testing {

class RecordingLinks final : public RctlLinks {
public:
    // Fields a call does not use stay 0: a connect records only op and id.
    struct Call {
        std::string op;
        int32_t id = 0;
        int32_t a = 0; // camera
        int32_t b = 0; // width / uid / format
        int32_t c = 0; // height
        int32_t rule = 0;
    };

    int32_t Init(uint16_t, uint16_t, uint16_t) override
    {
        if (refuseInit)
            return -1;
        ++references;
        return 0;
    }
    // A Shutdown with no reference left returns -1 and leaves the count at 0.
    int32_t Shutdown() override { return references > 0 ? (--references, 0) : -1; }
    int32_t ConnectHost(std::string_view address, uint16_t port, std::string_view, std::string_view, uint8_t,
        uint8_t, uint8_t) override
    {
        // Address and port are kept even when the connect is refused; a refused connect records no
        // call and uses no id.
        lastAddress = std::string(address);
        lastPort = port;
        if (refuseConnect)
            return -1;
        const int32_t id = nextId++;
        calls.push_back({ "connect", id });
        open.push_back(id);
        return id;
    }
    // Unlike ConnectHost, this connect has no refuse flag and always hands out a new id.
    int32_t ConnectHostAudioPost(
        std::string_view, uint16_t, std::string_view, std::string_view, uint8_t, uint8_t) override
    {
        const int32_t id = nextId++;
        calls.push_back({ "connectPost", id });
        open.push_back(id);
        return id;
    }
    int32_t DisConnectHost(int32_t id) override
    {
        calls.push_back({ "disconnect", id });
        // A disconnect of an id that is not open is still recorded and returns 0.
        std::erase(open, id);
        return 0;
    }
    int32_t LiveStart(int32_t id, uint16_t camera, int32_t) override
    {
        // The call is recorded before refuseStart is checked, so refused starts still show in
        // calls.
        calls.push_back({ "live", id, camera });
        return refuseStart ? -1 : 0;
    }
    int32_t PlaybackStart(int32_t id, uint16_t camera, uint32_t uid, int32_t) override
    {
        calls.push_back({ "playback", id, camera, int32_t(uid) });
        return refuseStart ? -1 : 0;
    }
    int32_t AudioPostStart(int32_t id, uint16_t camera, int32_t, uint32_t format) override
    {
        calls.push_back({ "audioPost", id, camera, int32_t(format) });
        return refuseStart ? -1 : 0;
    }
    int32_t StartMultiStream(const MultiStreamRequest& r) override
    {
        calls.push_back({ "multi", r.rctlID, r.camera, r.width, r.height, r.rule });
        return refuseStart ? -1 : 0;
    }
    int32_t StartMultiStreamAudioPost(const MultiStreamRequest& r, uint32_t) override
    {
        calls.push_back({ "multiPost", r.rctlID, r.camera, r.width, r.height, r.rule });
        return refuseStart ? -1 : 0;
    }
    int32_t PlayStop(int32_t id) override
    {
        calls.push_back({ "stop", id });
        return 0;
    }
    // Not recorded; gives 0x100 + id, so id 3 reads 0x103.
    int32_t GetStatus(int32_t id) override { return 0x100 + id; }
    int32_t SetDestModuleID(int32_t id, uint16_t dest, uint32_t user) override
    {
        // The destination module goes in a and the user value in b.
        calls.push_back({ "dest", id, dest, int32_t(user) });
        return 0;
    }
    uint16_t GetModuleID() override { return clientModule; }

    std::vector<std::string> ops() const
    {
        std::vector<std::string> v;
        for (const auto& c : calls)
            v.push_back(c.op);
        return v;
    }
    const Call* last(const std::string& op) const
    {
        // Searches from the newest call. The returned pointer points into calls and becomes
        // invalid once calls grows.
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->op == op)
                return &*it;
        return nullptr;
    }

    bool refuseInit = false;
    bool refuseConnect = false;
    bool refuseStart = false;
    int references = 0;
    int32_t nextId = 1;
    uint16_t clientModule = 0;
    std::vector<int32_t> open;
    std::vector<Call> calls;
    std::string lastAddress;
    uint16_t lastPort = 0;
};

} // namespace kernel::stream::testing
