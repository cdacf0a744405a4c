/*
 * Builds command documents with pugixml. The constructor makes the CMD root with its ID. userData
 * and param create their elements once and then reuse them, add and addTo append named children,
 * and text prints the whole document on one line. addElements lets a caller pass ready-made child
 * elements after checking that they hold only text.
 */
#include "common/devicecmd/CmdDocument.h"

#include <sstream>

namespace Module_XML {

CmdDocument::CmdDocument(int32_t commandId, bool blank)
    : blank_(blank)
{
    cmd_ = doc_.append_child("CMD");
    cmd_.append_attribute("ID") = std::to_string(commandId).c_str();
}

CmdDocument& CmdDocument::userData(std::string_view text)
{
    pugi::xml_node u = cmd_.child("UserData");
    // Prepending keeps UserData ahead of Param whichever is made first. A second call replaces the
    // text.
    if (!u)
        u = cmd_.prepend_child("UserData");
    u.text().set(std::string(text).c_str());
    return *this;
}

pugi::xml_node CmdDocument::param()
{
    pugi::xml_node p = cmd_.child("Param");
    return p ? p : cmd_.append_child("Param");
}

CmdDocument& CmdDocument::add(std::string_view name, std::string_view text)
{
    addTo(param(), name, text);
    return *this;
}

CmdDocument& CmdDocument::add(std::string_view name, int64_t value)
{
    addTo(param(), name, value);
    return *this;
}

pugi::xml_node CmdDocument::addTo(pugi::xml_node parent, std::string_view name, std::string_view text)
{
    pugi::xml_node n = parent.append_child(std::string(name).c_str());
    // Empty text adds no text node; text() still prints the element as "<Name></Name>".
    if (!text.empty())
        n.text().set(std::string(text).c_str());
    return n;
}

pugi::xml_node CmdDocument::addTo(pugi::xml_node parent, std::string_view name, int64_t value)
{
    return addTo(parent, name, std::to_string(value));
}

namespace {
bool textOnly(const pugi::xml_node& element)
{
    if (element.first_attribute())
        return false;
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
        if (c.type() != pugi::node_pcdata)
            return false;
    return true;
}
} // namespace

bool CmdDocument::addElements(pugi::xml_node parent, std::string_view fragment)
{
    pugi::xml_document frag;
    const auto flags = pugi::parse_default | pugi::parse_fragment;
    if (!frag.load_buffer(fragment.data(), fragment.size(), flags, pugi::encoding_utf8))
        return false;
    // Every top-level node is checked before any copy, so a rejected fragment adds nothing. Loose
    // text, an attribute or a nested element anywhere fails.
    for (pugi::xml_node c = frag.first_child(); c; c = c.next_sibling())
        if (c.type() != pugi::node_element || !textOnly(c))
            return false;
    for (pugi::xml_node c = frag.first_child(); c; c = c.next_sibling())
        parent.append_copy(c);
    return true;
}

std::string CmdDocument::text() const
{
    std::ostringstream out;
    doc_.print(out, "", pugi::format_raw | pugi::format_no_declaration | pugi::format_no_empty_element_tags,
        pugi::encoding_utf8);
    std::string s = out.str();
    // Puts a space before the first '>', turning '<CMD ID="7">' into '<CMD ID="7" >'.
    if (blank_) {
        const auto gt = s.find('>');
        if (gt != std::string::npos)
            s.insert(gt, " ");
    }
    return s;
}

} // namespace Module_XML
