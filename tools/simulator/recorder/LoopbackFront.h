#pragma once
// The recorder's front door: listens on its loopback address and port and relays each
// client connection to the transfer channel's server role. Standing between the two
// lets the simulator drop connections or stall them (stop relaying, keep the sockets)
// on request, and keeps the address clients see on loopback.
// A standard header first: asio picks its allocation functions from the library's
// macros, and every file must pick the same ones.
#include <cstddef>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace simulator::recorder {

class LoopbackFront {
public:
    LoopbackFront() = default;
    ~LoopbackFront();
    LoopbackFront(const LoopbackFront&) = delete;
    LoopbackFront& operator=(const LoopbackFront&) = delete;

    // Listens on `address`:`port` (a loopback IPv4 address; port 0 lets the system
    // choose) and relays to 127.0.0.1:`backendPort`. False with `error` otherwise.
    bool start(const std::string& address, uint16_t port, uint16_t backendPort, std::string* error);
    void stop();
    uint16_t port() const { return port_; }

    // Closes every relayed connection at once.
    void dropAll();
    // While stalled nothing is relayed in either direction; the sockets stay open.
    void setStalled(bool stalled) { stalled_ = stalled; }
    int connections() const;

private:
    struct Pair;
    void accept();
    void pump(const std::shared_ptr<Pair>& pair, bool toBackend);
    void closePair(const std::shared_ptr<Pair>& pair);

    asio::io_context io_;
    std::unique_ptr<asio::ip::tcp::acceptor> acceptor_;
    asio::ip::tcp::endpoint backend_;
    std::thread thread_;
    mutable std::mutex lock_;
    std::list<std::shared_ptr<Pair>> pairs_;
    std::atomic<bool> stalled_ { false };
    uint16_t port_ = 0;
};

} // namespace simulator::recorder
