#pragma once
// The steps every reply reader of the set-up program shares: load the reply (no DTD is
// ever honoured), find the first RESPONSE, take an element's text the way the readers
// expect it.
#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace Module_XML {

// A loaded reply; response is empty when the document has none.
struct LoadedReply {
    pugi::xml_document doc;
    pugi::xml_node response;
    bool loaded = false;
};

// False (and nothing found) when the text is no well-formed document.
bool LoadResponse(LoadedReply& reply, std::string_view text);

// True when the third attribute of RESPONSE (the result code, taken by position) is the
// number 0.
bool ResultIsZero(const pugi::xml_node& response);

// The concatenated text of every descendant of node, in document order.
std::string DescendantText(const pugi::xml_node& node);
// The same passed through XMLFilter's unescaping step (the second decoding the replies
// of the channel and service readers get).
std::string FilteredText(const pugi::xml_node& node);
// The texts of the element children of node joined with one blank.
std::string ChildTextsJoined(const pugi::xml_node& node);
// Number of child nodes of any kind (elements, text, comments).
int ChildNodeCount(const pugi::xml_node& node);

} // namespace Module_XML
