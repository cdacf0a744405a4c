/*
 * Loads reply texts into a LoadedReply and collects element text recursively in the forms the
 * reply readers use.
 */
#include "setup/deviceproto/ReplyWalk.h"

#include "common/devicecmd/XmlDocuments.h"
#include "common/devicecmd/XmlReply.h"

namespace Module_XML {

bool LoadResponse(LoadedReply& reply, std::string_view text)
{
    // A document without a root element counts as not loaded. response is reset to an empty node
    // on failure, so a reused LoadedReply keeps no node from an earlier reply.
    reply.loaded = LoadReply(reply.doc, text) && reply.doc.document_element();
    reply.response = reply.loaded ? FirstResponse(reply.doc) : pugi::xml_node {};
    return reply.loaded;
}

bool ResultIsZero(const pugi::xml_node& response)
{
    const pugi::xml_attribute ret = NthAttribute(response, 2);
    // A missing third attribute yields an empty value, which does not convert, so the result is
    // false.
    const auto code = ToInt32Rounded(ret.value());
    return ret && code && *code == 0;
}

namespace {
// Text and CDATA are appended in order and elements are descended into; comments and processing
// instructions add nothing. For example, <a>1<b>2</b>3</a> gives "123".
void appendText(const pugi::xml_node& node, std::string& out)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += c.value();
        else if (c.type() == pugi::node_element)
            appendText(c, out);
    }
}
} // namespace

std::string DescendantText(const pugi::xml_node& node)
{
    std::string out;
    appendText(node, out);
    return out;
}

std::string FilteredText(const pugi::xml_node& node)
{
    std::string text = DescendantText(node);
    XMLFilter(false, text);
    return text;
}

// For example, <x><a>1</a><b>2</b></x> gives "1 2"; with no element children the result is empty.
std::string ChildTextsJoined(const pugi::xml_node& node)
{
    std::string out;
    bool first = true;
    for (const pugi::xml_node& c : Elements(node)) {
        if (!first)
            out += ' ';
        out += DescendantText(c);
        first = false;
    }
    return out;
}

int ChildNodeCount(const pugi::xml_node& node)
{
    int n = 0;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        ++n;
    return n;
}

} // namespace Module_XML
