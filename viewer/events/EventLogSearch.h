#pragma once
// The event monitor's search of the recorders' event logs: the type lists per family, the
// per-recorder queue that the 100 ms driver serves one entry a tick, the two request forms
// and paging. Pure: the window sends what these functions decide.
#include "viewer/device/DeviceRecords.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Module_DB_Access {
struct KDTInfo;
}

namespace viewer::events::EventLogSearch {

using device::CurrentEventRec;

enum class Family { Kdt, OrlaqPro, Kdt856 };
Family FamilyOf(std::string_view deviceType);

// The four fixed type lists (0 "Search All" and OrlaqPro, 1 KDT856, 2 and 3 brand 1).
std::vector<int16_t> EventTypeList(int list);
int EventTypeListOf(Family family, bool nEventSupport);
// A list's combo texts, in list order; XML families use the first table.
std::vector<std::string> EventTypeTexts(std::span<const int16_t> codes, bool firstTable);

// The brand-1 code of a searched type: 2001 and 3002 are asked as 8193 and 12290; a code
// the brand-1 recorders do not know gives nothing and the recorder is not asked.
std::optional<int16_t> KdtTypeOf(int16_t code);

struct SearchNVRRec {
    int16_t iNVRIndex = -1;
    int16_t iSearchState = 0; // 0 nothing to do, 1 request to send, 3 reply merged
    int32_t lReqHandle = 0;
};
inline constexpr int16_t kStateIdle = 0;
inline constexpr int16_t kStateSend = 1;
inline constexpr int16_t kStateMerged = 3;

struct SearchState {
    int32_t iSearchNVR = -1;
    int64_t lSearchTime = -1;
    int16_t iSearchEventType = 0;
    int32_t lSearchCount = 0;
    std::vector<SearchNVRRec> queue { SearchNVRRec {} };
    std::vector<CurrentEventRec> results; // R + 1 entries, oldest first
    bool nextEnabled = false;
    int shownRows = 0; // data rows of the last redraw
    int progress = 0;
    int progressMax = 1;
};

// initHistoryEventList for a result grid of `gridRows` rows (title row included).
void InitHistory(SearchState& s, int gridRows);

// Whether a slot takes part in "Search All": it has an address and answers.
bool Searchable(const Module_DB_Access::KDTInfo& slot);
// getSearchCondition: server -1 searches every searchable slot of `kdts`.
void SetConditions(SearchState& s, std::span<const Module_DB_Access::KDTInfo> kdts, int server,
    int64_t startUtc, int16_t eventType, int gridRows);

// getRunningNVRIndex.
int RunningEntry(const SearchState& s);

// NextHistoryEventList: the next page starts at the newest event listed. False when the
// search names no recorder (nothing to ask).
bool NextPage(SearchState& s);

// CheckNextEnable: every data row filled.
bool NextEnabledFor(int filledRows, int gridRows);

// The channels with an address, 1-based, in order.
std::vector<int> SearchChannels(const Module_DB_Access::KDTInfo& slot);
// "yyyy:MM:dd:HH:mm:ss" of UTC seconds, the brand-1 request's time form.
std::string KdtTimeText(int64_t utc);
std::string KdtSearchTag(int server, int16_t eventType, int64_t startUtc);
// The request path; eventType is already the brand-1 code.
std::string KdtSearchPath(std::span<const int> channels, int64_t startUtc, int32_t count, int16_t eventType);
// The CMD 16389 text (without the body prefix).
std::string XmlSearchCommand(int64_t startUtc, std::span<const int> channels, int16_t eventType,
    int32_t count, std::string_view userData);

inline constexpr std::string_view kSearchUserData = "EMSearch";
inline constexpr std::string_view kTagWord = "PBSearch";

} // namespace viewer::events::EventLogSearch
