#pragma once
// The e-map monitor's node model: one node per map row and per camera row, read once when
// the window opens and kept until it closes. Pure: no widgets, no database.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer::emap {

// Map kinds of the EMapGroup table.
enum class EMapNodeType : int16_t { Home = 0, Map = 1, Recorder = 2, CameraGroup = 3 };

inline constexpr int kMaxRecorders = 16;
inline constexpr int kChannelsPerRecorder = 64;

// One EMapGroup row as read; a number the row lacked is empty.
struct GroupRow {
    int16_t iMap_Type = 0;
    int16_t iMap_ID = 0;
    std::string sName;
    std::string sParent;
    double dMapX = 0, dMapY = 0;
    double dSMapX = 0, dSMapY = 0;
    std::string sMap_Path;
};

// One EMapIcon row as read; dInfoX empty in the table gives -1 for both.
struct IconRow {
    int16_t iKDT = 0;
    int16_t iChannel = 0;
    std::string sParent;
    double dMapX = 0, dMapY = 0;
    double dInfoX = -1, dInfoY = -1;
};

struct EMapGroupNode {
    int16_t iMap_ID = 0;
    EMapNodeType iMap_Type = EMapNodeType::Home;
    int16_t iParentIndex = -1; // -1: shown on no map
    std::string sName; // padded: " " + name + " "
    double dMapX = 0, dMapY = 0; // icon centre on the parent map, fractions
    double dSMapX = 0, dSMapY = 0; // small parent map's centre on this map, fractions
    double dIconX = 0, dIconY = 0; // twips, set when the parent is shown
    double dSubMapX = 0, dSubMapY = 0; // twips, set when the parent is shown
    std::string sMap_Path; // as stored; the picture is chosen and decoded by the window
};

struct EMapCameraNode {
    int16_t iKDT = 0; // 1-16
    int16_t iChannel = 0; // 1-64
    int16_t iChannelCode = 0;
    int16_t iGroupIndex = -1; // -1: on no map
    double dInfoX = -1, dInfoY = -1; // frame centre, fractions; -1 when none is stored
    double dFrameCenterX = 0, dFrameCenterY = 0; // twips
    double dMapX = 0, dMapY = 0; // icon centre, fractions
    double dLinkX = 0, dLinkY = 0; // connect point of the frame, twips
    int32_t lEventType = 0;
    int64_t lEventTime = 0; // as the source sent it, seconds since 1970 UTC
    int64_t alertMonoMs = 0; // monotonic time of the last alert: start of the frame time-out
    bool bAlert = false;
};

struct EMapNodes {
    std::vector<EMapGroupNode> groups;
    std::vector<EMapCameraNode> cameras;
};

// (recorder − 1) × 64 + (channel − 1).
int16_t ChannelCode(int kdt, int channel);

// Builds both lists from the rows in their read order (maps by kind, then number; icons in
// table order). Parents by name (only maps read before) or "S" + a recorder map's number;
// a map that names itself as parent hangs nowhere.
EMapNodes BuildNodes(const std::vector<GroupRow>& groups, const std::vector<IconRow>& icons);

// First node from index 0 up whose name without its padding equals `name`; -1 when none.
// Only the first `limit` nodes are searched (all when empty).
int16_t GroupIndexForName(
    const std::vector<EMapGroupNode>& groups, std::string_view name, std::optional<size_t> limit = {});
// "S" + number: the first recorder map (of the first `limit`) with that number, or 0;
// -1 for any other text.
int16_t SpecialGroupIndex(
    const std::vector<EMapGroupNode>& groups, std::string_view parent, std::optional<size_t> limit = {});

// Maps whose parent is `g` (index 0 never counts) and cameras on `g`.
int CountChildMaps(const EMapNodes& nodes, int g);
int CountCameras(const EMapNodes& nodes, int g);

// The map of the first camera with the channel code whose map is a real child map (1 or
// more); 0 otherwise.
int MapOfChannel(const EMapNodes& nodes, int channelCode);
// First camera node with the channel code; -1 when none.
int CameraOfChannel(const EMapNodes& nodes, int channelCode);

// True when `g` or a map below it holds an alerted camera. Walks iteratively and visits
// each map once, so a cycle of parents ends.
bool AlertBelow(const EMapNodes& nodes, int g);

} // namespace viewer::emap
