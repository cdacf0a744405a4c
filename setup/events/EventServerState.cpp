/*
 * Turns one listen-server entry into the five text boxes of a server dialog page and back.
 * BoxesFrom fills the boxes for a page, and EventSave checks them and writes them into the entry.
 * CheckServerTest applies the stricter checks for a test send, and TestMail builds the message for
 * the mail page. Refusals carry a text number and the box to focus. Box positions differ by page:
 * the port sits in box 4 on the mail page and in box 1 on the FTP and alert pages.
 */
#include "setup/events/EventServerState.h"

#include "setup/grids/SmallChecks.h"

#include <charconv>

namespace setup::events {

namespace db = Module_DB_Access;

ServerBoxes BoxesFrom(ServerPage page, const db::ListenServerInfo& e)
{
    switch (page) {
    case ServerPage::Mail:
        // Mail keeps its port last, in box 4, unlike FTP and alert.
        return { e.sMailFrom, e.sMailServer, e.sMailUser, e.sMailPassword, std::to_string(e.lMailPort) };
    case ServerPage::Ftp:
        return { e.sFTPserverIP, std::to_string(e.iFTPPort), e.sFTPUser, e.sFTPPassword, e.sFTPPath };
    case ServerPage::Alert:
        return { e.sAlertIP, std::to_string(e.iAlertPort), e.sAlertUser, e.sAlertPassword, e.sAlertText };
    case ServerPage::Sound:
        // The sound page uses only the first two boxes.
        return { e.sWaringName, e.sWarningPath, {}, {}, {} };
    }
    return {};
}

int PortBox(ServerPage page)
{
    switch (page) {
    case ServerPage::Mail:
        return 4;
    case ServerPage::Ftp:
    case ServerPage::Alert:
        return 1;
    case ServerPage::Sound:
        break;
    }
    // -1 means the sound page has no port box.
    return -1;
}

bool PortValid(std::string_view text)
{
    int port = 0;
    // from_chars skips no blanks and accepts no '+', so "80" passes while " 80", "+80", "80a" and
    // "" fail; 0 and 65536 fail the range.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    return ec == std::errc {} && end == text.data() + text.size() && port >= 1 && port <= 65535;
}

namespace {

int32_t portOf(const std::string& text)
{
    int port = 0;
    // Errors are ignored and give 0; callers use it only after badPort has passed the same text.
    std::from_chars(text.data(), text.data() + text.size(), port);
    return port;
}

// The first of the boxes that is empty, as a refusal with text 822.
std::optional<ServerRefusal> firstEmpty(const ServerBoxes& b, std::initializer_list<int> boxes)
{
    // Boxes are checked in the order listed, so the first empty one gets the focus.
    for (const int i : boxes)
        if (b[static_cast<size_t>(i)].empty())
            return ServerRefusal { 822, i };
    return std::nullopt;
}

// A port box that does not hold a port, as a refusal with text 93.
std::optional<ServerRefusal> badPort(std::string_view text, int box)
{
    if (!PortValid(text))
        return ServerRefusal { 93, box };
    return std::nullopt;
}

// The fields of a page with server, port, user and password in its boxes 0 to 3.
struct ServerFields {
    std::string& server;
    int32_t& port;
    std::string& user;
    std::string& password;
};

std::optional<ServerRefusal> saveServer(
    const ServerBoxes& b, std::initializer_list<int> required, const ServerFields& to)
{
    // The port always sits in box 1 here; user and password are required only when listed, and are
    // stored even when empty.
    if (auto r = firstEmpty(b, required))
        return r;
    if (auto r = badPort(b[1], 1))
        return r;
    to.server = b[0];
    to.port = portOf(b[1]);
    to.user = b[2];
    to.password = b[3];
    return std::nullopt;
}

std::string beforeAt(std::string_view address)
{
    return std::string(address.substr(0, address.find('@')));
}

std::string trimmed(std::string_view s)
{
    // Only spaces are trimmed: "  a b " gives "a b", and a text of spaces gives "".
    const auto a = s.find_first_not_of(' ');
    if (a == std::string_view::npos)
        return {};
    return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

} // namespace

std::optional<ServerRefusal> EventSave(ServerPage page, const ServerBoxes& b, db::ListenServerInfo& e)
{
    switch (page) {
    case ServerPage::Mail:
        // Server and port come first, then the sender address, then the port's value, so an empty
        // server is reported before a bad sender.
        if (auto r = firstEmpty(b, { 1, 4 }))
            return r;
        if (b[0].empty() || !grids::CheckEmailAddress(b[0]))
            return ServerRefusal { 821, 0 };
        if (auto r = badPort(b[4], 4))
            return r;
        e.sMailFrom = b[0];
        e.sMailServer = b[1];
        e.lMailPort = portOf(b[4]);
        e.sMailUser = b[2];
        e.sMailPassword = b[3];
        break;
    case ServerPage::Ftp:
        if (auto r
            = saveServer(b, { 0, 1, 2, 3 }, { e.sFTPserverIP, e.iFTPPort, e.sFTPUser, e.sFTPPassword }))
            return r;
        break;
    case ServerPage::Alert:
        // The alert page requires only server and port.
        if (auto r = saveServer(b, { 0, 1 }, { e.sAlertIP, e.iAlertPort, e.sAlertUser, e.sAlertPassword }))
            return r;
        break;
    case ServerPage::Sound:
        // Either empty box refuses with the focus on box 0.
        if (b[0].empty() || b[1].empty())
            return ServerRefusal { 822, 0 };
        e.sWaringName = b[0];
        e.sWarningPath = b[1];
        break;
    }
    // The flag is set only when the page passed; a refusal leaves the entry untouched.
    e.bModified = true;
    return std::nullopt;
}

std::optional<ServerRefusal> CheckServerTest(
    ServerPage page, const ServerBoxes& b, std::string_view mailClient)
{
    switch (page) {
    case ServerPage::Mail:
        // The test's receiver box is checked before any of the page's own boxes.
        if (mailClient.empty() || !grids::CheckEmailAddress(mailClient))
            return ServerRefusal { 821, kMailClientBox };
        if (b[0].empty() || !grids::CheckEmailAddress(b[0]))
            return ServerRefusal { 821, 0 };
        if (b[1].empty())
            return ServerRefusal { 485, 1 };
        // An empty port has its own text, distinct from the 93 of a port that does not parse.
        if (b[4].empty())
            return ServerRefusal { 492, 4 };
        return badPort(b[4], 4);
    case ServerPage::Ftp:
        // A test needs the FTP path in box 4, though saving does not require it.
        if (b[4].empty())
            return ServerRefusal { 822, 4 };
        if (auto r = firstEmpty(b, { 0, 1, 2, 3 }))
            return r;
        return badPort(b[1], 1);
    case ServerPage::Alert:
        if (b[4].empty())
            return ServerRefusal { 822, 4 };
        // For the test, blanks around the alert server and port are ignored, unlike on save.
        if (trimmed(b[0]).empty())
            return ServerRefusal { 822, 0 };
        if (trimmed(b[1]).empty())
            return ServerRefusal { 822, 1 };
        return badPort(trimmed(b[1]), 1);
    case ServerPage::Sound:
        if (b[0].empty() || b[1].empty())
            return ServerRefusal { 822, 0 };
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::string> TestMailHtml(std::string_view appName)
{
    // The application name is escaped once and inserted twice into the body.
    const std::string app = common::notify::HtmlEscape(appName);
    // The second font face is "新細明體".
    auto lines = common::notify::MailHtmlOpening(
        "This is test HTML mail", "Verdana", "\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94");
    lines.insert(lines.end(),
        {
            "<p class=MsoNormal><b><span lang=EN-US>This is a test Mail from application of " + app
                + "</span></b></p>",
            "<p class=MsoNormal><span lang=EN-US>&nbsp;</span></p>",
            "<p class=MsoNormal><span lang=EN-US>" + app + "[Tarvex]</span></b></p>",
            "</div>",
            "</body>",
            "</html>",
        });
    return lines;
}

common::notify::MailMessage TestMail(
    const ServerBoxes& b, std::string_view receiver, std::string_view appName)
{
    common::notify::MailMessage m;
    m.sendFrom = beforeAt(b[0]) + "<" + b[0] + ">";
    m.to.push_back({ std::string(receiver), beforeAt(receiver) });
    m.subject = "This is test Mail from application of " + std::string(appName);
    m.htmlCharset = "UTF-8";
    for (const auto& line : TestMailHtml(appName))
        m.htmlBody += line + "\r\n";
    return m;
}

std::string AlertPath(std::string_view text)
{
    // "a/b" becomes "/a/b", "/a" stays as it is, and an empty text becomes "/".
    if (!text.empty() && text.front() == '/')
        return std::string(text);
    return "/" + std::string(text);
}

} // namespace setup::events
