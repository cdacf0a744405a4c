/*
 * Checks the strict address test against a table of accepted and refused texts. It then tests the
 * resolver and the address step with loopback names, literals, and names that cannot resolve. The
 * resolver cases rely on the system resolving "localhost" to 127.0.0.1.
 */
#include "common/text/AddressText.h"
#include "common/text/Module_GetIpbyName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Module_GetIpbyName::GetIPFromHostName;
using Module_PublicFunction::CheckIP;
using Module_PublicFunction::proTrandferIPAddress;

TEST(CheckIP, TableOfCases)
{
    struct Case {
        const char* text;
        bool address;
    };
    const Case cases[] = {
        { "192.168.1.10", true },
        { "0.0.0.0", true },
        { "255.255.255.255", true },
        { "10.0.0.5", true },
        { "1.20.100.9", true },
        // wrong number of parts or an empty part
        { "1.2.3", false },
        { "1.2.3.4.5", false },
        { "", false },
        { "1..3.4", false },
        { "1.2.3.4.", false },
        { ".1.2.3", false },
        { "...", false },
        // blanks
        { " 1.2.3.4", false },
        { "1.2.3.4 ", false },
        { "1. 2.3.4", false },
        { "1.2.3.4\t", false },
        // out of range
        { "256.1.1.1", false },
        { "1.2.3.256", false },
        { "-1.2.3.4", false },
        { "1.2.3.123456789012", false },
        { "1.2.3.99999999999999999999", false },
        // forms other parsers read differently: refused
        { "+1.2.3.4", false },
        { "010.001.000.009", false },
        { "1.2.3.00", false },
        { "1e2.2.3.4", false },
        { "1.2.3.2E1", false },
        { "0x7f.0.0.1", false },
        { "1.2.3.4.5e0", false },
        { "1,5.2.3.4", false },
        { "\xd9\xa1.2.3.4", false }, // an Arabic-Indic digit one
        { "host.example", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckIP(c.text), c.address) << '"' << c.text << '"';
    // The length 8 keeps the trailing NUL in the view, and isOctet refuses it as a non-digit.
    EXPECT_FALSE(CheckIP(std::string_view("1.2.3.4\0", 8)));
}

// A name the resolver refuses before asking any server: one label longer than 63.
const std::string kUnresolvable = std::string(70, 'q') + ".invalid";

TEST(GetIPFromHostName, LoopbackNamesAndLiterals)
{
    EXPECT_EQ(GetIPFromHostName("localhost"), "127.0.0.1");
    // A plain dotted address is not an odd numeric form, so it goes to the resolver and comes back
    // as the same address.
    EXPECT_EQ(GetIPFromHostName("127.0.0.5"), "127.0.0.5");
    EXPECT_EQ(GetIPFromHostName(""), "");
    EXPECT_EQ(GetIPFromHostName(kUnresolvable), "");
    // The length 10 keeps the embedded NUL, which GetIPFromHostName refuses before any lookup.
    EXPECT_EQ(GetIPFromHostName(std::string("local\0host", 10)), "");
}

TEST(GetIPFromHostName, OddNumericFormsResolveToNothing)
{
    for (const char* odd : { "127.1", "010.0.0.1", "0x7f.0.0.1", "2130706433", "127.0.0.01" })
        EXPECT_EQ(GetIPFromHostName(odd), "") << odd;
}

TEST(ProTrandferIPAddress, AddressUnchangedElseResolved)
{
    EXPECT_EQ(proTrandferIPAddress("10.0.0.5"), "10.0.0.5"); // no lookup needed
    EXPECT_EQ(proTrandferIPAddress("localhost"), "127.0.0.1");
    EXPECT_EQ(proTrandferIPAddress(kUnresolvable), "");
    // CheckIP refuses the leading zeros, so this text takes the resolver path and comes back
    // empty.
    EXPECT_EQ(proTrandferIPAddress("010.001.000.009"), "");
}

TEST(GetIpbyName, ByteHelpers)
{
    EXPECT_EQ(Module_GetIpbyName::LoByte(0x0101), 1);
    EXPECT_EQ(Module_GetIpbyName::HiByte(0x0201), 2);
    // Bits above 15 are dropped, so 0xABCD1234 gives 0x12 as its high byte and 0x34 as its low
    // one.
    EXPECT_EQ(Module_GetIpbyName::HiByte(0xABCD1234u), 0x12);
    EXPECT_EQ(Module_GetIpbyName::LoByte(0xABCD1234u), 0x34);
    EXPECT_TRUE(Module_GetIpbyName::SocketsInitialize());
}

} // namespace
