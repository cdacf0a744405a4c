#pragma once
// Loading of XML that comes from devices and peers. A document is accepted only when it is
// well formed, has exactly one root element, no DOCTYPE and no entity references other than
// the five predefined ones and character references; so no DTD, external entity or entity
// expansion is ever honoured.
#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace common::xml {

// True when `text` is such a document; `doc` then holds it, otherwise it is left empty.
bool loadSafeXml(pugi::xml_document& doc, std::string_view text);

// The node as compact text without declaration ("<A><B>1</B></A>").
std::string xmlText(const pugi::xml_node& node);

} // namespace common::xml
