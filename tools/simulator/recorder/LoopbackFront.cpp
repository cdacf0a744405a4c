#include "tools/simulator/recorder/LoopbackFront.h"

#include <asio/connect.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <array>

namespace simulator::recorder {

namespace {
constexpr std::size_t kRelayBuffer = 64 * 1024;
// How often a stalled pump checks again whether the stall has ended.
constexpr auto kStallPoll = std::chrono::milliseconds(20);
} // namespace

// One relayed connection. up and down are separate so the two pumps never share a buffer, and
// closed makes closePair() run once and stops pumps that come after it.
struct LoopbackFront::Pair {
    explicit Pair(asio::io_context& io)
        : client(io)
        , backend(io)
        , stallTimer(io)
    {
    }
    asio::ip::tcp::socket client;
    asio::ip::tcp::socket backend;
    asio::steady_timer stallTimer;
    std::array<uint8_t, kRelayBuffer> up {}; // client -> backend
    std::array<uint8_t, kRelayBuffer> down {}; // backend -> client
    bool closed = false;
};

LoopbackFront::~LoopbackFront()
{
    stop();
}

bool LoopbackFront::start(const std::string& address, uint16_t port, uint16_t backendPort, std::string* error)
{
    asio::error_code ec;
    const auto addr = asio::ip::make_address_v4(address, ec);
    if (ec || !addr.is_loopback()) {
        if (error)
            *error = "not a loopback IPv4 address: " + address;
        return false;
    }
    backend_ = asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), backendPort);
    acceptor_ = std::make_unique<asio::ip::tcp::acceptor>(io_);
    acceptor_->open(asio::ip::tcp::v4(), ec);
    if (!ec)
        acceptor_->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        acceptor_->bind(asio::ip::tcp::endpoint(addr, port), ec);
    if (!ec)
        acceptor_->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        if (error)
            *error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message();
        acceptor_.reset();
        return false;
    }
    port_ = acceptor_->local_endpoint(ec).port();
    // After an earlier stop() the context is stopped and run() would return at once; restart()
    // lets a second start() serve again.
    io_.restart();
    // The first accept is queued before the thread starts, so run() has work and does not return
    // at once.
    accept();
    thread_ = std::thread([this] { io_.run(); });
    return true;
}

void LoopbackFront::stop()
{
    if (!thread_.joinable())
        return;
    // No handler runs after the join, so the acceptor and sockets below are closed from this
    // thread without racing the loop.
    io_.stop();
    thread_.join();
    // The loop is stopped: close everything from here.
    asio::error_code ec;
    if (acceptor_)
        acceptor_->close(ec);
    std::list<std::shared_ptr<Pair>> all;
    {
        std::lock_guard lk(lock_);
        all = pairs_;
    }
    for (auto& p : all)
        closePair(p);
    acceptor_.reset();
}

void LoopbackFront::dropAll()
{
    // Posted so the sockets are closed on the loop's own thread, never while a handler is using
    // them.
    asio::post(io_, [this] {
        std::list<std::shared_ptr<Pair>> all;
        {
            std::lock_guard lk(lock_);
            all = pairs_;
        }
        for (auto& p : all)
            closePair(p);
    });
}

int LoopbackFront::connections() const
{
    std::lock_guard lk(lock_);
    return int(pairs_.size());
}

void LoopbackFront::accept()
{
    auto pair = std::make_shared<Pair>(io_);
    acceptor_->async_accept(pair->client, [this, pair](const asio::error_code& ec) {
        // An aborted or closed acceptor means stop() ran, so no new accept is queued. Any other
        // error still reaches accept() below, so one failed accept does not end listening.
        if (ec == asio::error::operation_aborted || !acceptor_ || !acceptor_->is_open())
            return;
        if (!ec) {
            asio::error_code e2;
            pair->client.set_option(asio::ip::tcp::no_delay(true), e2);
            pair->backend.async_connect(backend_, [this, pair](const asio::error_code& cec) {
                if (cec) {
                    asio::error_code e3;
                    pair->client.close(e3);
                    return;
                }
                asio::error_code e3;
                pair->backend.set_option(asio::ip::tcp::no_delay(true), e3);
                {
                    std::lock_guard lk(lock_);
                    pairs_.push_back(pair);
                }
                pump(pair, true);
                pump(pair, false);
            });
        }
        accept();
    });
}

void LoopbackFront::pump(const std::shared_ptr<Pair>& pair, bool toBackend)
{
    if (pair->closed)
        return;
    // Checked only before a read is issued: a read already pending still completes and its bytes
    // are written, then the chain waits here in kStallPoll steps without touching the sockets.
    if (stalled_) {
        // Hold the bytes where they are; look again shortly.
        auto timer = std::make_shared<asio::steady_timer>(io_, kStallPoll);
        timer->async_wait([this, pair, toBackend, timer](const asio::error_code& ec) {
            if (!ec)
                pump(pair, toBackend);
        });
        return;
    }
    auto& from = toBackend ? pair->client : pair->backend;
    auto& buf = toBackend ? pair->up : pair->down;
    from.async_read_some(
        asio::buffer(buf), [this, pair, toBackend](const asio::error_code& ec, std::size_t n) {
            if (ec || n == 0)
                return closePair(pair);
            auto& to = toBackend ? pair->backend : pair->client;
            auto& b = toBackend ? pair->up : pair->down;
            // The next read is issued only after this write completes, so the buffer is never
            // refilled while it is still being written.
            asio::async_write(to, asio::buffer(b.data(), n),
                [this, pair, toBackend](const asio::error_code& wec, std::size_t) {
                    if (wec)
                        return closePair(pair);
                    pump(pair, toBackend);
                });
        });
}

void LoopbackFront::closePair(const std::shared_ptr<Pair>& pair)
{
    if (pair->closed)
        return;
    pair->closed = true;
    asio::error_code ec;
    pair->client.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    pair->backend.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    pair->client.close(ec);
    pair->backend.close(ec);
    std::lock_guard lk(lock_);
    pairs_.remove(pair);
}

} // namespace simulator::recorder
