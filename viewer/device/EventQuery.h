#pragma once
// Event queries of the recorders of the XML families: with a query id (open 16385,
// search 16387, next 16388, close 16386), without one (16394), the recorder's time of a
// custom event (16395) and the event list of a protocol session (16389). Composers return
// the CMD text (empty on failure); parsers write the event records and stop at the first
// failure, keeping what they wrote before.
#include <cstdint>
#include <string>
#include <string_view>

namespace Module_XML {

// A search or next reply with fewer events than this ends the query.
inline constexpr size_t kEventBlockSize = 30;

std::string Compose_OpenEventQueryID_XML(int16_t serverIndex);
std::string Compose_CloseEventQueryID_XML(int16_t serverIndex, int16_t queryId);
// channelList and typeList are element sequences ("<CH>0</CH>", "<Type>1</Type>..."); a
// text that is not such a sequence makes the composer fail.
std::string Compose_GetSearchEventList_XML(int16_t serverIndex, int16_t queryId, int32_t beginTime,
    int32_t endTime, std::string_view channelList, std::string_view typeList, int16_t count);
std::string Compose_GetNextEventList_XML(int16_t serverIndex, int16_t queryId, int16_t count);
// condition 1: page after the first event held, 2: after the last; other: from the start.
std::string Form_Main_Get_Init_Search_XML(int16_t serverIndex, int32_t beginTime, int32_t endTime,
    std::string_view channelList, std::string_view typeList, int16_t count, int16_t condition,
    std::string_view userData);

int16_t Parser_GetOpenEventQueryID_XML(std::string_view reply);
int16_t Parser_GetSearchEvent_XML(std::string_view reply);
// `replyTime`: when the reply arrived (UTC seconds), kept as the recorder's last answer.
void Parser_GETSearch_Without_ID(std::string_view reply, int64_t replyTime);
void Parser_GetCUSTOMEVENTTIME_XML(std::string_view reply);
int16_t Parser_GetEventList_XML(std::string_view reply);

} // namespace Module_XML
