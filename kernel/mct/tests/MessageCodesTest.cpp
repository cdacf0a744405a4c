/*
 * Checks the message catalogue as a whole. The codes must be non-zero and strictly ascending, the
 * names unique, and the high byte of each code one of the listed families, and findMessageCode
 * must return the very entry for each code. Then it spot-checks chosen codes against their names
 * and payload lengths, and checks the results for code 0 and for an unknown code.
 */
#include <gtest/gtest.h>

#include <set>

#include "kernel/mct/MessageCodes.h"

using namespace kernel::mct;

TEST(MctCatalogue, SortedUniqueNonZeroAndInTheirFamilies)
{
    const auto cat = messageCatalogue();
    ASSERT_FALSE(cat.empty());
    std::set<std::string_view> names;
    // A family is a code's high byte: 0x1809 >> 8 gives 0x18.
    const std::set<int> families = { 0x05, 0x11, 0x18, 0x19, 0x20, 0x22, 0x30, 0x40, 0x41, 0x42, 0x90, 0x99 };
    for (std::size_t i = 0; i < cat.size(); ++i) {
        EXPECT_NE(cat[i].code, 0);
        if (i > 0) {
            EXPECT_LT(cat[i - 1].code, cat[i].code) << cat[i].name;
        }
        EXPECT_TRUE(names.insert(cat[i].name).second) << cat[i].name;
        EXPECT_TRUE(families.count(cat[i].code >> 8)) << cat[i].name;
        // The lookup must return the catalogue's own element, so the test compares pointers, not
        // copies.
        EXPECT_EQ(findMessageCode(cat[i].code), &cat[i]);
    }
}

TEST(MctCatalogue, KnownCodesAndLengths)
{
    struct Case {
        MessageCode code;
        std::string_view name;
        int32_t bytes;
    };
    const Case cases[] = {
        { 0x9999, "MCT_QUIT", 0 },
        { 0x1809, "CGI_MSG_QUERY_RESULT", 4616 },
        { 0x1901, "VTC_Msg_Connect", 524 },
        { 0x1908, "VTC_Msg_Response", 528 },
        { 0x2202, "RCTL_Msg_State_Transferring", 44 },
        { 0x4101, "GEP_MSG_REQUEST", 608 },
        { 0x4201, "RPM_MSG_SNAPSHOT_FILE", 528 },
        { 0x9011, "MCTL_GetSingleIFrame_Buffer_Response_Msg", 8 },
        { 0x1114, "MPM_MSG_VIDEO_FRAME_READY", 4 },
    };
    for (const auto& c : cases) {
        const auto* e = findMessageCode(c.code);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->name, c.name);
        EXPECT_EQ(e->payloadBytes, c.bytes) << c.name;
        EXPECT_EQ(messageCodeName(c.code), c.name);
    }
    // Code 0 is never in the catalogue, and an unknown code gets the name "unknown".
    EXPECT_EQ(findMessageCode(0), nullptr);
    EXPECT_EQ(messageCodeName(0x1234), "unknown");
}
