/*
 * Turns query-style text into small XML request bodies, reads values back out of XML replies, and
 * rewrites maker and model names through a fixed table. Both XML directions share splitKey, which
 * cuts a key such as "a.b.c=5" into path elements and a value. queryToXml builds a tree with
 * pugixml and refuses results of 1024 bytes or more. parseXmlReply walks each reply form key
 * through the parsed reply and can pass the value through the brand's converter.
 * deviceNameSubstitution checks every table entry in order, so each entry sees the maker as
 * already rewritten by earlier ones.
 */
#include "kernel/cgi/XmlServices.h"

#include "kernel/cgi/ReplyReader.h"

#include <pugixml.hpp>

#include <sstream>
#include <vector>

namespace kernel::cgi {
namespace {

struct PathRecord {
    std::vector<std::string> elements;
    std::string value;
};

// Keeps at most seven path elements, and anything after the seventh is ignored. Without '=' the
// whole key is the path and the value stays empty. For example, "a.b.c=5" gives {"a","b","c"} and
// "5", and an empty key gives one empty element.
PathRecord splitKey(std::string_view key)
{
    PathRecord r;
    const auto eq = key.find('=');
    const auto path = key.substr(0, eq);
    if (eq != std::string_view::npos)
        r.value = std::string(key.substr(eq + 1));
    std::size_t at = 0;
    while (r.elements.size() < 7) {
        const auto dot = path.find('.', at);
        r.elements.emplace_back(path.substr(at, dot == std::string_view::npos ? path.size() - at : dot - at));
        if (dot == std::string_view::npos)
            break;
        at = dot + 1;
    }
    return r;
}

// kind selects the rule deviceNameSubstitution applies. 3 replaces match anywhere in the maker.
// The others need the maker to start with match: 1 always replaces the maker, 2 replaces the maker
// and the first model text, and 0 changes both only when a listed model prefix is found.
struct OemEntry {
    int kind;
    const char* match;
    const char* replacement;
    std::vector<std::pair<const char*, const char*>> models;
};

const std::vector<OemEntry>& oemTable()
{
    static const std::vector<OemEntry> table = {
        { 1, "Alinking", "VISIONxIP",
            { { "ALC-9122P", "VxIP 9122" }, { "ALC-9211", "VxIP 9211" }, { "ALC-9211w", "VxIP 9211w" },
                { "ALC-9351", "VxIP 9351" }, { "ALC-9552", "VxIP 9552" }, { "ALC-9553", "VxIP 9553" },
                { "UNC-9612", "VxIP 9612" }, { "ALC-9751", "VxIP 9751" }, { "ALC-9751w", "VxIP 9751w" },
                { "ALC-9852", "VxIP 9852" }, { "ALC-9852w", "VxIP 9852w" }, { "ALC-9152", "VxIP 9152" },
                { "ALC-9652", "VxIP 9652" }, { "ALC-9551", "VxIP 9551" } } },
        { 0, "LVLO", "LevelOne",
            { { "FD6111V", "FCS-3000" }, { "FD6121V", "FCS-3000" }, { "IP7135", "FCS-1030 V2.0" },
                { "IP7137", "WCS-2030 V3.0" }, { "PT7135", "FCS-1060" }, { "PT7137", "WCS-2060" },
                { "FD7131", "FCS-3021" }, { "EM7100", "FCS-5030" }, { "SD7151", "FCS-4010" },
                { "IP7142", "FCS-5011" }, { "SD73X3", "FCS-4020" }, { "FD7141", "FCS-3041" } } },
        { 0, "SECN", "ABUS",
            { { "PT7133", "TV7240" }, { "PT7134", "TV7230" }, { "IP7133", "TV7203" }, { "IP7134", "TV7204" },
                { "VS7100", "TV7206" }, { "IP7158", "TV7220" }, { "IP7159", "TV7221" },
                { "IP7151", "TV7222" }, { "IP7152", "TV7223" }, { "PT7135", "TV7240" } } },
        { 1, "VVTK", "Vivotek", {} },
        { 0, "TOBA", "Toshiba", { { "FD7131", "IK-WD01A" }, { "IP7142", "IK-WB70A" } } },
        { 0, "CLSS", "Cisco Small Business",
            { { "PZ7151", "PVC300" }, { "FD7131", "VC220" }, { "IP7142", "VC240" } } },
        { 0, "ACTi_OEM", "Shany", { { "AMU9110", "SNC-1069Z36" } } },
        { 2, "ArecontVision", "Futer", { { "AV", "FV" } } },
        { 3, "OEM", "Network Camera", {} },
    };
    return table;
}

void replaceFirst(std::string& text, std::string_view from, std::string_view to)
{
    if (const auto at = text.find(from); at != std::string::npos)
        text.replace(at, from.size(), to);
}

} // namespace

// "group=" may appear anywhere. The top path is the text up to the next '&', and the field list is
// everything after that '&'; with no '&' the list is empty. For example, "group=Top&a.b=1&a.c=2"
// gives "<Top><a><b>1</b><c>2</c></a></Top>".
std::optional<std::string> queryToXml(std::string_view parameters)
{
    std::string top = "StreamingChannel";
    std::string_view list = parameters;
    if (const auto g = parameters.find("group="); g != std::string_view::npos) {
        const auto amp = parameters.find('&', g);
        top = std::string(
            parameters.substr(g + 6, (amp == std::string_view::npos ? parameters.size() : amp) - g - 6));
        list = amp == std::string_view::npos ? std::string_view {} : parameters.substr(amp + 1);
    }
    pugi::xml_document doc;
    const PathRecord topPath = splitKey(top);
    pugi::xml_node root = doc;
    for (const auto& e : topPath.elements)
        root = root.append_child(e.c_str());
    if (!topPath.value.empty())
        root.text().set(topPath.value.c_str());
    // Every field path is resolved from the outermost top element, not from the deepest one, so a
    // nested top path does not move where the fields go.
    pugi::xml_node first = doc.first_child();
    int count = 0;
    std::size_t at = 0;
    // At most 30 fields are read. An element that already exists is reused, which is why "a.b" and
    // "a.c" share one <a>.
    while (at <= list.size() && !list.empty() && count < 30) {
        const auto amp = list.find('&', at);
        const auto field = list.substr(at, (amp == std::string_view::npos ? list.size() : amp) - at);
        ++count;
        const PathRecord p = splitKey(field);
        pugi::xml_node node = first;
        for (const auto& e : p.elements) {
            pugi::xml_node child = node.child(e.c_str());
            node = child ? child : node.append_child(e.c_str());
        }
        if (!p.value.empty())
            node.text().set(p.value.c_str());
        if (amp == std::string_view::npos)
            break;
        at = amp + 1;
    }
    std::ostringstream out;
    // Raw format with no declaration keeps the text compact for the 1024-byte limit checked next.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    std::string text = out.str();
    if (text.size() >= 1024)
        return std::nullopt;
    return text;
}

void parseXmlReply(
    const CgiBrandTemplate* brand, const ReplyForm& form, std::string_view body, ReplyTargets& out)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(body.data(), body.size()))
        return;
    // found must be at least as long as values, since both are indexed by the same i. If the reply
    // does not parse, nothing is touched.
    for (std::size_t i = 0; i < form.keys.size() && i < out.values.size(); ++i) {
        const PathRecord p = splitKey(form.keys[i]);
        // The first path element is never compared with the root's name. The walk starts at the
        // document's first child and descends from element 1, so "X.a.b" reads <a><b> under any
        // root.
        pugi::xml_node node = doc.first_child();
        bool ok = node && p.elements.size() > 0;
        for (std::size_t k = 1; ok && k < p.elements.size(); ++k) {
            node = node.child(p.elements[k].c_str());
            ok = bool(node);
        }
        if (!ok)
            continue;
        std::string value = node.text().get();
        if (value.size() > 511)
            value.resize(511);
        // When the converter yields nothing, the value slot keeps what it had, but found is still
        // set.
        if (brand) {
            if (auto v = valueIn(*brand, form.converters[i], value))
                out.values[i] = std::move(*v);
        } else {
            out.values[i] = std::move(value);
        }
        out.found[i] = true;
    }
}

void deviceNameSubstitution(std::string& maker, std::string& model)
{
    for (const auto& e : oemTable()) {
        if (e.kind == 3) {
            replaceFirst(maker, e.match, e.replacement);
            continue;
        }
        // Because maker changes as entries match, later entries test the rewritten maker.
        if (!maker.starts_with(e.match))
            continue;
        if (e.kind == 1)
            maker = e.replacement;
        if (e.kind == 2) {
            maker = e.replacement;
            replaceFirst(model, e.models[0].first, e.models[0].second);
            continue;
        }
        for (const auto& [from, to] : e.models) {
            if (model.starts_with(from)) {
                maker = e.replacement;
                model = to;
            }
        }
    }
}

} // namespace kernel::cgi
