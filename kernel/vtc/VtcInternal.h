#pragma once
// What the roles share inside the module: its settings, its id, notices to other
// modules, and the queue of messages waiting to be written on one connection.
#include "kernel/vtc/VtcModule.h"
#include "kernel/vtc/VtcWire.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kernel::vtc::detail {

const VTCSettings& settings();
uint16_t moduleId();
// Queues a notice (key 0, flags 0, source = the module). False when it could not be
// queued; the caller decides what that means.
bool notify(uint16_t destination, uint16_t code, const void* payload, std::size_t length);
template <class T> bool notify(uint16_t destination, uint16_t code, const T& payload)
{
    return notify(destination, code, &payload, sizeof(T));
}

// One message waiting to be written: inline bytes, optionally followed by an outside
// block (a buffer transfer's data), and what to do once it has been written.
struct SendItem {
    WireMessage msg;
    std::span<const uint8_t> external;
    uint8_t action = 0;
    uint32_t arg = 0;
};

// A fixed ring of messages for one connection; only the front one is being written.
class SendQueue {
public:
    static constexpr std::size_t kSlots = 16;
    bool push(const SendItem& item)
    {
        if (count_ == kSlots)
            return false;
        items_[(head_ + count_) % kSlots] = item;
        ++count_;
        return true;
    }
    SendItem& front() { return items_[head_]; }
    void pop()
    {
        head_ = (head_ + 1) % kSlots;
        --count_;
    }
    bool empty() const { return count_ == 0; }
    void clear()
    {
        head_ = count_ = 0;
        writing = false;
    }
    bool writing = false;

private:
    std::array<SendItem, kSlots> items_ {};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

} // namespace kernel::vtc::detail
