/*
 * Answers the XML commands a decoder unit gets during detection, each with a RESPONSE of RET 0
 * from makeResponse, turned into text by documentText. installDecoderUnitHandlers registers five
 * handlers on the DeviceState. Each lambda captures its own copy of the config, so changing a
 * config after installing leaves the answers as they were. The two add helpers append one text
 * element per value.
 */
#include "tools/simulator/devicehttp/DecoderUnit.h"

#include "tools/simulator/devicehttp/DeviceHandlers.h"

#include <pugixml.hpp>

namespace simulator::devicehttp {
namespace {

// Appends a child element whose text is the value in UTF-8. It returns the element so callers can
// nest more elements under it.
pugi::xml_node add(pugi::xml_node parent, const char* name, const QString& value)
{
    auto n = parent.append_child(name);
    n.text().set(value.toStdString().c_str());
    return n;
}

pugi::xml_node add(pugi::xml_node parent, const char* name, int value)
{
    return add(parent, name, QString::number(value));
}

} // namespace

void installDecoderUnitHandlers(DeviceState& state, DecoderUnitConfig config)
{
    state.setXmlHandler(4100, [config](const pugi::xml_node& cmd) {
        auto doc = makeResponse(cmd, 0);
        auto r = doc.document_element();
        add(r, "Name", QStringLiteral("Decoder-1"));
        add(r, "TimeZone", config.timeZone);
        add(r, "DSTEnable", config.dstEnable);
        add(r, "HTTPPort", config.httpPort);
        return documentText(doc);
    });
    state.setXmlHandler(24577, [config](const pugi::xml_node& cmd) {
        auto doc = makeResponse(cmd, 0);
        auto list = doc.document_element().append_child("CHList");
        // An empty channel list gives an empty CHList. Every channel claims PTZ and a single
        // 1920x1080 h264 video with ID 1.
        for (const DecoderChannel& c : config.channels) {
            auto ch = list.append_child("CH");
            ch.append_attribute("ID") = c.number;
            add(ch, "Name", c.name);
            add(ch, "IP", c.ip);
            add(ch, "HTTPPort", c.httpPort);
            add(ch, "CapPTZ", 1);
            add(ch, "CapAudioIn", c.audio);
            auto videos = ch.append_child("VideoList");
            auto v = videos.append_child("Video");
            v.append_attribute("ID") = 1;
            add(v, "FMT", QStringLiteral("h264"));
            add(v, "Size", QStringLiteral("1920x1080"));
        }
        return documentText(doc);
    });
    state.setXmlHandler(4198402, [config](const pugi::xml_node& cmd) {
        auto doc = makeResponse(cmd, 0);
        // A missing or non-numeric Screen reads as -1. Only 0 and 1 index the two lists, so any
        // other value gives an empty ResolutionList. With the defaults, Screen 0 lists 1, 2 and 5,
        // and Screen 1 lists nothing.
        const int screen = cmd.child("Param").child("Screen").text().as_int(-1);
        auto list = doc.document_element().append_child("ResolutionList");
        if (screen == 0 || screen == 1)
            for (int code : config.resolutionLists[screen])
                add(list, "Resolution", code);
        return documentText(doc);
    });
    state.setXmlHandler(4198422, [config](const pugi::xml_node& cmd) {
        auto doc = makeResponse(cmd, 0);
        auto list = doc.document_element().append_child("ScreenList");
        // There are always exactly two screens, IDs 0 and 1, whatever the configured lists hold.
        for (int k = 0; k < 2; ++k) {
            auto s = list.append_child("Screen");
            s.append_attribute("ID") = k;
            add(s, "Resolution", config.resolutions[k]);
        }
        return documentText(doc);
    });
    state.setXmlHandler(4202501, [config](const pugi::xml_node& cmd) {
        auto doc = makeResponse(cmd, 0);
        auto list = doc.document_element().append_child("CHList");
        for (const DecoderChannel& c : config.channels) {
            auto ch = list.append_child("CH");
            ch.append_attribute("ID") = c.number;
            add(ch, "NVRID", c.nvrId);
            add(ch, "NVRCH", c.nvrChannel);
            add(ch, "Audio", c.audio);
        }
        return documentText(doc);
    });
}

} // namespace simulator::devicehttp
