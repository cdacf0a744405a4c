/*
 * Table-driven checks of parseResolvConf, covering skipped lines and the kMaxNameServers limit,
 * plus readNameServers on a missing file.
 */
#include <gtest/gtest.h>

#include "kernel/net/NameServers.h"

using kernel::net::parseResolvConf;

TEST(NameServers, ResolvConfLines)
{
    struct Case {
        const char* text;
        std::vector<std::string> servers;
    };
    const Case cases[] = {
        { "nameserver 127.0.0.1\n", { "127.0.0.1" } },
        { "# a comment\nsearch example.org\nnameserver 10.1.2.3\noptions ndots:2\nnameserver ::1\n",
            { "10.1.2.3", "::1" } },
        { "nameserver\nnameserver not-an-address\n  nameserver   192.0.2.7  # trailing\n", { "192.0.2.7" } },
        { "", {} },
        { "domain local\n", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseResolvConf(c.text), c.servers) << c.text;

    std::string twelve;
    std::vector<std::string> firstTen;
    // Twelve nameserver lines; only the first ten are expected, matching kMaxNameServers.
    for (int i = 1; i <= 12; ++i) {
        twelve += "nameserver 192.0.2." + std::to_string(i) + "\n";
        if (i <= 10)
            firstTen.push_back("192.0.2." + std::to_string(i));
    }
    EXPECT_EQ(parseResolvConf(twelve), firstTen);
    // A path that cannot be opened gives no value rather than an empty list.
    EXPECT_FALSE(kernel::net::readNameServers("/nonexistent/resolv.conf").has_value());
}
