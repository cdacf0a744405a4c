#pragma once
// The text of an event mail: header section, plain or multipart body, base64 attachments,
// and the encoders the mail client needs. Pure functions; nothing here touches a socket.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common::notify {

struct MailRecipient {
    std::string address;
    std::string displayName;
};

struct MailAttachment {
    std::string path;
    std::string name; // empty: the file-name part of the path
};

struct MailMessage {
    std::string sendFrom; // From header value, "name<address>" or a bare address
    std::string subject;
    std::string body;
    std::string htmlBody;
    std::string htmlCharset = "iso-8859-1";
    std::string mailer = "SMTP";
    std::vector<MailRecipient> to, cc, bcc;
    std::vector<MailAttachment> attachments;
};

inline constexpr std::string_view kMailBoundary = "=====================_11016801==_";

// Standard base64 of the text's bytes, one line.
std::string EncodeBase64(std::string_view text);

// Base64 of the bytes in lines of 60 characters (45 bytes); no line for no bytes.
std::vector<std::string> Base64Lines(std::span<const unsigned char> bytes);

// The Date header value: the RFC 5322 form with a numeric offset, followed by the zone as
// operators have always read it, as a comment: "Thu, 05 Mar 2009 07:05:09 +0530 (UTC+5.5)".
std::string MailDateValue(std::chrono::sys_seconds utcNow, int32_t offsetSeconds);

// The zone comment alone: "UTC+5.5", "UTC-5.0", "UTC-.0".
std::string LegacyZoneText(int32_t offsetSeconds);

// The text after the last ':', then '/', then '\'; the whole path when that is empty.
std::string FileNamePart(std::string_view path);

// The address inside "<...>", or the whole text (trimmed) when it has none.
std::string MailboxAddress(std::string_view sendFrom);

// A header value or address with CR and LF removed, so it cannot start another header
// or command.
std::string HeaderSafe(std::string_view value);

// Text placed into an HTML body: & < > " ' escaped.
std::string HtmlEscape(std::string_view text);

// The opening both HTML mails share, up to the body's section: the head with its title and
// styles (a font face and a quoted font face), the body and its section division.
std::vector<std::string> MailHtmlOpening(
    std::string_view title, std::string_view font, std::string_view quotedFont);

// A message line as it goes on the wire after DATA: a leading '.' is doubled.
std::string DotStuff(std::string_view line);

// The message text after DATA and before the final ".", one entry per line without its
// line end. Multiline bodies are split at CR LF or LF. nullopt with `error` set when an
// attachment cannot be read.
std::optional<std::vector<std::string>> ComposeMessageLines(
    const MailMessage& mail, std::string_view dateValue, std::string& error);

} // namespace common::notify
