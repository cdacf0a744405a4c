#pragma once
// Reading the RESPONSE documents of recorders. Replies come from the network: a DOCTYPE
// is refused, so no DTD or entity of the device is ever honoured; numbers are read
// strictly (a text that is no number is an error, not 0).
#include <pugixml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Module_XML {

// True when the text is one well-formed document without a DOCTYPE.
bool LoadReply(pugi::xml_document& doc, std::string_view text);

// The first element named RESPONSE in document order; empty when there is none.
pugi::xml_node FirstResponse(const pugi::xml_document& doc);

// The name of a node without its namespace prefix.
std::string_view BaseName(const pugi::xml_node& node);
std::string_view BaseName(const pugi::xml_attribute& attribute);

// The n-th attribute (0-based) of an element; empty when it has fewer.
pugi::xml_attribute NthAttribute(const pugi::xml_node& node, int n);
// The first child element of a node; empty when it has none.
pugi::xml_node FirstElement(const pugi::xml_node& node);
// Child elements of a node in document order (text and comments left out).
std::vector<pugi::xml_node> Elements(const pugi::xml_node& node);

// Decimal text, blanks around allowed, a sign in front allowed; nullopt when it is no
// number or does not fit.
std::optional<int32_t> ToInt32(std::string_view text);
std::optional<int16_t> ToInt16(std::string_view text);
// As above, and a fraction ("2.5", "-0.4") is rounded to the nearest integer, halves to
// the even neighbour; for the replies whose numbers the recorders may write with a point.
std::optional<int32_t> ToInt32Rounded(std::string_view text);
std::optional<int16_t> ToInt16Rounded(std::string_view text);

// Splits at every separator; "a,,b" gives three fields, "" gives one empty field.
std::vector<std::string> SplitFields(std::string_view text, char separator);
std::string_view Trim(std::string_view text);

} // namespace Module_XML
