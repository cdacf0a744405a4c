/*
 * Checks the readers of device replies and the CmdDocument builder against fixed texts. One table
 * of replies drives all four readers at once, so a reply that one reader refuses must be refused
 * by every one of them. The XMLFilter cases pin the order in which entities are unescaped. The
 * CmdDocument cases show the escaping of caller text, the blank form of the opening tag and the
 * parsing of element sequences.
 */
#include "common/devicecmd/XmlDocuments.h"
#include "common/devicecmd/CmdDocument.h"

#include <gtest/gtest.h>

namespace Module_XML {
namespace {

// One reply, together with what CheckCMDReturn, CheckSendRequestRet, Load_GetRetCode_XML and
// GetUserData must return for it.
struct ResultCase {
    const char* reply;
    int32_t cmdReturn;
    int16_t sendRet;
    int32_t retCode;
    const char* keyword;
};

TEST(XmlDocuments, ResultReadersAgreeOnEveryKindOfReply)
{
    // Every refused reply gives -1 from the three number readers and an empty keyword. The keyword
    // is the text before the first comma of the last UserData element.
    const ResultCase cases[] = {
        { "-3", -1, -1, -1, "" },
        { "", -1, -1, -1, "" },
        { "<html><body>404</body></html>", -1, -1, -1, "" },
        { R"(<RESPONSE Ver="1" ID="24578" RET="0"><UserData>GetCHSt,3</UserData></RESPONSE>)", 0, 1, 0,
            "GetCHSt" },
        { R"(<RESPONSE Ver="1" ID="24578" RET="7"><UserData>RecSync</UserData></RESPONSE>)", 7, 7, 7,
            "RecSync" },
        { R"(<RESPONSE Ver="1" ID="24578" RET="70000"><UserData>KDV:PLAY</UserData></RESPONSE>)", 70000, 0,
            70000, "KDV:PLAY" },
        { R"(<RESPONSE Ver="1" ID="24578"/>)", -1, -1, -1, "" },
        { R"(<RESPONSE Ver="1" ID="2" RET="x"/>)", -1, -1, -1, "" },
        // Entities of a device's DTD are never expanded: the reply is refused whole.
        { R"(<!DOCTYPE R [<!ENTITY e "0">]><RESPONSE Ver="1" ID="2" RET="&e;"/>)", -1, -1, -1, "" },
        { R"(<RESPONSE Ver="1" ID="2" RET="0"><UserData>a,b</UserData><UserData>Last</UserData></RESPONSE>)",
            0, 1, 0, "Last" },
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE prints the reply alongside any failure in this loop.
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(CheckCMDReturn(c.reply), c.cmdReturn);
        EXPECT_EQ(CheckSendRequestRet(c.reply), c.sendRet);
        EXPECT_EQ(Load_GetRetCode_XML(c.reply), c.retCode);
        EXPECT_EQ(GetUserData(c.reply), c.keyword);
    }
}

TEST(XmlDocuments, XmlFilterUnescapesInItsOwnOrderAndEscapesThreeCharacters)
{
    // Unescaping runs once, so "&amp;lt;" becomes "&lt;" and not "<", yet "&amp;quot;" becomes a
    // quote. In this mode the argument is also rewritten in place.
    std::string a = "&amp;lt;";
    EXPECT_EQ(XMLFilter(false, a), "&lt;");
    EXPECT_EQ(a, "&lt;");
    std::string b = "&amp;quot;";
    EXPECT_EQ(XMLFilter(false, b), "\"");
    // Escaping covers only <, & and the double quote, and it leaves the argument as it was.
    std::string c = "a<b & \"c\" > 'd'";
    EXPECT_EQ(XMLFilter(true, c), "a&lt;b &amp; &quot;c&quot; > 'd'");
    EXPECT_EQ(c, "a<b & \"c\" > 'd'");
}

TEST(CmdDocumentTest, ValuesAreEscapedSoNoCallerTextAddsElements)
{
    CmdDocument cmd(12289);
    cmd.userData("a</UserData><Evil>1</Evil>").add("Target", "x<y&z");
    EXPECT_EQ(cmd.text(),
        "<CMD ID=\"12289\"><UserData>a&lt;/UserData&gt;&lt;Evil&gt;1&lt;/Evil&gt;</UserData>"
        "<Param><Target>x&lt;y&amp;z</Target></Param></CMD>");
}

TEST(CmdDocumentTest, BlankFormEmptyElementsAndElementSequences)
{
    // The second argument puts a space before the closing bracket of the opening CMD tag.
    CmdDocument blank(4101, true);
    blank.userData("Tarvex").add("CH", 7);
    EXPECT_EQ(blank.text(), "<CMD ID=\"4101\" ><UserData>Tarvex</UserData><Param><CH>7</CH></Param></CMD>");

    CmdDocument empty(24578);
    empty.userData("GetCHSt,3").param();
    EXPECT_EQ(empty.text(), "<CMD ID=\"24578\"><UserData>GetCHSt,3</UserData><Param></Param></CMD>");

    CmdDocument list(16387);
    // Whitespace between elements is dropped. A cut-off tag, attributes, nested elements and bare
    // text are each refused.
    EXPECT_TRUE(CmdDocument::addElements(list.param(), "<CH>1</CH> <CH>3</CH>"));
    EXPECT_EQ(list.text(), "<CMD ID=\"16387\"><Param><CH>1</CH><CH>3</CH></Param></CMD>");
    for (const char* bad : { "<CH>1</CH><", "<CH a=\"1\">1</CH>", "<CH><X/></CH>", "text" })
        EXPECT_FALSE(CmdDocument::addElements(list.param(), bad)) << bad;
}

} // namespace
} // namespace Module_XML
