#pragma once
// Encodings of what the CGI command control puts on the wire: form values, the body of
// an XML command and the request target of a CGI path.
#include <QByteArray>
#include <QString>

#include <optional>

namespace platform::quillon {

// The fixed start of an ActionXmlBody as the callers build it.
inline constexpr char kActionXmlPrefix[] = "type=action&xml=";

// Percent-encodes every byte of the UTF-8 text outside the unreserved set of RFC 3986,
// which is what a value of an application/x-www-form-urlencoded body or a query needs.
QByteArray percentEncodeFormValue(const QString& value);

// The body posted for an ActionXmlBody: "type=action&xml=" and the document percent-encoded.
// A body without the prefix is taken as the bare document.
QByteArray actionXmlWireBody(const QString& actionXmlBody);

// Makes a caller's path with its query a valid request target. Characters that cannot stand
// in a request line (blanks, control characters, '#', quotes, non-ASCII, a '%' that starts
// no escape) are percent-encoded; valid escapes and the query's own '&' and '=' stay as the
// caller wrote them. Empty when the path does not start with '/'.
std::optional<QByteArray> requestTarget(const QString& pathAndQuery);

// True when the address can only name a host: a host name or an IPv4/IPv6 literal, without
// characters that would change what URL is requested.
bool isUsableHost(const QString& address);

} // namespace platform::quillon
