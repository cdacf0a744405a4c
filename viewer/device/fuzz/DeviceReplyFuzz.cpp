// Feeds device replies to the event-query and recording-index parsers and the reply
// dispatch of the protocol sessions.
#include "viewer/device/DeviceRecords.h"
#include "viewer/device/EventQuery.h"
#include "viewer/device/ProSessions.h"
#include "viewer/device/RecordingIndex.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Feeds the same input to each parser in turn as one reply. The device globals are reset first, so
// nothing from a previous input carries over. Only crashes matter here, so the parsers' results
// are ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace viewer::device;
    ResetDeviceGlobals();
    auto& table = ProConnectionTable();
    // Two protocol sessions, for servers 0 and 1 (the second copied from the first), plus one
    // current event give the dispatch and the parsers entries to match a reply against.
    table[0].iServer = 0;
    table.emplace_back(table[0]);
    table[1].iServer = 1;
    MyCurrentEventList()[0] = { 1, 2, 3002, 5, 900 };
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    // A fixed time keeps each run repeatable.
    Module_PublicFunction::Zephyrix_OnResponse(0, reply, 1'700'000'000);
    Module_XML::Parser_GetOpenEventQueryID_XML(reply);
    Module_XML::Parser_GetSearchEvent_XML(reply);
    Module_XML::Parser_GETSearch_Without_ID(reply, 1'700'000'000);
    Module_XML::Parser_GetCUSTOMEVENTTIME_XML(reply);
    Module_XML::Parser_GetEventList_XML(reply);
    Module_XML::ParseChannelTimeRange(reply);
    Module_XML::Parser_GetChannelDataOfMediaDatabase_XML(reply);
    Module_XML::Parser_GetRecSyncData_XML(reply);
    return 0;
}
