#pragma once
// The payload blocks of the message framework: one 524288-byte region cut into five
// size classes (64 to 1024 bytes). A payload is copied into one block, or into a chain
// of 1024-byte blocks when it is longer; the chain is shared by reference count.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "kernel/base/IntrusiveList.h"

namespace kernel::mct {

struct MCT_ParamBlock : kernel::base::ListNode<MCT_ParamBlock> {
    MCT_ParamBlock* nextInChain = nullptr;
    std::byte* data = nullptr;
    uint32_t totalLength = 0; // the whole payload's length, first block only
    uint16_t refCount = 0; // first block only
    uint16_t sizeClass = 0; // 0-4
};

class ParamPool {
public:
    static constexpr int kClasses = 5;
    static constexpr std::size_t kRegionBytes = 524288;
    static constexpr std::size_t kClassOffset = 65536; // class c starts at c * 65536
    static constexpr std::array<std::size_t, kClasses> kBlockCount = { 1024, 512, 256, 128, 256 };
    static constexpr std::size_t blockSize(int sizeClass) { return std::size_t { 64 } << sizeClass; }
    static constexpr std::size_t kMaxBlockBytes = 1024;

    ParamPool();
    ParamPool(const ParamPool&) = delete;
    ParamPool& operator=(const ParamPool&) = delete;

    // A chain holding a copy of `bytes` (non-empty) with one reference, or nullptr
    // when the pool has no room for it; nothing is taken then.
    MCT_ParamBlock* allocate(std::span<const std::byte> bytes);
    void addRef(MCT_ParamBlock* first);
    // Drops one reference; the last returns every block of the chain.
    void release(MCT_ParamBlock* first);

    static uint32_t length(const MCT_ParamBlock* first) { return first ? first->totalLength : 0; }
    // Copies the whole payload into `out`, which holds at least length(first) bytes.
    static void copyOut(const MCT_ParamBlock* first, std::span<std::byte> out);

    std::size_t freeBlocks(int sizeClass) const;

private:
    using FreeList = kernel::base::IntrusiveList<MCT_ParamBlock>;
    MCT_ParamBlock* takeLocked(int sizeClass);
    void giveLocked(MCT_ParamBlock* block);

    mutable std::mutex mutex_; // "MCT_Parameter_List"
    std::unique_ptr<std::byte[]> region_;
    std::array<std::unique_ptr<MCT_ParamBlock[]>, kClasses> blocks_;
    std::array<FreeList, kClasses> free_;
};

} // namespace kernel::mct
