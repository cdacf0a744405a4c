// The server role's data connections: frames sent on a data channel with their
// acknowledgements, and the I/O service lent to memory channels that receive.
#include "kernel/vtc/VtcServer.h"

#include "kernel/memchan/FrameFormat.h"
#include "kernel/support/KernelLog.h"

#include <asio/write.hpp>

namespace kernel::vtc {

using kernel::base::Status;
namespace mem = kernel::memchan;

// ---- acknowledgements from a client that receives our frames ----

void ServerRole::armDataRead(SrvConn& c)
{
    // ioLock is taken around the read so that the socket and gen are seen together, as cancel()
    // changes both under the same lock.
    std::lock_guard io(c.ioLock);
    if (!c.socket)
        return;
    // The lambda holds c by reference. The generation captured here lets onDataConnRead drop
    // completions that arrive after cancel() has bumped it.
    const uint32_t gen = c.gen;
    c.socket->async_read_some(asio::buffer(c.rx.data(), c.rx.size()),
        [this, &c, gen](const asio::error_code& ec, std::size_t n) { onDataConnRead(c, gen, ec, n); });
}

// Runs under the role lock and treats the connection as a stream of frame headers from the client.
// Only ack and reject frames are acted on; the payload of any other frame is discarded through
// c.skip, which carries across reads. It re-arms itself at the end while the generation is
// unchanged.
void ServerRole::onDataConnRead(SrvConn& c, uint32_t gen, const asio::error_code& ec, std::size_t n)
{
    std::lock_guard lk(lock);
    if (c.gen != gen || !c.inUse)
        return;
    SrvSession* s = c.session;
    // A read error, an end of stream (n == 0) or a connection with no session ends the session, or
    // only this connection when there is none.
    if (ec || n == 0 || !s) {
        if (s)
            closeSession(*s, true);
        else
            closeConn(c);
        return;
    }
    std::size_t pos = 0;
    while (pos < n) {
        // Payload bytes still owed by an earlier non-ack frame are dropped first; c.skip may span
        // several reads.
        if (c.skip > 0) {
            const std::size_t k = std::min<std::size_t>(c.skip, n - pos);
            c.skip -= uint32_t(k);
            pos += k;
            continue;
        }
        // Header bytes are gathered across reads, and frameHave counts those already held. With a
        // 16-byte header and 10 bytes left in this read, 10 are copied and the loop breaks until
        // the next read supplies the other 6.
        const std::size_t k = std::min(n - pos, c.frameHeader.size() - c.frameHave);
        std::memcpy(c.frameHeader.data() + c.frameHave, c.rx.data() + pos, k);
        c.frameHave += k;
        pos += k;
        if (c.frameHave < c.frameHeader.size())
            break;
        // frameHave is reset before unpacking, so the next header starts from zero whatever this
        // one turns out to be.
        c.frameHave = 0;
        mem::VTC_FrameHeader h;
        std::size_t size = c.frameHeader.size();
        // A header that cannot be unpacked closes the whole session, since the stream can no
        // longer be followed.
        if (mem::VTC_UnpackFrameHeader(h, c.frameHeader, size) != 0) {
            KLOG(0, 1)("vtc: server: bad frame header on the data connection of session %u", unsigned(s->id));
            closeSession(*s, true);
            return;
        }
        if (h.type != mem::kMsgAck && h.type != mem::kMsgReject) {
            c.skip = h.length; // not ours to read on a sending connection
            continue;
        }
        SrvChannel* ch = channelById(h.channelId);
        // An ack counts only for the channel's outstanding frame: the same session, an ack
        // awaited, and the sequence that sendMedia stored. Anything else is dropped without
        // closing.
        if (!ch || ch->session != s || !ch->awaitingAck || ch->ackSeq != h.sequence)
            continue; // stale or unknown: ignored
        // This is cleared for both ack and reject, so sendMedia will take the next frame.
        ch->awaitingAck = false;
        // State 6 marks a channel already closing, so a second close is not sent for it.
        if (h.type == mem::kMsgReject && ch->state != 6) {
            // The client has no such channel open: end it on both sides.
            send(*s->ctrl, makeWithField(kTypeChannelClose, 0, s->seq++, ch->id));
            ch->state = 6;
            closeChannelRecord(*ch);
        }
    }
    // The read is re-armed only for the generation it was started with.
    if (c.gen == gen)
        armDataRead(c);
}

// Queues one already framed message on the session's data connection. The message must begin with
// a valid frame header naming this channel, and its sequence becomes ackSeq for onDataConnRead to
// match. One frame per channel is in flight: the channel is busy while the write runs and, on an
// ack connection, until the client answers.
Status ServerRole::sendMedia(uint16_t channelId, std::span<const uint8_t> message)
{
    std::lock_guard lk(lock);
    SrvChannel* ch = channelById(channelId);
    if (!ch)
        return kernel::base::kStatusNotFound;
    mem::VTC_FrameHeader h;
    std::size_t size = message.size();
    if (message.size() < mem::kFrameHeaderBytes || mem::VTC_UnpackFrameHeader(h, message, size) != 0
        || h.channelId != channelId)
        return kernel::base::kStatusInvalid;
    SrvSession* s = ch->session;
    // Sending needs the channel in state 4, its session in state 3 and not up, and a data
    // connection.
    if (ch->state != 4 || !s || s->state != 3 || s->up || !s->data)
        return kernel::base::kStatusInvalidOp;
    if (ch->sending || ch->awaitingAck)
        return kernel::base::kStatusBusy;
    // The bytes are copied into the channel so that the buffer outlives the asynchronous write.
    ch->outgoing.assign(message.begin(), message.end());
    ch->sending = true;
    ch->ackSeq = h.sequence;
    SrvConn& c = *s->data;
    std::lock_guard io(c.ioLock);
    if (!c.socket)
        return kernel::base::kStatusInvalidOp;
    const uint32_t gen = c.gen;
    // The completion checks inUse and sending before it changes the channel.
    SrvChannel* chp = ch;
    asio::async_write(
        *c.socket, asio::buffer(ch->outgoing), [this, chp, &c, gen](const asio::error_code& ec, std::size_t) {
            std::lock_guard l2(lock);
            if (c.gen != gen || !chp->inUse || !chp->sending)
                return;
            chp->sending = false;
            // awaitingAck is set only after a successful write on a connection that uses acks.
            // Otherwise the channel is free for the next frame at once.
            if (!ec && c.ack)
                chp->awaitingAck = true;
        });
    return kernel::base::kSuccess;
}

// ---- I/O service for memory channels that receive from the client ----

Status SrvConn::read(std::span<uint8_t> into)
{
    // Starts one asynchronous read into the caller's buffer and reports pending, so into must stay
    // valid until the completion. The completion runs under the role lock and passes the count to
    // VTCMem_OnReadComplete, or closes the session on an error or end of stream.
    std::lock_guard io(ioLock);
    if (!socket)
        return kernel::base::kStatusInvalidOp;
    const uint32_t g = gen;
    socket->async_read_some(
        asio::buffer(into.data(), into.size()), [this, g](const asio::error_code& ec, std::size_t n) {
            std::lock_guard lk(role->lock);
            // Completions from before a cancel, or from after the session lost its memory channel,
            // are dropped.
            if (gen != g || !session || !session->mem)
                return;
            if (ec || n == 0) {
                role->closeSession(*session, true);
                return;
            }
            mem::VTCMem_OnReadComplete(session->mem, n);
        });
    return kernel::base::kStatusPending;
}

// Writes are queued in memWrites and sent one at a time in order. memWriting marks a write in
// progress, so a later call only appends. Each request is passed back to VTCMem_OnWriteComplete
// once its bytes are written.
Status SrvConn::write(const void* request, std::span<const uint8_t> bytes)
{
    std::lock_guard io(ioLock);
    if (!socket)
        return kernel::base::kStatusInvalidOp;
    memWrites.emplace_back(request, bytes);
    if (memWriting)
        return kernel::base::kStatusPending;
    memWriting = true;
    startMemWrite();
    return kernel::base::kStatusPending;
}

// Called with ioLock held and a non-empty queue. It writes the front entry, which stays queued
// until its completion pops it.
void SrvConn::startMemWrite()
{
    const uint32_t g = gen;
    asio::async_write(*socket, asio::buffer(memWrites.front().second.data(), memWrites.front().second.size()),
        [this, g](const asio::error_code& ec, std::size_t) {
            // The role lock comes before ioLock, the same order as in sendMedia.
            std::lock_guard lk(role->lock);
            const void* req = nullptr;
            {
                std::lock_guard io2(ioLock);
                if (gen != g || memWrites.empty() || !socket)
                    return;
                req = memWrites.front().first;
                memWrites.pop_front();
                // After an error the chain stops and memWriting becomes false, while the remaining
                // entries stay queued.
                memWriting = !memWrites.empty() && !ec;
                if (memWriting)
                    startMemWrite();
            }
            // A failed write is not reported as complete.
            if (ec || !session || !session->mem)
                return;
            mem::VTCMem_OnWriteComplete(session->mem, req);
        });
}

// Bumping the generation turns every pending completion and timer of this connection into a no-op.
// Queued memory writes are dropped without being reported, and the error-code form of cancel keeps
// it from throwing.
void SrvConn::cancel()
{
    std::lock_guard io(ioLock);
    ++gen;
    memWrites.clear();
    memWriting = false;
    if (socket) {
        asio::error_code ec;
        socket->cancel(ec);
    }
}

// Runs VTCMem_OnTimer after ms milliseconds on the context's scheduler. It skips the call if the
// generation has changed or the session has lost its memory channel by then, and schedules nothing
// without a context.
void SrvConn::armTimer(mem::VTCMemChannel& channel, uint32_t ms)
{
    if (!ctx)
        return;
    const uint32_t g = gen;
    mem::VTCMemChannel* ch = &channel;
    ctx->mainDataHeap.schedule(std::chrono::milliseconds(ms), [this, g, ch] {
        std::lock_guard lk(role->lock);
        if (gen == g && session && session->mem)
            mem::VTCMem_OnTimer(ch);
    });
}

} // namespace kernel::vtc
