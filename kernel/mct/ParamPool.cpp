/*
 * Keeps the payload storage of the message framework. The constructor cuts one region into five
 * classes of fixed-size blocks and puts every block on its class's free list. allocate copies a
 * payload into the smallest class that still has a free block, or into a chain of 1024-byte blocks
 * when it is longer. release gives the whole chain back once the count on its first block reaches
 * zero. One mutex guards the free lists and the counts, while the copying in allocate and copyOut
 * happens outside it, on blocks that belong to one chain only.
 */
#include "kernel/mct/ParamPool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kernel::mct {

ParamPool::ParamPool()
    : region_(std::make_unique<std::byte[]>(kRegionBytes))
{
    for (int c = 0; c < kClasses; ++c) {
        blocks_[c] = std::make_unique<MCT_ParamBlock[]>(kBlockCount[c]);
        for (std::size_t k = 0; k < kBlockCount[c]; ++k) {
            MCT_ParamBlock& b = blocks_[c][k];
            // Class c starts at c * 65536 and block k sits k block sizes further on. For example,
            // class 2 block 3 starts at 131072 + 3 * 256. Each of classes 0-3 fills exactly 65536
            // bytes, and class 4 holds 256 * 1024 bytes starting at 262144, which ends at the
            // region's 524288.
            b.data = region_.get() + c * kClassOffset + k * blockSize(c);
            b.sizeClass = static_cast<uint16_t>(c);
            free_[c].pushBack(b);
        }
    }
}

MCT_ParamBlock* ParamPool::takeLocked(int sizeClass)
{
    // An empty class gives no block, and then nothing is reset. A block that is taken starts as a
    // one-block chain holding the caller's single reference.
    MCT_ParamBlock* b = free_[sizeClass].popFront();
    if (b) {
        b->nextInChain = nullptr;
        b->totalLength = 0;
        b->refCount = 1;
    }
    return b;
}

void ParamPool::giveLocked(MCT_ParamBlock* block)
{
    // Each block is unlinked before it goes back, so a block taken again later carries no stale
    // link into another chain.
    while (block) {
        MCT_ParamBlock* next = block->nextInChain;
        block->nextInChain = nullptr;
        block->refCount = 0;
        block->totalLength = 0;
        free_[block->sizeClass].pushFront(*block);
        block = next;
    }
}

MCT_ParamBlock* ParamPool::allocate(std::span<const std::byte> bytes)
{
    const std::size_t n = bytes.size();
    if (n == 0)
        return nullptr;
    MCT_ParamBlock* first = nullptr;
    {
        std::lock_guard lock(mutex_);
        // The search starts at the smallest class that fits and moves to larger ones when a class
        // is empty. For example, n = 65 skips class 0 (64 bytes) and tries class 1 (128 bytes)
        // first. The while loop stops by class 4 at the latest, because n is at most 1024.
        if (n <= kMaxBlockBytes) {
            int c = 0;
            while (blockSize(c) < n)
                ++c;
            for (; c < kClasses && !first; ++c)
                first = takeLocked(c);
        } else {
            // The block count rounds up, so 4616 bytes need (4616 + 1023) / 1024 = 5 blocks. The
            // free count is checked before anything is taken, so a chain is built whole or not at
            // all. Long payloads use class 4 only.
            const std::size_t count = (n + kMaxBlockBytes - 1) / kMaxBlockBytes;
            if (free_[kClasses - 1].size() < count)
                return nullptr;
            MCT_ParamBlock* last = nullptr;
            for (std::size_t i = 0; i < count; ++i) {
                MCT_ParamBlock* b = takeLocked(kClasses - 1);
                if (last)
                    last->nextInChain = b;
                else
                    first = b;
                last = b;
            }
        }
    }
    if (!first)
        return nullptr;
    first->totalLength = static_cast<uint32_t>(n);
    // The blocks are filled in chain order: 4616 bytes go in as four chunks of 1024 and a last
    // chunk of 520.
    std::size_t offset = 0;
    for (MCT_ParamBlock* b = first; b && offset < n; b = b->nextInChain) {
        const std::size_t chunk = std::min(n - offset, blockSize(b->sizeClass));
        std::memcpy(b->data, bytes.data() + offset, chunk);
        offset += chunk;
    }
    return first;
}

void ParamPool::addRef(MCT_ParamBlock* first)
{
    if (!first)
        return;
    std::lock_guard lock(mutex_);
    ++first->refCount;
}

void ParamPool::release(MCT_ParamBlock* first)
{
    if (!first)
        return;
    std::lock_guard lock(mutex_);
    // A release without a reference is reported and ignored, and the pool stays as it was.
    if (first->refCount == 0) {
        std::fputs("Free parameter without reference on message control\n", stdout);
        return;
    }
    if (--first->refCount == 0)
        giveLocked(first);
}

void ParamPool::copyOut(const MCT_ParamBlock* first, std::span<std::byte> out)
{
    const std::size_t n = length(first);
    std::size_t offset = 0;
    // Copying stops at whichever ends first, the payload or `out`, so a short `out` gets a
    // truncated copy and is not overrun.
    for (const MCT_ParamBlock* b = first; b && offset < n && offset < out.size(); b = b->nextInChain) {
        const std::size_t chunk = std::min({ n - offset, blockSize(b->sizeClass), out.size() - offset });
        std::memcpy(out.data() + offset, b->data, chunk);
        offset += chunk;
    }
}

std::size_t ParamPool::freeBlocks(int sizeClass) const
{
    if (sizeClass < 0 || sizeClass >= kClasses)
        return 0;
    std::lock_guard lock(mutex_);
    return free_[sizeClass].size();
}

} // namespace kernel::mct
