// Feeds arbitrary bytes to a receiving memory channel, in reads of varying sizes and with
// small pools, and checks that every published frame is whole and that closing the
// connection gives every pool record back.
#include "kernel/memchan/tests/MemChanRig.h"

#include <algorithm>
#include <cstdlib>

using namespace kernel::memchan;
using namespace kernel::memchan::test;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    RigOptions o;
    o.ack = data[0] & 1;
    o.mediaBuffers = 2 + (data[0] >> 1) % 24;
    o.audioFrames = 2 + data[1] % 8;
    o.readerOriented = 1 + (data[1] >> 7);
    o.videoFrames = 2 + data[2] % 6;
    o.videoSlots = 1 + data[2] % 2;
    const uint32_t chunkSeed = data[3] | 1u;
    const std::vector<uint8_t> wire(data + 4, data + size);
    {
        MemChanRig rig(o);
        if (!rig.ok)
            std::abort();
        VTCMem_SetChannelLimits(rig.channel, 64 * 1024, 16 * 1024);
        rig.play(wire, [&](std::size_t i) { return 1 + ((chunkSeed * (i + 1) * 2654435761u) >> 11) % 1800; });
        // Every published frame is whole and is a run of the bytes that were sent.
        for (const ReceivedFrame& f : rig.frames)
            if (!f.whole
                || std::search(wire.begin(), wire.end(), f.bytes.begin(), f.bytes.end()) == wire.end())
                std::abort();
        VTCMem_CloseConnection(rig.connection);
        rig.connection = nullptr;
        rig.drain();
        MPM_ClearCache(rig.cache); // frames a reader will never take (no key frame yet)
        MediaPoolCounts total, free;
        MPM_GetPoolCounts(total, free);
        if (free.mediaBuffers != total.mediaBuffers || free.audioFrames != total.audioFrames
            || free.videoFrames != total.videoFrames)
            std::abort();
    }
    return 0;
}
