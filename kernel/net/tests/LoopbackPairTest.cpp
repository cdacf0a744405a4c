/*
 * Checks VTC_CreateLoopbackPair against a plain io_context: the bound port and outstanding read,
 * the port retry driven by an injected chooser, the ten-attempt limit, and destruction releasing
 * the queue's last work.
 */
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "kernel/net/LoopbackPair.h"

using namespace kernel::net;

TEST(LoopbackPair, BindsInItsRangeWithAReadOutstanding)
{
    asio::io_context io;
    std::unique_ptr<VTCLoopbackPair> pair;
    ASSERT_EQ(VTC_CreateLoopbackPair(io, pair), 0);
    ASSERT_TRUE(pair);
    EXPECT_GE(pair->port(), kLoopbackFirstPort);
    EXPECT_LT(pair->port(), kLoopbackFirstPort + kLoopbackPortCount);
    EXPECT_TRUE(pair->readOutstanding());
    // poll runs only ready handlers; the read stays pending because nothing is sent to the socket.
    io.poll();
    EXPECT_TRUE(pair->readOutstanding());
    EXPECT_EQ(VTC_DestroyLoopbackPair(pair), 0);
    EXPECT_FALSE(pair);
    // The cancelled read was the queue's last work: run() returns by itself.
    io.restart();
    io.run();
    EXPECT_TRUE(io.stopped());
}

TEST(LoopbackPair, TriesAnotherPortWhenOneIsTakenAndGivesUpAfterTen)
{
    asio::io_context io;
    // Hold two ports of the range so the chooser can offer them first.
    asio::ip::udp::socket held(io);
    held.open(asio::ip::udp::v4());
    uint16_t taken = 0;
    // Scans down from 8191, the top of the range, for a port this test can bind and hold.
    for (uint16_t p = 8191; p > kLoopbackFirstPort && taken == 0; --p) {
        asio::error_code ec;
        held.bind({ asio::ip::address_v4::loopback(), p }, ec);
        if (!ec)
            taken = p;
    }
    ASSERT_NE(taken, 0);

    int calls = 0;
    std::unique_ptr<VTCLoopbackPair> pair;
    ASSERT_EQ(VTC_CreateLoopbackPair(io, pair,
                  [&]() -> uint16_t {
                      ++calls;
                      return calls == 1 ? taken : static_cast<uint16_t>(0); // 0: any free port
                  }),
        0);
    // The first, held port fails to bind, so the chooser is asked once more.
    EXPECT_EQ(calls, 2);
    EXPECT_NE(pair->port(), taken);
    EXPECT_EQ(VTC_DestroyLoopbackPair(pair), 0);

    calls = 0;
    EXPECT_EQ(VTC_CreateLoopbackPair(io, pair,
                  [&] {
                      ++calls;
                      return taken;
                  }),
        -1);
    EXPECT_EQ(calls, kLoopbackBindAttempts);
    EXPECT_FALSE(pair);
    // Destroying an empty pair answers -1.
    EXPECT_EQ(VTC_DestroyLoopbackPair(pair), -1);
}
