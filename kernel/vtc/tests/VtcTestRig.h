/*
 * Test scaffolding for the transfer channel. Inbox registers a control-class module and polls it
 * in 20 ms steps, parking messages that do not match in a backlog for later waits. VtcRig brings
 * up the library before its two inboxes register, because members are built in declaration order.
 * It then configures and starts the channel with rec's id in the server config. The destructor
 * deinitializes the channel first, then the inboxes unregister, and the library shuts down last.
 * Tests drive it with fromApp/fromRec and read the answers through app.wait or rec.wait.
 */
#pragma once
// A requester and a server user module on the message framework, the transfer channel
// started with both roles, and waits for notices that end by themselves.
#include "kernel/mct/MessageFramework.h"
#include "kernel/vtc/VtcMessages.h"
#include "kernel/vtc/VtcModule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kernel::vtc::test {

using namespace kernel::mct;
using namespace std::chrono_literals;

// One received message. as<T> copies at most sizeof(T) bytes into a zero-initialized T, so a short
// payload leaves the rest zero: a 4-byte payload read as an 8-byte struct leaves the last 4 bytes
// 0.
struct Msg {
    uint16_t code = 0;
    uint16_t from = 0;
    std::vector<uint8_t> payload;
    template <class T> T as() const
    {
        T t {};
        std::memcpy(&t, payload.data(), std::min(sizeof(T), payload.size()));
        return t;
    }
};

class Inbox {
public:
    // The id is narrowed to uint16_t and stays fixed for the inbox's lifetime; the destructor
    // unregisters it.
    Inbox()
        : id(uint16_t(MCT_RegisterModule(MCT_CLASS_CONTROL, 0)))
    {
    }
    ~Inbox() { MCT_UnregisterModule(id); }

    // The first message with `code`, or nothing when none came in time. Others are kept.
    std::optional<Msg> wait(uint16_t code, std::chrono::milliseconds timeout = 5000ms)
    {
        // Messages parked by earlier waits are searched first, so one that already arrived is
        // returned without polling.
        for (auto it = backlog.begin(); it != backlog.end(); ++it)
            if (it->code == code) {
                Msg m = *it;
                backlog.erase(it);
                return m;
            }
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            Msg m;
            uint8_t buf[2048];
            uint16_t len = sizeof buf;
            // Each poll waits 20 and puts the payload length back into len; code 0 means nothing
            // came, and the deadline is only checked between polls, so a wait can run up to one
            // poll past it.
            m.code = MCT_ReceiveMessage(id, &m.from, buf, &len, 20);
            if (m.code == 0)
                continue;
            m.payload.assign(buf, buf + len);
            if (m.code == code)
                return m;
            // Other messages are kept in arrival order for a later wait or quiet.
            backlog.push_back(std::move(m));
        }
        return std::nullopt;
    }
    // True when no message with `code` arrives within `time`.
    bool quiet(uint16_t code, std::chrono::milliseconds time)
    {
        auto m = wait(code, time);
        // A message that did come is put back at the front, so quiet never consumes it and a
        // following wait still finds it.
        if (m)
            backlog.push_front(*m);
        return !m;
    }

    const uint16_t id;
    std::deque<Msg> backlog;
};

// The 5 s connect timeout stays under the 10 s that connect waits for its result, so a failed
// connect still reports before the test gives up.
inline VTCSettings fastSettings()
{
    VTCSettings s;
    s.anyServerPort = true;
    s.connectTimeout = 5000ms;
    return s;
}

// Declared first in VtcRig, so MCT is up before any Inbox registers and is shut down only after
// they unregister.
struct LibraryUser {
    LibraryUser()
    {
        MCT_InitLibrary();
        MCT_Init();
    }
    ~LibraryUser()
    {
        MCT_Deinit();
        MCT_ShutdownLibrary();
    }
};

class VtcRig {
public:
    explicit VtcRig(VTCSettings settings = fastSettings(), uint16_t clientSessions = 2,
        bool withServer = true, uint16_t clientUpSessions = 0)
    {
        VTC_Configure(settings);
        VTCClientConfig c { clientUpSessions, clientSessions };
        VTCServerConfig s { 2, 1, 0, rec.id, 8 };
        // With withServer false, no server config is passed. ok guards VTC_Deinit, so a rig whose
        // start failed never deinitializes.
        ok = VTC_Initial(&c, withServer ? &s : nullptr, &vtc) == 0;
        port = VTC_ServerPort();
    }
    ~VtcRig()
    {
        if (ok)
            VTC_Deinit();
    }

    template <class T> bool fromApp(uint16_t code, const T& payload)
    {
        // Sends the raw bytes of payload from the requester module to the channel module; T must
        // be a plain struct, since it is copied byte for byte.
        return MCT_SendMessage(app.id, code, 0, vtc, 0, 0, &payload, sizeof payload) == 0;
    }
    template <class T> bool fromRec(uint16_t code, const T& payload)
    {
        return MCT_SendMessage(rec.id, code, 0, vtc, 0, 0, &payload, sizeof payload) == 0;
    }

    // Connects to `host`:`toPort`; the connect result.
    VTCConnectResult connect(const std::string& host, uint16_t toPort, uint8_t ctrlAck = 1,
        uint8_t dataAck = 1, const std::string& user = "abc", const std::string& password = "xyz",
        uint32_t handle = 0x1234)
    {
        VTCConnectRecord r {};
        // The record is zero-initialized and at most size-1 bytes are copied, so every field stays
        // terminated; longer strings are cut.
        std::strncpy(r.host, host.c_str(), sizeof r.host - 1);
        std::strncpy(r.user, user.c_str(), sizeof r.user - 1);
        std::strncpy(r.password, password.c_str(), sizeof r.password - 1);
        r.port = toPort;
        r.controlAck = ctrlAck;
        r.dataAck = dataAck;
        r.requesterHandle = handle;
        EXPECT_TRUE(fromApp(VTC_Msg_Connect, r));
        auto m = app.wait(VTC_Msg_Connect_Result, 10000ms);
        EXPECT_TRUE(m) << "no connect result";
        // Without a result, the expectation above has already failed, and a result with -99 in its
        // first field makes the caller's checks fail too instead of reading garbage.
        return m ? m->as<VTCConnectResult>() : VTCConnectResult { -99, 0, 0, 0, 0 };
    }

    LibraryUser lib;
    Inbox app; // the requester of the client role
    Inbox rec; // the server role's user module
    uint16_t vtc = 0;
    uint16_t port = 0;
    bool ok = false;
};

} // namespace kernel::vtc::test
