#pragma once
// One CMD document of the XML command protocol: "<CMD ID="n">", the optional UserData,
// the Param element with the command's parameters, "</CMD>", on one line without a
// declaration. Built with pugixml, so every value is escaped and a caller's text can never
// add elements of its own.
#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace Module_XML {

class CmdDocument {
public:
    // blank: the builders that write "<CMD ID="n" >".
    explicit CmdDocument(int32_t commandId, bool blank = false);

    CmdDocument& userData(std::string_view text);
    // The Param element, made on first use (an untouched document has none).
    pugi::xml_node param();
    CmdDocument& add(std::string_view name, std::string_view text);
    CmdDocument& add(std::string_view name, int64_t value);
    // A child element holding text or a number, under any parent.
    static pugi::xml_node addTo(pugi::xml_node parent, std::string_view name, std::string_view text);
    static pugi::xml_node addTo(pugi::xml_node parent, std::string_view name, int64_t value);
    // Copies a caller's element sequence ("<CH>1</CH><CH>3</CH>") under parent. The text
    // must be well-formed elements with text content only; false (nothing added) otherwise.
    static bool addElements(pugi::xml_node parent, std::string_view fragment);

    // The one-line text; empty elements are written with open and close tag.
    std::string text() const;

private:
    pugi::xml_document doc_;
    pugi::xml_node cmd_;
    bool blank_ = false;
};

} // namespace Module_XML
