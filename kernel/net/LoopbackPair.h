#pragma once
// The loop-back socket pair of a transfer-channel context: a UDP socket bound to
// 127.0.0.1 on a random port in 4096-8191 with a 1-byte read always outstanding, so
// that the context's I/O queue (an asio::io_context) always has work registered, and a
// second, idle UDP socket. Nothing is ever sent to either socket.
//
// Create and destroy it on the I/O queue's own thread, or while the queue is not
// running; completions that arrive after destruction find nothing to touch.
#include <cstdint>
#include <functional>
#include <memory>

#include <asio/io_context.hpp>

namespace kernel::net {

inline constexpr uint16_t kLoopbackFirstPort = 4096;
inline constexpr uint16_t kLoopbackPortCount = 4096;
inline constexpr int kLoopbackBindAttempts = 10;

class VTCLoopbackPair;

// Picks the port to try next; tests replace it. Default: 4096 + random % 4096.
using LoopbackPortChooser = std::function<uint16_t()>;

// 0 with the pair in `out`, -1 when the sockets could not be made, bound (after 10
// attempts) or registered.
int VTC_CreateLoopbackPair(
    asio::io_context& io, std::unique_ptr<VTCLoopbackPair>& out, LoopbackPortChooser choosePort = {});
// 0, or -1 when a socket could not be closed cleanly. The pair is gone either way.
int VTC_DestroyLoopbackPair(std::unique_ptr<VTCLoopbackPair>& pair);

class VTCLoopbackPair {
public:
    ~VTCLoopbackPair();
    VTCLoopbackPair(const VTCLoopbackPair&) = delete;
    VTCLoopbackPair& operator=(const VTCLoopbackPair&) = delete;

    uint16_t port() const;
    bool readOutstanding() const;

    struct Sockets; // only VTC_CreateLoopbackPair can make them
    explicit VTCLoopbackPair(std::shared_ptr<Sockets> s);

private:
    friend int VTC_DestroyLoopbackPair(std::unique_ptr<VTCLoopbackPair>&);
    std::shared_ptr<Sockets> sockets_;
};

} // namespace kernel::net
