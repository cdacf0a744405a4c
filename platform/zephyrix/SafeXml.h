#pragma once
// Loading of XML that comes from devices. Documents with a DOCTYPE are refused, so no
// DTD, external entity or entity expansion is ever honoured; pugixml itself expands
// only the five predefined entities and character references.
#include <pugixml.hpp>

#include <string_view>

namespace platform::zephyrix {

// True when text is one well-formed document without a DOCTYPE; doc then holds it.
bool loadSafeXml(pugi::xml_document& doc, std::string_view text);

// The document as compact text without declaration ("<A><B>1</B></A>").
std::string xmlText(const pugi::xml_node& node);

} // namespace platform::zephyrix
