/*
 * Pure state machine behind the e-map window. Navigation and click handlers only change EMapState
 * fields and set groupChanged or frameChanged; Tick then rebuilds the display records of the shown
 * map, runs the frame manager, closes timed-out frames and returns the connect and disconnect
 * actions and the rings for the window to apply. Display records refer to nodes by index, each
 * record list keeps at least slot 0, and a record with node -1 is free. Positions are kept as
 * fractions of the map area and turned into twips on each rebuild.
 */
#include "viewer/emap/EMapState.h"

#include <cmath>

namespace viewer::emap {
namespace {

bool unplaced(double x, double y)
{
    // Counts as unplaced when neither coordinate is positive, so 0/0, negatives and NaN are all
    // unplaced; one positive coordinate keeps the stored position.
    return !(x > 0) && !(y > 0);
}

bool validGroup(const EMapState& s, int g)
{
    return g >= 0 && g < static_cast<int>(s.nodes.groups.size());
}

// The placement cursor of unplaced icons: columns of icons 1335 twips apart.
struct Cursor {
    double x = kPlaceStart, y = kPlaceStart;
    void place(double areaW, double areaH, double& fx, double& fy)
    {
        // Starts a new column when the icon's bottom edge would pass the area height. With a
        // height of 10080, y runs 1005, 2340 … 9015 (9015 + 1005 = 10020 fits); 10350 does not
        // fit, so the next icon goes to x = 2705, y = 1005.
        if (y + kIconSize > areaH) {
            x += kPlaceColumn;
            y = kPlaceStart;
        }
        // Stores the icon centre as a rounded fraction: (502.5 + 1005) / 14760 = 0.102134 gives
        // 0.1021.
        fx = Round4((kIconSize / 2 + x) / areaW);
        fy = Round4((kIconSize / 2 + y) / areaH);
        y += kPlaceRow;
    }
};

RectT centredIcon(double cx, double cy)
{
    return { cx - kIconSize / 2, cy - kIconSize / 2, kIconSize, kIconSize };
}

CameraRecord* record(EMapState& s, int slot)
{
    // A slot outside the list or a free record gives nullptr, so a handler given a stale slot does
    // nothing.
    if (slot < 0 || slot >= static_cast<int>(s.cameraRecords.size()) || s.cameraRecords[slot].node < 0)
        return nullptr;
    return &s.cameraRecords[static_cast<size_t>(slot)];
}

EMapCameraNode& cameraNode(EMapState& s, const CameraRecord& r)
{
    return s.nodes.cameras[static_cast<size_t>(r.node)];
}

void openForEvent(EMapState& s, CameraRecord& r)
{
    r.videoOpen = true;
    s.frameChanged = true;
    if (s.maxVideo)
        r.maximized = true;
}

} // namespace

double Round4(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

void EnterChildMap(EMapState& s, int slot)
{
    if (slot < 0 || slot >= static_cast<int>(s.groupRecords.size()) || s.groupRecords[slot].node < 0)
        return;
    s.currentGroup = s.groupRecords[static_cast<size_t>(slot)].node;
    s.groupChanged = true;
}

void GoHome(EMapState& s)
{
    s.currentGroup = 0;
    s.groupChanged = true;
}

void GoUp(EMapState& s)
{
    // A current map out of range, or one whose parent is -1, leaves the view unchanged. The home
    // map's parent index is 0, so GoUp on home stays on home but still asks for a rebuild.
    if (!validGroup(s, s.currentGroup)
        || s.nodes.groups[static_cast<size_t>(s.currentGroup)].iParentIndex < 0)
        return;
    s.currentGroup = s.nodes.groups[static_cast<size_t>(s.currentGroup)].iParentIndex;
    s.groupChanged = true;
}

std::vector<int> RebuildDisplay(EMapState& s)
{
    std::vector<int> connected;
    // Connected slots are collected before the records are reset, because the window must
    // disconnect them under their old slot numbers.
    for (size_t b = 0; b < s.cameraRecords.size(); ++b)
        if (s.cameraRecords[b].node >= 0 && s.cameraRecords[b].connected)
            connected.push_back(static_cast<int>(b));
    s.groupRecords.assign(1, GroupRecord {});
    s.cameraRecords.assign(1, CameraRecord {});
    const int g = s.currentGroup;
    if (!validGroup(s, g))
        return connected;
    const double w = s.areaWidth, h = s.areaHeight;

    const int maps = CountChildMaps(s.nodes, g);
    if (maps > 0) {
        s.groupRecords.assign(static_cast<size_t>(maps), GroupRecord {});
        Cursor cursor;
        size_t r = 0;
        for (size_t i = 1; i < s.nodes.groups.size() && r < s.groupRecords.size(); ++i) {
            auto& n = s.nodes.groups[i];
            if (n.iParentIndex != g)
                continue;
            if (unplaced(n.dMapX, n.dMapY))
                cursor.place(w, h, n.dMapX, n.dMapY);
            if (unplaced(n.dSMapX, n.dSMapY)) {
                // The default small-map centre puts the 4050 × 3150 box in the bottom-right
                // corner: (14760 − 4050 + 2025) / 14760 = 12735 / 14760 gives 0.8628.
                n.dSMapX = Round4((w - kSubMapWidth + kSubMapWidth / 2) / w);
                n.dSMapY = Round4((h - kSubMapHeight + kSubMapHeight / 2) / h);
            }
            s.groupRecords[r++].node = static_cast<int>(i);
            n.dIconX = w * n.dMapX;
            n.dIconY = h * n.dMapY;
            n.dSubMapX = w * n.dSMapX;
            n.dSubMapY = h * n.dSMapY;
        }
    }

    const int cams = CountCameras(s.nodes, g);
    if (cams > 0) {
        s.cameraRecords.assign(static_cast<size_t>(cams), CameraRecord {});
        Cursor cursor;
        size_t b = 0;
        for (size_t i = 0; i < s.nodes.cameras.size() && b < s.cameraRecords.size(); ++i) {
            auto& c = s.nodes.cameras[i];
            if (c.iGroupIndex != g)
                continue;
            auto& rec = s.cameraRecords[b++];
            rec.node = static_cast<int>(i);
            // With dInfoX at -1 the centre comes out negative, and it is replaced below by the
            // centre of the laid-out frame.
            c.dFrameCenterX = w * c.dInfoX;
            c.dFrameCenterY = h * c.dInfoY;
            if (unplaced(c.dMapX, c.dMapY))
                cursor.place(w, h, c.dMapX, c.dMapY);
            rec.icon = centredIcon(w * c.dMapX, h * c.dMapY);
            rec.frame = NormalFrameRect(s, rec);
            if (!(c.dFrameCenterX > 0)) {
                c.dFrameCenterX = rec.frame.left + rec.frame.width / 2;
                c.dFrameCenterY = rec.frame.top + rec.frame.height / 2;
            }
        }
    }
    return connected;
}

RectT NormalFrameRect(const EMapState& s, const CameraRecord& r)
{
    // Each side of the frame is 45% of the area side, rounded: 14760 × 0.45 = 6642 and 10080 ×
    // 0.45 = 4536.
    const double fw = std::round(s.areaWidth * kFrameShare), fh = std::round(s.areaHeight * kFrameShare);
    const auto& c = s.nodes.cameras[static_cast<size_t>(r.node)];
    if (c.dInfoX > 0)
        return { s.areaWidth * c.dInfoX - fw / 2, s.areaHeight * c.dInfoY - fh / 2, fw, fh };
    return { r.icon.left + r.icon.width, r.icon.top, fw, fh };
}

RectT MaximisedFrameRect(const EMapState& s)
{
    return { 0, 0, s.areaWidth, s.areaHeight };
}

bool ShownMaximised(const EMapState&, const CameraRecord& r)
{
    return r.shownMaximised;
}

PointT GroupIconCentre(const EMapState& s, int slot)
{
    const auto& n = s.nodes.groups[static_cast<size_t>(s.groupRecords[static_cast<size_t>(slot)].node)];
    return { n.dIconX, n.dIconY };
}

PointT CameraIconCentre(const EMapState& s, const CameraRecord& r)
{
    const auto& c = s.nodes.cameras[static_cast<size_t>(r.node)];
    return { s.areaWidth * c.dMapX, s.areaHeight * c.dMapY };
}

void CameraClick(EMapState& s, int slot, int64_t nowMs)
{
    s.selectedCamera = slot;
    CameraRecord* r = record(s, slot);
    if (!r)
        return;
    auto& node = cameraNode(s, *r);
    // A click clears the camera's alert. With maximise on, it also undocks the frame and restarts
    // its time-out from now.
    node.bAlert = false;
    if (s.maxVideo) {
        r->docked = false;
        node.alertMonoMs = nowMs;
    }
    ToggleFrame(s, slot, true);
}

void ToggleFrame(EMapState& s, int slot, bool byOperator)
{
    CameraRecord* r = record(s, slot);
    if (!r)
        return;
    r->videoOpen = !r->videoOpen;
    // Only an operator toggle with maximise off docks the frame with it: opening docks it and
    // closing undocks it.
    if (byOperator && !s.maxVideo)
        r->docked = r->videoOpen;
    if (s.maxVideo && !r->maximized)
        r->maximized = true;
    s.frameChanged = true;
}

void SwitchClick(EMapState& s, int index, int64_t nowMs)
{
    if (index == 0) {
        s.autoSwitch = !s.autoSwitch;
        return;
    }
    if (index != 1)
        return;
    s.maxVideo = !s.maxVideo;
    if (s.selectedCamera < 0)
        return;
    // Switching the mode undocks and un-maximises every record and restarts the selected camera's
    // time-out. No frameChanged is set here, so frames take the new layout at the next
    // frame-manager run.
    for (auto& r : s.cameraRecords) {
        r.docked = false;
        r.maximized = false;
    }
    if (CameraRecord* r = record(s, s.selectedCamera))
        cameraNode(s, *r).alertMonoMs = nowMs;
}

void DockClick(EMapState& s, int slot)
{
    if (CameraRecord* r = record(s, slot))
        r->docked = !r->docked;
}

void VideoDoubleClick(EMapState& s, int slot, int64_t nowMs)
{
    CameraRecord* r = record(s, slot);
    if (!r || (r->shownMaximised && s.maxVideo))
        return;
    // With maximise on, a frame flagged maximised but not yet shown maximised is closed instead,
    // with videoState 2 so a later tick repaints the map.
    if (r->maximized && s.maxVideo) {
        r->videoOpen = false;
        r->videoState = 2;
    }
    if (s.maxVideo) {
        r->docked = false;
        cameraNode(s, *r).alertMonoMs = nowMs;
    }
    r->maximized = r->shownMaximised ? false : !r->maximized;
    s.frameChanged = true;
    s.selectedCamera = slot;
}

int RecordOfChannel(const EMapState& s, int channelCode)
{
    // Only the first camera node with the code counts: when that node has no record on the shown
    // map the result is -1, even if a later node with the same code is shown.
    const int node = CameraOfChannel(s.nodes, channelCode);
    if (node < 0)
        return -1;
    for (size_t b = 0; b < s.cameraRecords.size(); ++b)
        if (s.cameraRecords[b].node == node)
            return static_cast<int>(b);
    return -1;
}

void AlertChannel(EMapState& s, int channelCode, int32_t type, int64_t eventTime, int64_t nowMs)
{
    const int n = CameraOfChannel(s.nodes, channelCode);
    if (n < 0)
        return;
    auto& node = s.nodes.cameras[static_cast<size_t>(n)];
    node.alertMonoMs = nowMs;
    node.bAlert = true;
    node.lEventTime = eventTime;
    node.lEventType = type;
    const int g = MapOfChannel(s.nodes, channelCode);
    // Jumps only to a different map, and only when no jump happened yet or the last one was more
    // than 10 000 ms ago: a jump at 5000 blocks the next until 15 001. MapOfChannel gives 0 for a
    // camera on no child map, so auto switch then goes home.
    if (s.autoSwitch && (!s.lastJumpMs || nowMs - *s.lastJumpMs > kAlertHoldMs) && g != s.currentGroup) {
        s.currentGroup = g;
        s.jumpChannel = channelCode;
        s.lastJumpMs = nowMs;
        // The jump channel's frame is opened by Tick after the rebuild, because the records of the
        // new map do not exist yet.
        s.groupChanged = true;
        return;
    }
    CameraRecord* r = record(s, RecordOfChannel(s, channelCode));
    // With no record on the shown map, or a frame already visible, only the alert mark on the node
    // remains.
    if (!r || r->visible)
        return;
    if (s.autoSwitch) {
        s.jumpChannel = channelCode;
        s.lastJumpMs = nowMs;
    }
    openForEvent(s, *r);
}

ConnectRoute LayConnectLines(EMapState& s, int slot)
{
    CameraRecord& r = s.cameraRecords[static_cast<size_t>(slot)];
    auto& node = cameraNode(s, r);
    const ConnectRoute route
        = RouteConnectLines(CameraIconCentre(s, r), { node.dFrameCenterX, node.dFrameCenterY }, r.frame);
    node.dLinkX = route.link.x;
    node.dLinkY = route.link.y;
    return route;
}

std::vector<FrameAction> ManageFrames(EMapState& s)
{
    std::vector<FrameAction> actions;
    for (size_t b = 0; b < s.cameraRecords.size(); ++b) {
        CameraRecord& r = s.cameraRecords[b];
        if (r.node < 0)
            continue;
        const int slot = static_cast<int>(b);
        // visible only copies videoOpen here, so a frame opened by a handler becomes visible at
        // the next frame-manager run.
        r.visible = r.videoOpen;
        if (!r.videoOpen) {
            if (r.connected) {
                actions.push_back({ FrameAction::Disconnect, slot });
                r.videoState = 2;
                r.connected = false;
            }
            continue;
        }
        // Only a frame that is not connected yet is connected: a running stream is kept.
        if (!r.connected) {
            actions.push_back({ FrameAction::Connect, slot });
            r.connected = true;
            r.videoState = 1;
        }
        // A frame is maximised by its own flag or by the global switch; only a normal-sized frame
        // gets connect lines.
        if (r.maximized || s.maxVideo) {
            r.frame = MaximisedFrameRect(s);
            r.shownMaximised = true;
        } else {
            r.frame = NormalFrameRect(s, r);
            r.shownMaximised = false;
            LayConnectLines(s, slot);
        }
    }
    return actions;
}

void CloseTimedOutFrames(EMapState& s, int64_t nowMs)
{
    for (auto& r : s.cameraRecords) {
        if (r.node < 0 || !r.visible || r.docked || !r.videoOpen)
            continue;
        if (nowMs - cameraNode(s, r).alertMonoMs > kAlertHoldMs) {
            r.videoOpen = false;
            s.frameChanged = true;
        }
    }
}

int NextRingRadius(int radius)
{
    // Values outside 200-600 restart at 200: 600 gives 700, 700 gives 200, and the initial 0 gives
    // 200.
    return radius < kRingMin || radius > kRingMax - kRingStep ? kRingMin : radius + kRingStep;
}

TickResult Tick(EMapState& s, int64_t nowMs)
{
    TickResult t;
    if (s.groupChanged) {
        s.groupChanged = false;
        // The old map's connected slots become disconnects first, so the window releases them
        // before it reuses frames for the new map's records.
        for (int slot : RebuildDisplay(s))
            t.actions.push_back({ FrameAction::Disconnect, slot });
        t.rebuilt = true;
        t.repaint = true;
        if (s.autoSwitch) {
            // ToggleFrame opens the jump channel's frame as a non-operator toggle, so the frame
            // stays undocked and can time out.
            const int slot = RecordOfChannel(s, s.jumpChannel);
            if (slot >= 0)
                ToggleFrame(s, slot, false);
        }
    }
    if (s.frameChanged) {
        s.frameChanged = false;
        const auto a = ManageFrames(s);
        t.actions.insert(t.actions.end(), a.begin(), a.end());
    }
    // Runs after the frame manager, so a frame closed here is hidden and disconnected on a later
    // tick, through frameChanged.
    CloseTimedOutFrames(s, nowMs);

    s.ringRadius = NextRingRadius(s.ringRadius);
    for (auto& r : s.cameraRecords)
        if (r.node >= 0 && r.videoState == 2) {
            r.videoState = 0;
            t.repaint = true;
            break;
        }
    for (auto& r : s.cameraRecords) {
        if (r.node < 0)
            continue;
        const auto& c = s.nodes.cameras[static_cast<size_t>(r.node)];
        if (c.bAlert)
            t.circles.push_back({ CameraIconCentre(s, r), static_cast<double>(s.ringRadius) });
        if (r.videoOpen && r.visible && !r.shownMaximised) {
            // Two fixed rings of 100 and 200 twips mark the connect point of each open frame of
            // normal size.
            t.circles.push_back({ { c.dLinkX, c.dLinkY }, 100 });
            t.circles.push_back({ { c.dLinkX, c.dLinkY }, 200 });
        }
    }
    // Free records show no icon: nothing rings around them.
    for (size_t g = 0; g < s.groupRecords.size(); ++g)
        if (s.groupRecords[g].node >= 0 && AlertBelow(s.nodes, s.groupRecords[g].node))
            t.circles.push_back(
                { GroupIconCentre(s, static_cast<int>(g)), static_cast<double>(s.ringRadius) });
    if (!t.circles.empty())
        t.repaint = true;
    return t;
}

} // namespace viewer::emap
