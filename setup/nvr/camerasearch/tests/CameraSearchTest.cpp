// Reading the two camera-search replies into grid rows.
#include "setup/nvr/camerasearch/CameraSearch.h"

#include <gtest/gtest.h>

namespace {

using namespace setup::nvr::camerasearch;

// Each case pairs a reply with its expected row count, or with nullopt where the grid would stay
// unchanged. That covers no reply, a first line other than "OK" (including "OK\r"), and no camera
// line after the blank and "\r" lines are skipped.
TEST(CameraSearch, CgiReplies)
{
    struct Case {
        std::string reply;
        std::optional<size_t> rows;
    };
    for (const Case& c : std::vector<Case> { { "", std::nullopt }, { "NG\n", std::nullopt },
             { "OK\r\nBrand,M,x,10.0.0.1,80\r\n", std::nullopt }, { "OK\n", std::nullopt },
             { "OK\n\n\r\n", std::nullopt }, { "OK\nA,M1,x,10.0.0.1,80\nB,M2,x,10.0.0.2,81\n\n", 2u },
             { "OK\nA,M1,x,10.0.0.1,80\n\nB,M2,x,10.0.0.2,81", 2u } }) {
        const auto rows = RowsFromCgiReply(c.reply);
        ASSERT_EQ(rows.has_value(), c.rows.has_value()) << c.reply;
        if (rows) {
            EXPECT_EQ(rows->size(), *c.rows);
        }
    }
    // Fields past the fifth are ignored, and a line of four fields gives an empty port.
    const auto rows = *RowsFromCgiReply("OK\nAcme,Dome,skip,10.0.0.7,8080,extra\nAcme,Box,skip,10.0.0.8\n");
    EXPECT_EQ(rows[0].brand, "Acme");
    EXPECT_EQ(rows[0].model, "Dome");
    EXPECT_EQ(rows[0].ip, "10.0.0.7");
    EXPECT_EQ(rows[0].port, "8080");
    EXPECT_EQ(rows[1].port, ""); // four fields: no port
}

TEST(CameraSearch, XmlReplies)
{
    EXPECT_FALSE(RowsFromXmlReply("").has_value());
    EXPECT_FALSE(RowsFromXmlReply("not xml <").has_value());
    // A RESPONSE with no children still yields one row, with port "0". A non-device child such as
    // Other also becomes a row, with empty fields.
    const auto empty = RowsFromXmlReply("<RESPONSE ID=\"8194\" RET=\"0\"/>");
    ASSERT_TRUE(empty.has_value());
    ASSERT_EQ(empty->size(), 1u);
    EXPECT_EQ((*empty)[0].port, "0");
    const auto three
        = *RowsFromXmlReply("<RESPONSE><Other/><Device><IP>10.0.0.1</IP><Manufacturer>A</Manufacturer>"
                            "<Model>M</Model><HTTPPort>81</HTTPPort></Device><Device><IP>10.0.0.2</IP>"
                            "</Device></RESPONSE>");
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].ip, "");
    EXPECT_EQ(three[1].brand, "A");
    EXPECT_EQ(three[1].port, "81");
    EXPECT_EQ(three[2].ip, "10.0.0.2");
}

// Grid rows are one-based, with 0 as the header. A pick carries the model as its name.
TEST(CameraSearch, DoubleClickRows)
{
    const std::vector<CamRow> rows { { "10.0.0.1", "A", "Dome", "80" } };
    EXPECT_FALSE(PickRow(rows, 0).has_value()); // the header
    EXPECT_FALSE(PickRow({}, 1).has_value());
    EXPECT_FALSE(PickRow(rows, 2).has_value());
    const auto pick = *PickRow(rows, 1);
    EXPECT_EQ(pick.name, "Dome");
    EXPECT_EQ(pick.ip, "10.0.0.1");
    EXPECT_EQ(pick.port, "80");
}

} // namespace
