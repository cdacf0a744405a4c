#pragma once
// What the e-map window shows and every decision it takes: the shown map and its display
// records, the switches, frames, alerts and rings. Handlers only set fields and flags; the
// 150 ms tick applies them in a fixed order. Times for hold-offs are monotonic milliseconds
// from the clock port; an event's own time is only shown.
#include "viewer/emap/ConnectLines.h"
#include "viewer/emap/EMapNodes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace viewer::emap {

// Design sizes, twips.
inline constexpr double kIconSize = 1005;
inline constexpr double kSubMapWidth = 4050, kSubMapHeight = 3150;
inline constexpr double kPlaceStart = 1005, kPlaceColumn = 1700, kPlaceRow = 1335;
inline constexpr double kFrameShare = 0.45;
inline constexpr int64_t kAlertHoldMs = 10'000;
inline constexpr int kRingMin = 200, kRingMax = 700, kRingStep = 100;

// One child map of the shown map; its slot is the index of its icon.
struct GroupRecord {
    int node = -1; // -1: free
};

// One camera of the shown map and its video frame.
struct CameraRecord {
    int node = -1; // -1: free
    bool videoOpen = false;
    bool docked = false;
    bool connected = false;
    int videoState = 0; // 0 nothing pending, 1 connected, 2 closed: repaint pending
    bool maximized = false;
    bool visible = false; // the frame is shown (set by the frame manager)
    bool shownMaximised = false; // laid out over the whole map
    RectT icon; // twips on the map area
    RectT frame;
};

struct EMapState {
    EMapNodes nodes;
    double areaWidth = 14760, areaHeight = 10080; // the map area, twips
    int currentGroup = 0;
    bool groupChanged = true;
    bool frameChanged = false;
    bool autoSwitch = false;
    bool maxVideo = false;
    int selectedCamera = 0;
    int ringRadius = 0;
    std::optional<int64_t> lastJumpMs; // monotonic; none before the first automatic switch
    int jumpChannel = 0;
    std::vector<GroupRecord> groupRecords { GroupRecord {} };
    std::vector<CameraRecord> cameraRecords { CameraRecord {} };
};

// What the window must do with a frame's display control.
struct FrameAction {
    enum Kind { Connect, Disconnect } kind;
    int slot;
    bool operator==(const FrameAction&) const = default;
};

struct Circle {
    PointT centre;
    double radius = 0;
    bool operator==(const Circle&) const = default;
};

// What one tick asks of the window, in order.
struct TickResult {
    bool rebuilt = false; // the shown map changed: rebuild every icon and frame
    std::vector<FrameAction> actions; // disconnects of the old map first
    bool repaint = false; // paint the map picture again (wipes rings)
    std::vector<Circle> circles; // drawn after the repaint, red
};

// Rounds to four decimals, as positions are stored.
double Round4(double v);

// ---- Navigation (sets the wish; the tick rebuilds) ----
void EnterChildMap(EMapState& s, int slot);
void GoHome(EMapState& s);
void GoUp(EMapState& s);

// ---- Display records ----
// Builds both record lists for the current map: placement of unplaced child maps and
// cameras, icon centres, frame rectangles. Returns the slots of the old map whose video was
// connected: the window must disconnect them before it drops the old frames.
std::vector<int> RebuildDisplay(EMapState& s);
// The frame of a record laid out normally or maximised.
RectT NormalFrameRect(const EMapState& s, const CameraRecord& r);
RectT MaximisedFrameRect(const EMapState& s);
bool ShownMaximised(const EMapState& s, const CameraRecord& r);
// The centre of a child map's icon (twips).
PointT GroupIconCentre(const EMapState& s, int slot);
PointT CameraIconCentre(const EMapState& s, const CameraRecord& r);

// ---- Clicks ----
void CameraClick(EMapState& s, int slot, int64_t nowMs);
void ToggleFrame(EMapState& s, int slot, bool byOperator);
void SwitchClick(EMapState& s, int index, int64_t nowMs);
void DockClick(EMapState& s, int slot);
void VideoDoubleClick(EMapState& s, int slot, int64_t nowMs);

// ---- Events ----
// The common intake: marks the first camera of the channel alerted and opens its frame,
// or with "Auto Switch" on switches to its map (not again within 10 s).
void AlertChannel(EMapState& s, int channelCode, int32_t type, int64_t eventTime, int64_t nowMs);
// The record slot of the channel's first camera on the shown map; -1 when none.
int RecordOfChannel(const EMapState& s, int channelCode);

// ---- The tick ----
// Rebuild when asked, open the frame of the last automatic switch, run the frame manager,
// close timed-out frames, step the ring and collect what to draw.
TickResult Tick(EMapState& s, int64_t nowMs);
// The frame manager alone: shows, connects (only frames not yet connected), disconnects.
std::vector<FrameAction> ManageFrames(EMapState& s);
// Closes visible, undocked frames whose camera's last alert is more than 10 s old.
void CloseTimedOutFrames(EMapState& s, int64_t nowMs);
// 200, 300 ... 700, 200 ...
int NextRingRadius(int radius);
// The connect route of an open frame (and stores its connect point in the node).
ConnectRoute LayConnectLines(EMapState& s, int slot);

} // namespace viewer::emap
