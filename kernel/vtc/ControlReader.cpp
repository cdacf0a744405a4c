/*
 * Turns a TCP byte stream into whole control messages, one feed call at a time, and keeps partial
 * headers, fields and bodies between calls. Each message goes through the same phases: a header,
 * then an admit pause where the handler may hold the reader, then the fields and body that
 * startMessage picks by side and type, and last finish, which hands the message to onMessage and
 * waits for the next header. A failure sets a fault that only reset clears. Until then every feed
 * reports Fault and consumes nothing. Buffer-data blocks are copied into a span the handler lends,
 * and other bodies go into body_.
 */
#include "kernel/vtc/ControlReader.h"

#include <algorithm>
#include <cstring>

namespace kernel::vtc {

namespace {
// A client's request body may be longer than 512; the server consumes it whole.
constexpr std::size_t kServerMaxRequestBody = 65535;
// Server-side cap on a set-param request body. A declared length above it faults before any body
// byte is read.
constexpr std::size_t kMaxParamBody = 64;
} // namespace

// Puts the reader back to waiting for a header and clears any fault. Partial data and the lent
// bulk span are dropped.
void ControlReader::reset()
{
    phase_ = Phase::Header;
    have_ = 0;
    want_ = kHeaderBytes;
    msg_ = {};
    body_.clear();
    bulk_ = {};
    faulted_ = false;
    faultText_ = "";
}

// Returns false so callers can write return fail(...). Only the pointer is kept, so the text must
// live as long as the reader.
bool ControlReader::fail(const char* why)
{
    faulted_ = true;
    faultText_ = why;
    return false;
}

// What follows a header, by side and type.
bool ControlReader::startMessage(ControlHandler& handler)
{
    // have_ is zeroed so the first field byte lands at offset 0. want_ is the size of the fixed
    // field that follows: 2 bytes for a length or id, or 6 for a buffer announce. Messages that
    // are only a header finish here.
    const Header& h = msg_.header;
    have_ = 0;
    if (side_ == ReaderSide::Client) {
        switch (h.type) {
        // msg_.command was set by commandOf in the header phase and picks the reply form: a login
        // reply goes to LoginHead, and a keep-alive or logout response has nothing after its
        // header.
        case kTypeResponse:
            switch (msg_.command) {
            case kCmdLogin:
                phase_ = Phase::LoginHead;
                want_ = 2;
                return true;
            case kCmdKeepAlive:
            case kCmdLogout:
                return finish(handler);
            case kCmdRequest:
            case kCmdRequest51:
                phase_ = Phase::Field;
                want_ = 2;
                return true;
            default:
                return fail("response matches no request");
            }
        case kTypeRequestAck:
        case kTypeChannelReply:
            return finish(handler);
        case kTypeData:
        case kTypeChannelClose:
        case kTypeBufferData:
            phase_ = Phase::Field;
            want_ = 2;
            return true;
        case kTypeBufferAnnounce:
            phase_ = Phase::Field;
            want_ = 6;
            return true;
        default:
            return fail("message type not expected from a recorder");
        }
    }
    // On the server side, requests are told apart by the header's code byte, which the header
    // phase copied into msg_.command.
    switch (h.type) {
    case kTypeRequest:
        switch (h.code) {
        case kCmdKeepAlive:
        case kCmdLogout:
            return finish(handler);
        case kCmdLogin:
        case kCmdRequest:
        case kCmdRequest51:
        case kCmdSetParam:
            phase_ = Phase::Field;
            want_ = 2;
            return true;
        default:
            return fail("unknown request command");
        }
    case kTypeResponseAck:
    case kTypeDataAck:
        return finish(handler);
    case kTypeChannelControl:
    case kTypeBufferAnswer:
        phase_ = Phase::Field;
        want_ = 2;
        return true;
    default:
        return fail("message type not expected from a client");
    }
}

// msg_.body points into body_ or the lent buffer, so it is valid only during onMessage. The state
// is reset whatever the handler returns, and false from onMessage becomes a fault.
bool ControlReader::finish(ControlHandler& handler)
{
    const bool ok = handler.onMessage(msg_);
    phase_ = Phase::Header;
    have_ = 0;
    want_ = kHeaderBytes;
    body_.clear();
    bulk_ = {};
    msg_ = {};
    return ok || fail("message refused");
}

// consumed tells the caller how many input bytes were used. With Paused or Fault, the bytes from
// consumed onward were not read and must be offered again after resuming or resetting. NeedMore
// means the whole chunk was used.
ReadResult ControlReader::feed(std::span<const uint8_t> in, ControlHandler& handler)
{
    ReadResult r;
    if (faulted_) {
        r.status = ReadStatus::Fault;
        return r;
    }
    // A newly built reader starts with want_ at 0. This gives it a header's worth of bytes to wait
    // for.
    if (phase_ == Phase::Header && want_ == 0)
        want_ = kHeaderBytes;
    std::size_t pos = 0;
    for (;;) {
        // admit runs before any byte after the header is taken, so a refusal leaves those bytes in
        // the caller's input. The next feed asks again from here.
        if (phase_ == Phase::Admit) {
            if (!handler.admit(msg_.header, msg_.command)) {
                r.consumed = pos;
                r.status = ReadStatus::Paused;
                return r;
            }
            if (!startMessage(handler))
                break;
            continue;
        }
        // Input ran out partway through a step. What has arrived stays in the staging buffers for
        // the next call.
        if (pos == in.size() && have_ < want_) {
            r.consumed = pos;
            r.status = ReadStatus::NeedMore;
            return r;
        }
        // take never exceeds the bytes still missing, so one chunk can complete a step and the
        // loop goes on into the next message with the rest.
        const std::size_t take = std::min(in.size() - pos, want_ - have_);
        switch (phase_) {
        case Phase::Header:
            std::memcpy(headerBytes_ + have_, in.data() + pos, take);
            break;
        case Phase::Field:
        case Phase::LoginHead:
            std::memcpy(fieldBytes_ + have_, in.data() + pos, take);
            break;
        case Phase::Body:
            std::memcpy(body_.data() + have_, in.data() + pos, take);
            break;
        case Phase::Bulk:
            std::memcpy(bulk_.data() + have_, in.data() + pos, take);
            break;
        case Phase::Admit:
            break;
        }
        pos += take;
        have_ += take;
        if (have_ < want_)
            continue;
        // The current header, field or body is whole.
        switch (phase_) {
        case Phase::Header:
            msg_ = {};
            // Byte 0 is the type, byte 1 the code, and bytes 2–3 a big-endian value. A client
            // looks up a response's value with commandOf, and 0 means no request matches.
            msg_.header = { headerBytes_[0], headerBytes_[1], getBe16(&headerBytes_[2]) };
            if (side_ == ReaderSide::Client && msg_.header.type == kTypeResponse) {
                msg_.command = handler.commandOf(msg_.header.value);
                if (msg_.command == 0) {
                    fail("response matches no request");
                    goto out;
                }
            } else if (side_ == ReaderSide::Server && msg_.header.type == kTypeRequest) {
                msg_.command = msg_.header.code;
            }
            // want_ of 0 sends the next pass straight to the admit branch without reading.
            phase_ = Phase::Admit;
            have_ = 0;
            want_ = 0;
            continue;
        case Phase::LoginHead: {
            // Login reply: 2 bytes tell the form, then 4 more or as many as byte 1 says.
            const std::size_t more = fieldBytes_[0] == kExtensionMarker ? fieldBytes_[1] : 4;
            // Example: with the marker and byte 1 = 10, the body is 12 bytes with the first 2
            // already filled, so 10 more are read. Without the marker, 4 more follow, 6 in all.
            // The marker with byte 1 = 0 gives a body that is already complete.
            body_.assign(2 + more, 0);
            body_[0] = fieldBytes_[0];
            body_[1] = fieldBytes_[1];
            phase_ = Phase::Body;
            have_ = 2;
            want_ = 2 + more;
            if (have_ == want_) {
                msg_.body = body_;
                if (!finish(handler))
                    goto out;
            }
            continue;
        }
        case Phase::Field: {
            const uint16_t field = getBe16(fieldBytes_);
            msg_.field = field;
            const uint8_t t = msg_.header.type;
            // An announce carries the transfer id in bytes 0–1 and the offered size in bytes 2–5,
            // and has no body.
            if (t == kTypeBufferAnnounce) {
                msg_.size = getBe32(&fieldBytes_[2]);
                if (!finish(handler))
                    goto out;
                continue;
            }
            if (t == kTypeChannelClose || t == kTypeChannelControl || t == kTypeBufferAnswer) {
                if (!finish(handler))
                    goto out;
                continue;
            }
            // The block goes straight into the handler's buffer. The span's size, not the field,
            // sets how many bytes are read, so both ends must agree on it.
            if (t == kTypeBufferData) {
                auto dest = handler.bufferFor(field);
                if (!dest) {
                    fail("buffer data for no active transfer");
                    goto out;
                }
                bulk_ = *dest;
                phase_ = Phase::Bulk;
                have_ = 0;
                want_ = bulk_.size();
                if (want_ == 0 && !finish(handler))
                    goto out;
                continue;
            }
            // A length, then that many bytes.
            std::size_t limit = kMaxBody;
            // Server limits by request: kMaxLoginRecord for login, 64 for set-param, and 65535 for
            // anything else, which is the most a 16-bit length can say. The client uses kMaxBody
            // for every type.
            if (side_ == ReaderSide::Server)
                limit = msg_.command == kCmdLogin  ? kMaxLoginRecord
                    : msg_.command == kCmdSetParam ? kMaxParamBody
                                                   : kServerMaxRequestBody;
            if (field > limit) {
                fail("body longer than allowed");
                goto out;
            }
            body_.assign(field, 0);
            phase_ = Phase::Body;
            have_ = 0;
            want_ = field;
            // A zero length finishes here with an empty body. Otherwise the Body phase fills body_
            // before finishing.
            if (want_ == 0) {
                msg_.body = {};
                if (!finish(handler))
                    goto out;
            }
            continue;
        }
        case Phase::Body:
            msg_.body = body_;
            if (!finish(handler))
                goto out;
            continue;
        case Phase::Bulk:
            msg_.body = bulk_;
            if (!finish(handler))
                goto out;
            continue;
        case Phase::Admit:
            continue;
        }
    }
out:
    r.consumed = pos;
    r.status = ReadStatus::Fault;
    return r;
}

} // namespace kernel::vtc
