/*
 * Checks the encoders that build device requests: form values keep only unreserved bytes, an
 * action XML body encodes just its document after the type=action&xml= prefix, request targets are
 * made to fit one request line, and host strings are accepted only without path, account, port or
 * other delimiters.
 */
#include "platform/quillon/FormEncoding.h"

#include <gtest/gtest.h>

namespace platform::quillon {
namespace {

TEST(FormEncoding, FormValuesKeepOnlyUnreservedBytes)
{
    EXPECT_EQ(percentEncodeFormValue(QStringLiteral("a-Z_0.~")), QByteArray("a-Z_0.~"));
    // Reserved form characters become upper-case %XX, and a blank becomes %20, not +.
    EXPECT_EQ(percentEncodeFormValue(QStringLiteral("a b&c=d+e%")), QByteArray("a%20b%26c%3Dd%2Be%25"));
    EXPECT_EQ(
        percentEncodeFormValue(QStringLiteral("<CMD ID=\"1\">")), QByteArray("%3CCMD%20ID%3D%221%22%3E"));
    // Non-ASCII text is encoded byte by byte from its UTF-8 form.
    EXPECT_EQ(percentEncodeFormValue(QString::fromUtf8("\xc3\xa9")), QByteArray("%C3%A9"));
}

TEST(FormEncoding, ActionXmlBodyEncodesTheDocumentOnly)
{
    // An existing prefix is kept verbatim and only the document after it is encoded, entity
    // included, so the device sees a single xml field.
    EXPECT_EQ(actionXmlWireBody(QStringLiteral("type=action&xml=<A>x&amp;y</A>")),
        QByteArray("type=action&xml=%3CA%3Ex%26amp%3By%3C%2FA%3E"));
    // A bare document gets the prefix.
    EXPECT_EQ(actionXmlWireBody(QStringLiteral("<A/>")), QByteArray("type=action&xml=%3CA%2F%3E"));
}

TEST(FormEncoding, RequestTargetsCannotBreakTheRequestLine)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        { "/getgid.cgi", "/getgid.cgi" },
        { "/param.cgi?action=get&group=camera_c1.ptz", "/param.cgi?action=get&group=camera_c1.ptz" },
        { "/a.cgi?t=2012/1/5 8:3:7", "/a.cgi?t=2012/1/5%208:3:7" },
        { "/a.cgi?x=1\r\nHost: evil", "/a.cgi?x=1%0D%0AHost:%20evil" },
        { "/a.cgi?u=a%20b", "/a.cgi?u=a%20b" }, // already encoded: left alone
        { "/a.cgi?p=100%", "/a.cgi?p=100%25" }, // a lone % is encoded
        { "/a.cgi#frag", "/a.cgi%23frag" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(requestTarget(QString::fromUtf8(c.in)).value_or("<none>"), QByteArray(c.out)) << c.in;
    // A target without a leading slash, or an empty one, gives no value.
    EXPECT_FALSE(requestTarget(QStringLiteral("getgid.cgi")));
    EXPECT_FALSE(requestTarget(QString()));
}

TEST(FormEncoding, OnlyHostsAreUsableAddresses)
{
    for (const char* ok : { "127.0.0.1", "::1", "recorder-1.local", "nvr" })
        EXPECT_TRUE(isUsableHost(QString::fromLatin1(ok))) << ok;
    for (const char* bad : { "", "a/b", "user@host", "host:80", "a b", "h?x", "h#x" })
        EXPECT_FALSE(isUsableHost(QString::fromLatin1(bad))) << bad;
}

} // namespace
} // namespace platform::quillon
