#pragma once
// Reads the control connection one message after the other from whatever chunks TCP
// delivers. The side decides which types it expects: a client reads what a recorder
// sends, a server what a client sends. Bodies are kept in the reader until the message
// is whole; a buffer transfer's block goes straight into the receiver's buffer.
#include "kernel/vtc/VtcWire.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kernel::vtc {

enum class ReaderSide { Client, Server };

struct ControlMessage {
    Header header;
    uint8_t command = 0; // client: the command a response answers; server: the request's
    uint16_t field = 0; // length, channel id, tag or client transfer id, by type
    uint32_t size = 0; // buffer announce: the offered size
    std::span<const uint8_t> body;
};

class ControlHandler {
public:
    virtual ~ControlHandler() = default;
    // Client: the command answered by a response with this sequence number; 0 for none.
    virtual uint8_t commandOf(uint16_t /*seq*/) { return 0; }
    // Asked when a header is whole, before anything behind it is read. False pauses the
    // reader at this point (feed again later to retry).
    virtual bool admit(const Header& /*header*/, uint8_t /*command*/) { return true; }
    // Client: where a buffer-data block for this client transfer id goes; nullopt stops.
    virtual std::optional<std::span<uint8_t>> bufferFor(uint16_t /*clientTransferId*/)
    {
        return std::nullopt;
    }
    // A whole message. False stops the reading.
    virtual bool onMessage(const ControlMessage& message) = 0;
};

enum class ReadStatus { NeedMore, Paused, Fault };

struct ReadResult {
    std::size_t consumed = 0;
    ReadStatus status = ReadStatus::NeedMore;
};

class ControlReader {
public:
    explicit ControlReader(ReaderSide side)
        : side_(side)
    {
    }

    ReadResult feed(std::span<const uint8_t> bytes, ControlHandler& handler);
    void reset();
    bool faulted() const { return faulted_; }
    const char* faultText() const { return faultText_; }

private:
    enum class Phase { Header, Admit, Field, LoginHead, Body, Bulk };
    bool startMessage(ControlHandler& handler); // after admit: decides what follows
    bool finish(ControlHandler& handler);
    bool fail(const char* why);

    ReaderSide side_;
    Phase phase_ = Phase::Header;
    uint8_t headerBytes_[kHeaderBytes] {};
    std::size_t have_ = 0; // bytes of the current field or body received
    std::size_t want_ = 0; // bytes of the current field or body expected
    uint8_t fieldBytes_[6] {};
    ControlMessage msg_;
    std::vector<uint8_t> body_;
    std::span<uint8_t> bulk_;
    bool faulted_ = false;
    const char* faultText_ = "";
};

} // namespace kernel::vtc
