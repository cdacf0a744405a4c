/*
 * Parses device text into a pugixml tree and refuses any document with a DOCTYPE, and prints a
 * node back as compact UTF-8 text without a declaration.
 */
#include "platform/zephyrix/SafeXml.h"

#include <sstream>

namespace platform::zephyrix {

bool loadSafeXml(pugi::xml_document& doc, std::string_view text)
{
    // The tree is dropped here and again on every refusal, so a false result leaves doc empty.
    doc.reset();
    // parse_doctype keeps the DOCTYPE as a node so it can be seen and refused.
    const unsigned flags = pugi::parse_default | pugi::parse_doctype;
    const pugi::xml_parse_result result
        = doc.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
    if (!result || !doc.document_element()) {
        doc.reset();
        return false;
    }
    // A DOCTYPE can only stand at the top level of a document, so the root's siblings are the only
    // nodes that need checking.
    for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_doctype) {
            doc.reset();
            return false;
        }
    }
    return true;
}

std::string xmlText(const pugi::xml_node& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

} // namespace platform::zephyrix
