#pragma once
// Recording index of the recorders of the XML families: per channel the first and last
// recording held (28680) and the recorded time units of a range (28675).
#include "viewer/device/DeviceRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Module_XML {

// The keyword of 28675 requests whose reply goes to the channel-data parser. Its UserData
// is "DATABASE_GETCHANNELDATA,<server index>,<1 for the final reply, else 0>".
inline constexpr std::string_view kChannelDataKeyword = "DATABASE_GETCHANNELDATA";

// 28680 for the channels of the server that have a camera address. Empty for a server
// index outside 0..15 or a count above 64.
std::string Compose_GetChannelInfoOfMediaDatabase_XML(int16_t serverIndex, int16_t channelCount);
// "type=action&xml=" and the 28675 document for the request's channels and span.
std::string Compose_GetRecSync_XML(
    const Module_DB_Access::RecSyncRec& request, std::string_view deviceType, std::string_view userData);
// "<CHList><CH>1</CH>...</CHList>" for the non-empty items of a comma list; the CH
// elements alone for "OrlaqPro".
std::string TranslateToXMLFormat(std::string_view channelList, std::string_view deviceType);

// Reply to 28680: first and last record times into the server table, channels that hold
// recordings into the session's ChannelSyncList. Returns the server index.
int16_t ParseChannelTimeRange(std::string_view reply);
// Reply to 28675 with the keyword above or from a protocol session: SegData per channel
// into the session's ChannelSyncList. Returns the server index.
int16_t Parser_GetChannelDataOfMediaDatabase_XML(std::string_view reply);
// Reply to 28675 for the request queue: one record per channel; nullopt for a reply that is
// no document or holds a value that does not convert.
std::optional<std::vector<Module_DB_Access::RecSyncRec>> Parser_GetRecSyncData_XML(std::string_view reply);

} // namespace Module_XML
