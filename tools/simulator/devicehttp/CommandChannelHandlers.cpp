/*
 * Answers a fixed set of XML commands with canned replies built from a CommandChannelData copied
 * into each handler, so later changes to the caller's data have no effect. Most replies ignore the
 * request. The preset-sequence and segment handlers echo the request's channels and time fields
 * back in the reply. Command ids without their own data answer a bare success.
 */
#include "tools/simulator/devicehttp/CommandChannelHandlers.h"

#include "tools/simulator/devicehttp/DeviceHandlers.h"

#include <pugixml.hpp>

#include <string>

namespace simulator::devicehttp {
namespace {

pugi::xml_node addText(pugi::xml_node parent, const char* name, const std::string& value)
{
    auto n = parent.append_child(name);
    n.text().set(value.c_str());
    return n;
}

// Makes eventCount events on channels 1 to 4 in turn, 60 s apart from firstEventTime, all of type
// 8193, indexed from 1. For example, with a count of 5, channels 1, 2, 3, 4, 1 are answered at
// first, +60, +120, +180 and +240.
std::string eventList(const pugi::xml_node& cmd, const CommandChannelData& data)
{
    auto doc = makeResponse(cmd, 0);
    auto response = doc.document_element();
    addText(response, "TotalCount", std::to_string(data.eventCount));
    auto list = response.append_child("EventList");
    for (int i = 0; i < data.eventCount; ++i) {
        auto e = list.append_child("Event");
        e.append_attribute("CH") = 1 + i % 4;
        e.append_attribute("Time") = static_cast<long long>(data.firstEventTime + 60 * i);
        e.append_attribute("Type") = 8193;
        e.append_attribute("Index") = i + 1;
    }
    return documentText(doc);
}

std::string segmentData(const pugi::xml_node& cmd, const CommandChannelData& data)
{
    auto doc = makeResponse(cmd, 0);
    auto response = doc.document_element();
    const auto param = cmd.child("Param");
    std::string units;
    // Every third unit from the first is '0'; for example, 5 units give "01101".
    for (int i = 0; i < data.segmentUnits; ++i)
        units += i % 3 == 0 ? '0' : '1';
    // A CHList request is answered per channel, with each channel getting the same units. A
    // single-CH request echoes its fields flat beside one SegData.
    if (auto chList = param.child("CHList")) {
        addText(response, "BeginTime", param.child("BeginTime").text().get());
        addText(response, "EndTime", param.child("EndTime").text().get());
        addText(response, "SegCount", param.child("SegCount").text().get());
        auto list = response.append_child("CHList");
        for (auto ch : chList.children("CH")) {
            auto node = list.append_child("CH");
            node.append_attribute("No") = ch.text().as_int();
            addText(node, "SegData", units);
        }
    } else {
        addText(response, "CH", param.child("CH").text().get());
        addText(response, "BeginTime", param.child("BeginTime").text().get());
        addText(response, "EndTime", param.child("EndTime").text().get());
        addText(response, "SegCount", param.child("SegCount").text().get());
        addText(response, "SegData", units);
    }
    return documentText(doc);
}

} // namespace

void installCommandChannelHandlers(DeviceState& state, CommandChannelData data)
{
    state.setXmlHandler(4101, [](const pugi::xml_node& cmd) {
        auto doc = makeResponse(cmd, 0);
        auto list = doc.document_element().append_child("PresetList");
        // Three presets named "Gate 1" to "Gate 3", with pans of 10, 20 and 30. Only preset 1 has
        // PTZABS set.
        for (int i = 1; i <= 3; ++i) {
            auto p = list.append_child("Preset");
            p.append_attribute("ID") = i;
            addText(p, "Name", "Gate " + std::to_string(i));
            addText(p, "Pan", std::to_string(10 * i));
            addText(p, "Tilt", "5");
            addText(p, "Zoom", "1");
            addText(p, "Focus", "0");
            addText(p, "PTZABS", i == 1 ? "1" : "0");
        }
        return documentText(doc);
    });
    state.setXmlHandler(12299, [data](const pugi::xml_node& cmd) {
        auto doc = makeResponse(cmd, 0);
        addText(doc.document_element(), "Status", std::to_string(data.seqStatus));
        return documentText(doc);
    });
    state.setXmlHandler(12307, [data](const pugi::xml_node& cmd) {
        auto doc = makeResponse(cmd, 0);
        auto list = doc.document_element().append_child("CHList");
        for (auto ch : cmd.child("Param").child("CHList").children("CH")) {
            auto node = list.append_child("CH");
            node.append_attribute("No") = ch.text().as_int();
            addText(node, "Seq", "1");
            addText(node, "Status", std::to_string(data.seqStatus));
        }
        return documentText(doc);
    });
    state.setXmlHandler(32858, [](const pugi::xml_node& cmd) {
        auto doc = makeResponse(cmd, 0);
        auto list = doc.document_element().append_child("CHList");
        for (auto ch : cmd.child("Param").child("CHList").children("CH")) {
            auto node = list.append_child("CH");
            node.append_attribute("No") = ch.text().as_int();
            // Each requested channel gets one sequence visiting presets 3, 1 and 2, with dwell
            // times of 5, 5 and 10.
            auto presets = node.append_child("SeqList").append_child("Seq").append_child("PresetList");
            const int numbers[] = { 3, 1, 2 };
            const int dwell[] = { 5, 5, 10 };
            for (int i = 0; i < 3; ++i) {
                auto p = presets.append_child("Preset");
                p.append_attribute("ID") = numbers[i];
                p.append_attribute("DwellTime") = dwell[i];
            }
        }
        return documentText(doc);
    });
    for (int id : { 12294, 12295, 12296, 12303, 12305, 12306, 16386 })
        state.setXmlHandler(id, [](const pugi::xml_node& cmd) { return documentText(makeResponse(cmd, 0)); });
    for (int id : { 16387, 16388, 16389, 16394 })
        state.setXmlHandler(id, [data](const pugi::xml_node& cmd) { return eventList(cmd, data); });
    state.setXmlHandler(16395, [data](const pugi::xml_node& cmd) {
        auto doc = makeResponse(cmd, 0);
        // Always 7 seconds after firstEventTime, whatever the request asks.
        addText(doc.document_element(), "Time", std::to_string(data.firstEventTime + 7));
        return documentText(doc);
    });
    state.setXmlHandler(28675, [data](const pugi::xml_node& cmd) { return segmentData(cmd, data); });
}

} // namespace simulator::devicehttp
