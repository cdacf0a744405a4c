/*
 * Opens two IPv4 UDP sockets on an asio io_context and binds the receiver to a loopback port from
 * a chooser, within a bounded number of attempts. It keeps one one-byte receive posted on the
 * receiver. The sockets live in a shared Sockets object captured by each read handler, so it
 * outlives VTCLoopbackPair until the handler cancelled by close has run. Both
 * VTC_DestroyLoopbackPair and the destructor close the sockets.
 */
#include "kernel/net/LoopbackPair.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <random>

#include <asio/ip/udp.hpp>

namespace kernel::net {

struct VTCLoopbackPair::Sockets : std::enable_shared_from_this<VTCLoopbackPair::Sockets> {
    explicit Sockets(asio::io_context& io)
        : receiver(io)
        , second(io)
    {
    }

    asio::ip::udp::socket receiver;
    asio::ip::udp::socket second;
    std::array<char, 1> buffer {};
    // Set while a receive is posted; atomic because readOutstanding reads it without synchronising
    // with the handler.
    std::atomic<bool> outstanding { false };
    uint16_t port = 0;

    void postRead()
    {
        outstanding = true;
        receiver.async_receive(
            asio::buffer(buffer), [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
                self->outstanding = false;
                if (ec == asio::error::operation_aborted || !self->receiver.is_open())
                    return; // cancelled: the pair is going away
                // Any other error or an empty datagram is reported, and the read is posted again.
                if (ec || n < 1)
                    std::printf("Recv Error:%d\n", ec ? -ec.value() : 0);
                self->postRead();
            });
    }
};

namespace {

uint16_t randomPort()
{
    // Per-thread generator seeded once; ports fall in [kLoopbackFirstPort, kLoopbackFirstPort +
    // kLoopbackPortCount).
    thread_local std::mt19937 gen { std::random_device {}() };
    return static_cast<uint16_t>(kLoopbackFirstPort + gen() % kLoopbackPortCount);
}

} // namespace

VTCLoopbackPair::VTCLoopbackPair(std::shared_ptr<Sockets> s)
    : sockets_(std::move(s))
{
}

VTCLoopbackPair::~VTCLoopbackPair()
{
    if (sockets_) {
        asio::error_code ec;
        sockets_->receiver.close(ec);
        sockets_->second.close(ec);
    }
}

uint16_t VTCLoopbackPair::port() const
{
    return sockets_->port;
}

bool VTCLoopbackPair::readOutstanding() const
{
    return sockets_->outstanding;
}

int VTC_CreateLoopbackPair(
    asio::io_context& io, std::unique_ptr<VTCLoopbackPair>& out, LoopbackPortChooser choosePort)
{
    out.reset();
    if (!choosePort)
        choosePort = randomPort;
    auto s = std::make_shared<VTCLoopbackPair::Sockets>(io);
    asio::error_code ec;
    s->receiver.open(asio::ip::udp::v4(), ec);
    if (!ec)
        s->second.open(asio::ip::udp::v4(), ec);
    if (ec)
        return -1;
    bool bound = false;
    for (int attempt = 0; attempt < kLoopbackBindAttempts && !bound; ++attempt) {
        const uint16_t port = choosePort();
        s->receiver.bind({ asio::ip::address_v4::loopback(), port }, ec);
        if (!ec) {
            bound = true;
            // Read back from the socket, so a chooser returning 0 yields the port the system
            // assigned.
            s->port = s->receiver.local_endpoint(ec).port();
        }
    }
    if (!bound) {
        s->receiver.close(ec);
        s->second.close(ec);
        return -1;
    }
    s->postRead();
    out = std::make_unique<VTCLoopbackPair>(std::move(s));
    return 0;
}

int VTC_DestroyLoopbackPair(std::unique_ptr<VTCLoopbackPair>& pair)
{
    if (!pair)
        return -1;
    int result = 0;
    asio::error_code ec;
    pair->sockets_->receiver.cancel(ec); // the outstanding read ends as cancelled
    pair->sockets_->receiver.close(ec);
    result |= ec ? -1 : 0;
    pair->sockets_->second.close(ec);
    result |= ec ? -1 : 0;
    pair.reset();
    return result;
}

} // namespace kernel::net
