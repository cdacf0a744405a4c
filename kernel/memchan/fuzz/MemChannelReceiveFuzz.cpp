// Feeds arbitrary bytes to a receiving memory channel, in reads of varying sizes and with
// small pools, and checks that every published frame is whole and that closing gives
// every pool record back. The first byte picks the case:
//   bit 0-1  the channel: on a media cache, read after every read (0); on a media cache
//            read only when nothing else moves, so the pools run dry and their notices
//            resume the channel (1); on a memory-pool stream (2, 3);
//   bit 2-3  the end: close the connection (0), close the channel first (1), stop it
//            first (2), or cut the wire where byte 4 says, mid-frame as likely as not (3).
// Bytes 1-4 size the pools and the reads, the rest is the wire.
#include "kernel/media/MpStream.h"
#include "kernel/memchan/tests/MemChanRig.h"

#include <algorithm>
#include <cstdlib>

using namespace kernel::memchan;
using namespace kernel::memchan::test;

namespace {

void end(VTCMemConnection*& connection, VTCMemChannel* channel, uint8_t how)
{
    if (how == 1)
        VTCMem_CloseChannel(channel);
    else if (how == 2)
        VTCMem_StopChannel(channel);
    VTCMem_CloseConnection(connection);
    connection = nullptr;
}

std::size_t chunkOf(uint32_t seed, std::size_t i)
{
    return 1 + ((seed * (i + 1) * 2654435761u) >> 11) % 1800;
}

void cacheCase(const uint8_t* data, const std::vector<uint8_t>& wire, bool dry, uint8_t how)
{
    RigOptions o;
    o.ack = data[1] & 1;
    o.mediaBuffers = 2 + (data[1] >> 1) % 24;
    o.audioFrames = 2 + data[2] % 8;
    o.readerOriented = 1 + (data[2] >> 7);
    o.videoFrames = 2 + data[3] % 6;
    o.videoSlots = 1 + data[3] % 2;
    const uint32_t chunkSeed = data[4] | 1u;
    MemChanRig rig(o);
    if (!rig.ok)
        std::abort();
    VTCMem_SetChannelLimits(rig.channel, 64 * 1024, 16 * 1024);
    rig.play(
        wire, [&](std::size_t i) { return chunkOf(chunkSeed, i); }, !dry);
    // Every published frame is whole and is a run of the bytes that were sent.
    for (const ReceivedFrame& f : rig.frames)
        if (!f.whole || std::search(wire.begin(), wire.end(), f.bytes.begin(), f.bytes.end()) == wire.end())
            std::abort();
    end(rig.connection, rig.channel, how);
    rig.drain();
    MPM_ClearCache(rig.cache); // frames a reader will never take (no key frame yet)
    MediaPoolCounts total, free;
    MPM_GetPoolCounts(total, free);
    if (free.mediaBuffers != total.mediaBuffers || free.audioFrames != total.audioFrames
        || free.videoFrames != total.videoFrames)
        std::abort();
}

// Stream blocks into a memory-pool stream of a few small slots, a reader taking them.
void streamCase(const uint8_t* data, const std::vector<uint8_t>& wire, bool readAlways, uint8_t how)
{
    if (MPM_Init(8, 8, 8) != 0)
        std::abort();
    const uint32_t slotSize = 64u << (data[1] % 6);
    const int32_t stream = MP_CreateStream(slotSize, uint16_t(1 + data[2] % 4));
    FakeDataIo io;
    VTCMemConnection* connection = nullptr;
    VTCMemChannel* channel = nullptr;
    if (stream <= 0 || VTCMem_Init(1, 0, 1, kRigModule) != 0
        || VTCMem_OpenConnection(data[3] & 1, kDirectionReceive, io, {}, connection) != 0
        || VTCMem_OpenChannel(connection, kChannelKindStream, stream, 2, 1, {}, channel) != 0
        || VTCMem_StartChannel(channel) != 0)
        std::abort();
    const int32_t reader = MP_OpenStream(stream, 2, 1);
    // The reader holds the last block it took until its next read, so a stream of one
    // slot leaves the channel waiting for room.
    void* held = nullptr;
    auto read = [&] {
        for (int i = 0; i < 64; ++i) {
            uint32_t size = 0;
            void* block = nullptr;
            if (reader <= 0 || MP_GetFrame(reader, size, block) != 0)
                return;
            if (size > slotSize)
                std::abort();
            if (held)
                MP_ReleaseFrame(reader, held);
            held = block;
        }
    };
    const uint32_t chunkSeed = data[4] | 1u;
    std::size_t pos = 0;
    for (std::size_t step = 0; step < wire.size() * 4 + 64; ++step) {
        if (pumpOnce(io, connection, nullptr) != Pumped::Nothing)
            continue;
        if (io.readOut && pos < wire.size()) {
            const std::size_t n
                = std::min({ chunkOf(chunkSeed, step), io.pendingRead.size(), wire.size() - pos });
            std::memcpy(io.pendingRead.data(), wire.data() + pos, n);
            pos += n;
            io.readOut = false;
            VTCMem_OnReadComplete(connection, n);
            if (readAlways)
                read();
            continue;
        }
        read();
        if (io.timers.empty())
            break;
    }
    end(connection, channel, how);
    if (held)
        MP_ReleaseFrame(reader, held);
    if (reader > 0)
        MP_CloseStream(reader);
    VTCMem_Deinit();
    MP_DestroyStream(stream);
    MPM_Deinit();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const uint8_t mode = data[0];
    uint8_t how = (mode >> 2) & 3;
    std::vector<uint8_t> wire(data + 5, data + size);
    if (how == 3) {
        wire.resize(wire.size() * data[4] / 256);
        how = 0;
    }
    if ((mode & 2) == 0)
        cacheCase(data, wire, mode & 1, how);
    else
        streamCase(data, wire, (mode & 1) == 0, how);
    return 0;
}
