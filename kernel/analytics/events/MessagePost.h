#pragma once
// Where the analytics put their alarm messages: by default the message framework's queue
// of the control module that asked for them (source 0, key 0, both flag bytes 0).
#include <cstdint>
#include <span>

namespace kernel::analytics::events {

class MessagePost {
public:
    virtual ~MessagePost() = default;
    // 0 when the message was queued; nonzero when it was refused (nothing queued).
    virtual int post(uint16_t code, std::span<const uint8_t> payload) = 0;
};

class MctMessagePost final : public MessagePost {
public:
    explicit MctMessagePost(uint16_t destination)
        : destination_(destination)
    {
    }
    int post(uint16_t code, std::span<const uint8_t> payload) override;
    uint16_t destination() const { return destination_; }

private:
    uint16_t destination_;
};

} // namespace kernel::analytics::events
