#pragma once
// A stream connection: the handle through which a remote process module holds one link of
// the remote-control client to a recorder. It remembers the open link, the module that
// receives the link's notifications and the stream type last started, and turns "show
// this camera as stream type N" into the client's calls. The client only records wishes;
// outcomes arrive later as notifications at the destination module.
//
// A handle has no lock: its owner serialises the calls on it.
#include "kernel/stream/RctlLinks.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace kernel::stream {

// Stream types, as the programs pass them to Connect.
inline constexpr int32_t kStreamMulti = 0; // the recorder picks a stream to fit the pane size
inline constexpr int32_t kStreamPlayback = 1; // user value: playback reference
inline constexpr int32_t kStreamEventLink = 2; // link only, single I-frame requests
inline constexpr int32_t kStreamMultiAudioPost = 3; // multi-stream with audio post
inline constexpr int32_t kStreamBackup = 4; // recorded-video back-up (opened as playback)
inline constexpr int32_t kStreamLive = 5;
inline constexpr int32_t kStreamAudioPost = 6;

// The client's table as the stream connections ask for it.
inline constexpr uint16_t kRctlCountA = 4;
inline constexpr uint16_t kRctlCountUp = 16;
inline constexpr uint16_t kRctlCountC = 500;

struct StreamConnection {
    int32_t currentLink = -1;
    int32_t previousLink = -1; // kept so that a closed link's status can still be asked
    uint16_t destModule = 0;
    int16_t streamType = -1; // last started; -1 none or failed
    uint32_t requesterValue = 0; // stream type 2: carried back by single I-frame requests
    RctlLinks* links = nullptr; // the client this handle holds a reference of
};

using StreamConnectionPtr = std::unique_ptr<StreamConnection>;

// What Connection_Connect needs besides the handle.
struct ConnectionRequest {
    uint32_t owner = 0; // the module's handle, given to the client as the link's user data
    int32_t cacheId = -1;
    std::string_view address;
    uint16_t videoPort = 0;
    std::string_view user;
    std::string_view password;
    uint16_t camera = 0;
    int32_t streamType = -1;
    uint32_t userValue = 0;
};

// Takes one reference of the client; none when it cannot be started.
StreamConnectionPtr Connection_Create(uint16_t destModule, RctlLinks& links = processRctlLinks());
// Results are 16-bit values: 0 success, -1 failure, -2 no free link.
int16_t Connection_Connect(StreamConnection* h, const ConnectionRequest& r);
int16_t Connection_StartStream(int32_t streamType, int32_t width, StreamConnection* h, uint16_t camera,
    int32_t cacheId, uint32_t userValue, uint32_t owner, int32_t height);
int16_t Connection_ConnectHost(StreamConnection* h, std::string_view address, uint16_t videoPort,
    std::string_view user, std::string_view password, uint32_t owner);
int16_t Connection_Disconnect(StreamConnection* h);
// Closes, frees the handle (h becomes empty) and releases the client's reference.
int16_t Connection_Destroy(StreamConnectionPtr& h);
int32_t Connection_GetID(const StreamConnection* h);
// Status of the open link, else of the one closed last; -1 when neither.
int32_t Connection_GetStatus(const StreamConnection* h);
int16_t Connection_RequestSingleIFrame(
    StreamConnection* h, uint16_t camera, uint32_t timeStamp, uint32_t replyValue);
// Hands the client the buffer the announced frame is written into (refuse 0 accepts).
int16_t Connection_RequestSingleIFrameBuffer(
    StreamConnection* h, uint32_t refuse, uint8_t* buffer, uint32_t transferHandle, uint32_t linkRef);

} // namespace kernel::stream
