/*
 * Builds the text of a mail as a list of lines without line ends: header lines, a blank line, then
 * the plain text, the HTML part and base64 attachments, with boundary lines between the parts when
 * there is an HTML body or an attachment. Local helpers do the base64 grouping, the line splitting
 * and one header line per recipient. The public functions build dates, file names, addresses and
 * escaped text for the SMTP dialogue. Nothing is sent here, and attachment files are the only
 * outside input read.
 */
#include "common/notify/MailComposer.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace common::notify {
namespace {

// Maps an index from 0 to 63 to its standard base64 character; AppendGroup adds the '=' padding.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Writes four characters for one 24-bit group. count is how many of its three bytes are real, and
// each missing place becomes '='. Example: the single byte 0x4D gives value 0x4D0000, indices 19
// and 16, so "TQ==".
void AppendGroup(std::string& out, uint32_t value, int count)
{
    out += kAlphabet[(value >> 18) & 0x3F];
    out += kAlphabet[(value >> 12) & 0x3F];
    out += count >= 2 ? kAlphabet[(value >> 6) & 0x3F] : '=';
    out += count >= 3 ? kAlphabet[value & 0x3F] : '=';
}

std::string Base64(std::span<const unsigned char> bytes)
{
    std::string out;
    // Reserves four characters per started group of three bytes, so 4 bytes reserve 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Only the last group can be short, and its absent bytes stay zero in value.
        const int count = static_cast<int>(std::min<size_t>(3, bytes.size() - i));
        uint32_t value = uint32_t(bytes[i]) << 16;
        if (count > 1)
            value |= uint32_t(bytes[i + 1]) << 8;
        if (count > 2)
            value |= bytes[i + 2];
        AppendGroup(out, value, count);
    }
    return out;
}

// Splits at LF and drops one CR before it, so "a\r\nb\n" adds "a" and "b". A final line end adds
// no empty line, but "a\n\n" adds "a" and "", and empty text adds one empty line.
void AppendTextLines(std::vector<std::string>& lines, std::string_view text)
{
    size_t start = 0;
    while (start <= text.size()) {
        const size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? text.npos : nl - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (nl == std::string_view::npos) {
            lines.emplace_back(line);
            break;
        }
        lines.emplace_back(line);
        start = nl + 1;
        // Stops here so that a line end at the very end of the text does not add an empty line.
        if (start == text.size())
            break;
    }
}

// Writes one header line per recipient rather than a comma list. A display name is quoted and
// placed before the address in angle brackets.
void AppendRecipientHeaders(
    std::vector<std::string>& lines, std::string_view field, const std::vector<MailRecipient>& list)
{
    for (const auto& r : list) {
        std::string line(field);
        if (!r.displayName.empty())
            line += "\"" + HeaderSafe(r.displayName) + "\" <" + HeaderSafe(r.address) + ">";
        else
            line += HeaderSafe(r.address);
        lines.push_back(std::move(line));
    }
}

} // namespace

std::string EncodeBase64(std::string_view text)
{
    return Base64({ reinterpret_cast<const unsigned char*>(text.data()), text.size() });
}

// 45 bytes make exactly 60 characters with no padding, so only the last line can be short or
// padded: 100 bytes give lines of 60, 60 and 16 characters.
std::vector<std::string> Base64Lines(std::span<const unsigned char> bytes)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < bytes.size(); i += 45)
        lines.push_back(Base64(bytes.subspan(i, std::min<size_t>(45, bytes.size() - i))));
    return lines;
}

// Prints the hours with one decimal and takes the sign from the offset: 19800 gives "UTC+5.5", and
// 1800 gives "0.5", cut to "UTC+.5". Only a positive offset gets '+', so 0 gives "UTC-.0".
std::string LegacyZoneText(int32_t offsetSeconds)
{
    const int32_t size = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    char hours[32];
    std::snprintf(hours, sizeof hours, "%.1f", size / 3600.0);
    std::string_view h = hours;
    if (h.starts_with("0."))
        h.remove_prefix(1);
    return std::string("UTC") + (offsetSeconds > 0 ? "+" : "-") + std::string(h);
}

std::string MailDateValue(std::chrono::sys_seconds utcNow, int32_t offsetSeconds)
{
    using namespace std::chrono;
    static constexpr std::array<const char*, 7> kDays { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    static constexpr std::array<const char*, 12> kMonths { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
        "Aug", "Sep", "Oct", "Nov", "Dec" };
    // Shifting UTC by the offset and splitting the result into date and time gives the local wall
    // clock.
    const sys_seconds local = utcNow + seconds(offsetSeconds);
    const auto day = floor<days>(local);
    const year_month_day ymd { day };
    const hh_mm_ss hms { local - day };
    const weekday wd { day };
    const int32_t size = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    char text[96];
    // The numeric zone is the hours and remaining minutes of the absolute offset: 19800 s is 5 h
    // plus 1800 s, so "+0530". Offset 0 prints "+0000" while the comment reads "UTC-.0".
    std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d %c%02d%02d (%s)",
        kDays[wd.c_encoding()], unsigned(ymd.day()), kMonths[unsigned(ymd.month()) - 1], int(ymd.year()),
        int(hms.hours().count()), int(hms.minutes().count()), int(hms.seconds().count()),
        offsetSeconds < 0 ? '-' : '+', size / 3600, (size % 3600) / 60,
        LegacyZoneText(offsetSeconds).c_str());
    return text;
}

// Cuts after each separator in turn: "C:\dir/x.jpg" becomes "\dir/x.jpg" after ':' and then
// "x.jpg" after '/'. A path that ends in a separator leaves nothing, so the whole path is
// returned.
std::string FileNamePart(std::string_view path)
{
    std::string_view rest = path;
    for (char sep : { ':', '/', '\\' }) {
        const size_t at = rest.rfind(sep);
        if (at != std::string_view::npos)
            rest = rest.substr(at + 1);
    }
    return std::string(rest.empty() ? path : rest);
}

std::string MailboxAddress(std::string_view sendFrom)
{
    // Uses the last '<' and the last '>', so "Cam <a@b>" gives "a@b". Without a matching pair the
    // whole text is kept. Only spaces are trimmed, not other blanks.
    const size_t open = sendFrom.rfind('<');
    const size_t close = sendFrom.rfind('>');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open)
        sendFrom = sendFrom.substr(open + 1, close - open - 1);
    while (!sendFrom.empty() && sendFrom.front() == ' ')
        sendFrom.remove_prefix(1);
    while (!sendFrom.empty() && sendFrom.back() == ' ')
        sendFrom.remove_suffix(1);
    return HeaderSafe(sendFrom);
}

std::string HeaderSafe(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

std::string HtmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A line of just "." becomes "..", so no message line can be taken for the end marker.
std::string DotStuff(std::string_view line)
{
    return line.starts_with('.') ? "." + std::string(line) : std::string(line);
}

std::optional<std::vector<std::string>> ComposeMessageLines(
    const MailMessage& mail, std::string_view dateValue, std::string& error)
{
    // Plain text alone goes out as a single-part message with no MIME headers.
    const bool multipart = !mail.attachments.empty() || !mail.htmlBody.empty();
    const std::string boundary(kMailBoundary);
    std::vector<std::string> lines;
    lines.push_back("Date: " + HeaderSafe(dateValue));
    lines.push_back("From: " + HeaderSafe(mail.sendFrom));
    // Bcc recipients get no header line, so they stay out of the text every recipient sees.
    AppendRecipientHeaders(lines, "To: ", mail.to);
    AppendRecipientHeaders(lines, "CC: ", mail.cc);
    lines.push_back("Subject: " + HeaderSafe(mail.subject));
    lines.push_back("X-Mailer: " + HeaderSafe(mail.mailer));
    if (multipart) {
        lines.push_back("MIME-Version: 1.0");
        lines.push_back("Content-Type: multipart/mixed; boundary=\"" + boundary + "\"");
    }
    // This empty line ends the header section.
    lines.emplace_back();

    const std::string charset = HeaderSafe(mail.htmlCharset);
    if (!mail.body.empty()) {
        if (multipart) {
            lines.push_back("--" + boundary);
            lines.push_back("Content-Type: text/plain; charset=\"" + charset + "\"");
            lines.emplace_back();
        }
        // Without multipart, the plain lines follow the blank header end directly.
        AppendTextLines(lines, mail.body);
    }
    if (!mail.htmlBody.empty()) {
        lines.push_back("--" + boundary);
        lines.push_back("Content-Type: text/html; charset=\"" + charset + "\"");
        lines.emplace_back();
        AppendTextLines(lines, mail.htmlBody);
    }
    for (const auto& a : mail.attachments) {
        if (a.path.empty())
            continue;
        // Leading and trailing spaces are trimmed only for opening the file. An empty path is
        // skipped without error.
        std::string_view trimmed = a.path;
        while (!trimmed.empty() && trimmed.front() == ' ')
            trimmed.remove_prefix(1);
        while (!trimmed.empty() && trimmed.back() == ' ')
            trimmed.remove_suffix(1);
        std::ifstream in { std::string(trimmed), std::ios::binary };
        // One attachment that cannot be opened or read fails the whole message rather than sending
        // it without that file.
        if (!in) {
            error = "cannot open attachment " + std::string(trimmed);
            return std::nullopt;
        }
        // Reads the whole file into memory. Reaching the end of the file is not an error; only
        // bad() is.
        const std::vector<unsigned char> bytes { std::istreambuf_iterator<char>(in), {} };
        if (in.bad()) {
            error = "cannot read attachment " + std::string(trimmed);
            return std::nullopt;
        }
        lines.push_back("--" + boundary);
        lines.push_back("Content-Type: application/octet-stream;name=\"Attachment \" ");
        lines.push_back("Content-Transfer-Encoding: base64");
        lines.push_back("Content-Disposition: attachment; filename="
            + HeaderSafe(a.name.empty() ? FileNamePart(a.path) : a.name));
        lines.emplace_back();
        for (auto& l : Base64Lines(bytes))
            lines.push_back(std::move(l));
    }
    // The closing boundary, with its trailing "--", ends the multipart body.
    if (multipart)
        lines.push_back("--" + boundary + "--");
    return lines;
}

// Inserts the title and fonts as given, with no escaping here.
std::vector<std::string> MailHtmlOpening(
    std::string_view title, std::string_view font, std::string_view quotedFont)
{
    return {
        "<html>",
        "<head>",
        "<meta http-equiv=Content-Type content=\"text/html; charset=big5\">",
        "<meta name=Generator content=\"Microsoft Word 11 (filtered)\">",
        "<title>" + std::string(title) + "</title>",
        "<style>",
        "<!--",
        "@font-face",
        "{font-family:" + std::string(font) + ";",
        "    panose-1:2 2 3 0 0 0 0 0 0 0;}",
        "@font-face",
        "    {font-family:\"\\@" + std::string(quotedFont) + "\";",
        "    panose-1:2 2 3 0 0 0 0 0 0 0;}",
        "p.MsoNormal , li.MsoNormal, div.MsoNormal",
        "    {margin:0cm;",
        "    margin-bottom:.0001pt;",
        "    font-size:12.0pt;",
        "    font-family:\"Times New Roman\";}",
        " @page Section1",
        "    {size:595.3pt 841.9pt;",
        "    margin:72.0pt 90.0pt 72.0pt 90.0pt;",
        "    layout-grid:18.0pt;}",
        "div.Section1 ",
        "    {page:Section1;}",
        "-->",
        "</style>",
        "</head>",
        "<body lang=ZH-TW style='text-justify-trim:punctuation'>",
        "<div class=Section1 style='layout-grid:18.0pt'>",
    };
}

} // namespace common::notify
