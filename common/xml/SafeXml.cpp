#include "common/xml/SafeXml.h"

#include <array>
#include <sstream>

namespace common::xml {

namespace {

// True when every "&" in `raw` (text as written, escapes not yet expanded) starts one of the
// predefined entities or a character reference.
bool OnlyPredefinedReferences(std::string_view raw)
{
    static constexpr std::array<std::string_view, 5> kPredefined { "amp;", "lt;", "gt;", "quot;", "apos;" };
    for (size_t at = raw.find('&'); at != std::string_view::npos; at = raw.find('&', at + 1)) {
        const auto rest = raw.substr(at + 1);
        if (rest.starts_with('#'))
            continue; // pugixml checks the number itself
        bool known = false;
        for (const auto name : kPredefined)
            known = known || rest.starts_with(name);
        if (!known)
            return false;
    }
    return true;
}

bool ReferencesAllowed(const pugi::xml_node& node)
{
    for (const auto& attribute : node.attributes())
        if (!OnlyPredefinedReferences(attribute.value()))
            return false;
    if (node.type() == pugi::node_pcdata && !OnlyPredefinedReferences(node.value()))
        return false;
    for (const auto& child : node.children())
        if (!ReferencesAllowed(child))
            return false;
    return true;
}

// One root element and, beside it, only the declaration, comments and processing instructions.
bool OneRootWithoutDoctype(const pugi::xml_document& doc)
{
    int roots = 0;
    for (const auto& node : doc.children()) {
        switch (node.type()) {
        case pugi::node_element:
            ++roots;
            break;
        case pugi::node_declaration:
        case pugi::node_comment:
        case pugi::node_pi:
            break;
        default:
            return false; // DOCTYPE, or text outside the root
        }
    }
    return roots == 1;
}

bool Parse(pugi::xml_document& doc, std::string_view text, unsigned flags)
{
    // parse_doctype keeps a DOCTYPE as a node so it can be seen and refused; parse_fragment
    // keeps text beside the root, which pugixml would otherwise drop unseen.
    flags |= pugi::parse_doctype | pugi::parse_pi | pugi::parse_comments | pugi::parse_fragment;
    return static_cast<bool>(doc.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8));
}

} // namespace

bool loadSafeXml(pugi::xml_document& doc, std::string_view text)
{
    // First as written, to see every reference; then with the references expanded.
    if (!Parse(doc, text, pugi::parse_default & ~pugi::parse_escapes) || !OneRootWithoutDoctype(doc)
        || !ReferencesAllowed(doc) || !Parse(doc, text, pugi::parse_default)) {
        doc.reset();
        return false;
    }
    return true;
}

std::string xmlText(const pugi::xml_node& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

} // namespace common::xml
