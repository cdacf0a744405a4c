/*
 * Lays out one e-map page as plain data. PaintMap chooses the shown map's group row from the kind
 * of the map key, builds one element per member row or channel through a Painter, and returns the
 * Scene. Each element goes to its stored fractional place, centred on that point and clamped to
 * the canvas. If no place is stored, it takes the next slot of one column grid shared by the whole
 * painting. The marked node's element is then moved to the end of the list with its active
 * pictures, so it draws on top.
 */
#include "setup/emap/EMapCanvas.h"

#include <algorithm>
#include <cstdint>

namespace setup::emap {
namespace {

// Every place is measured against the map picture's rectangle.
const RectF& kMap = Canvas::Map;

// A place of exactly (0,0) counts as none stored, so an icon saved at that corner goes to the grid
// instead.
bool stored(double x, double y)
{
    return x != 0 || y != 0;
}

// Turns map fractions into a twip rectangle centred on the point, after clamping each fraction to
// 0-1. For example, fx 0.5 with a 480-wide icon gives left 9615*0.5-240 = 4567.5.
RectF centredOn(double fx, double fy, SizeF size)
{
    fx = std::clamp(fx, 0.0, 1.0);
    fy = std::clamp(fy, 0.0, 1.0);
    return { kMap.width * fx - size.width / 2 + kMap.left, kMap.height * fy - size.height / 2 + kMap.top,
        size.width, size.height };
}

// The default places of one painting, column by column. Columns that would leave the
// canvas are pulled back onto its right edge, every other one half a row lower, so each
// icon stays reachable.
struct Grid {
    // Both counters start at GridStart; y is the next free row in the current column.
    int32_t x = Canvas::GridStart, y = Canvas::GridStart;

    RectF next(SizeF icon, double labelHeight)
    {
        // Traced with a 480 icon and a 225 label: rows at y 200, 905 … 5840 fit, but the tenth at
        // 6545 would end past 7005. So nine icons fill a column before x moves on by 1700.
        if (y + icon.height + labelHeight > kMap.height) {
            x += Canvas::GridColumn;
            y = Canvas::GridStart;
        }
        double left = x, top = y;
        // Columns from x 10400 on would pass the 9615 width, so left becomes 9135. Odd overflow
        // columns (beyond 7, x 12100) drop by 352, capped at 6525, so overflowing columns stack at
        // two heights.
        if (left + icon.width > kMap.width) {
            const int32_t beyond = (x - Canvas::GridStart) / Canvas::GridColumn;
            left = kMap.width - icon.width;
            top += (beyond % 2) * (Canvas::GridRow / 2);
            top = std::min(top, kMap.height - icon.height);
        }
        // The row advances even for a pulled-back icon, so later icons keep walking down the
        // column.
        y += Canvas::GridRow;
        return { left, top, icon.width, icon.height };
    }
};

// Collects the elements of one painting. The grid is shared by every member placed without a
// stored place, so the order of place calls decides the default positions.
struct Painter {
    const Working& w;
    const Tree& tree;
    const LabelMeasure& measure;
    Scene scene;
    Grid grid;

    CanvasElement& place(CanvasElement e, double fx, double fy, double ix, double iy)
    {
        // Without a measure, a label is 60 twips per character wide and 225 high.
        const SizeF label = measure ? measure(e.caption) : SizeF { 60.0 * e.caption.size(), 225 };
        if (stored(fx, fy)) {
            e.icon = centredOn(fx, fy, Canvas::Icon);
            // A stored icon gets its label centred beneath it; a grid icon gets it left-aligned
            // beneath.
            e.label = { e.icon.left + e.icon.width / 2 - label.width / 2, e.icon.bottom(), label.width,
                label.height };
        } else {
            e.icon = grid.next(Canvas::Icon, label.height);
            e.label = { e.icon.left, e.icon.bottom(), label.width, label.height };
        }
        // The icon is passed so that a label running off the bottom is lifted by the icon's
        // height.
        e.label = KeepLabelInside(e.label, e.icon);
        // The info box is 0.45 of the map each way (4326.75 by 3152.25). It sits centred on its
        // stored place, or else at the icon's top-left.
        const SizeF box { kMap.width * Canvas::InfoScale, kMap.height * Canvas::InfoScale };
        e.info = stored(ix, iy) ? centredOn(ix, iy, box)
                                : RectF { e.icon.left, e.icon.top, box.width, box.height };
        scene.elements.push_back(std::move(e));
        // The returned reference points into scene.elements and holds only until the next
        // push_back.
        return scene.elements.back();
    }

    void smallFrom(const EMapGroupInfo& row)
    {
        scene.small = stored(row.dSMapX, row.dSMapY)
            ? centredOn(row.dSMapX, row.dSMapY, Canvas::Small)
            : RectF { kMap.right() - Canvas::Small.width, kMap.bottom() - Canvas::Small.height,
                  Canvas::Small.width, Canvas::Small.height };
    }

    // The shown map's own row: the last of its type and id.
    std::optional<size_t> mapRow(int16_t type, int id) const
    {
        // Row 0 is the main map and is skipped; a later matching row replaces an earlier one.
        std::optional<size_t> found;
        for (size_t i = 1; i < w.groups.size(); ++i)
            if (w.groups[i].iMap_Type == type && w.groups[i].iMap_ID == id)
                found = i;
        return found;
    }

    void showRow(size_t i)
    {
        scene.mapRow = static_cast<int>(i);
        scene.mapPath = w.groups[i].sMap_Path;
        smallFrom(w.groups[i]);
    }

    // Map rows hanging on the shown map (main or group map).
    void mapMembers(std::string_view parent, bool mainMap)
    {
        // Each row below the main row whose parent matches becomes an element; tag keeps the row
        // number and index the row number less one.
        for (size_t i = 1; i < w.groups.size(); ++i) {
            const auto& g = w.groups[i];
            if (g.sParent != parent)
                continue;
            CanvasElement e;
            e.index = static_cast<int>(i - 1);
            e.tag = static_cast<int>(i);
            // A group row shows the group picture only on the main map; every other member shows
            // the recorder picture.
            e.iconPicture = mainMap && g.iMap_Type == 1 ? Picture::GroupGrey : Picture::RecorderGrey;
            e.caption = std::to_string(g.iMap_ID) + ":" + g.sName;
            e.tooltip = g.sName;
            place(std::move(e), g.dMapX, g.dMapY, g.dInfoX, g.dInfoY);
        }
    }

    void channels(int server, std::string_view onMap)
    {
        const auto& rec = w.kdt[server];
        for (int ch = 0; ch < ChannelCount(rec); ++ch) {
            const auto& icon = w.icons[server].iconSlots[ch];
            // Channels with no IP, or whose icon hangs on another map, are left out.
            if (rec.sSub_CH_IP[ch].empty() || icon.sParent != onMap)
                continue;
            CanvasElement e;
            e.index = ch;
            e.tag = server;
            e.iconPicture = Picture::CameraGrey;
            e.infoPicture = Picture::InfoBoxGrey;
            e.infoVisible = true;
            e.caption = std::to_string(rec.iSub_Channel[ch]) + ":" + rec.sSub_CH_Name[ch];
            e.tooltip = rec.sSub_CH_Name[ch];
            place(std::move(e), icon.dMapX, icon.dMapY, icon.dInfoX, icon.dInfoY);
        }
    }

    // Moves the marked element to the top and draws it active.
    void activate(const std::function<bool(const CanvasElement&)>& is, int icon, int info)
    {
        // Only the first match is taken. Its copy is erased and pushed back so it is last in
        // stacking order. An info picture of 0 keeps the one it had.
        auto it = std::ranges::find_if(scene.elements, is);
        if (it == scene.elements.end())
            return;
        CanvasElement e = *it;
        scene.elements.erase(it);
        e.active = true;
        e.iconPicture = icon;
        if (info)
            e.infoPicture = info;
        scene.elements.push_back(std::move(e));
    }
};

} // namespace

RectF KeepLabelInside(RectF label, const RectF& icon, const RectF& map)
{
    // Each edge is checked once, in this order. A 225-high label at top 6900 ends at 7125 > 7005,
    // so its top becomes 7005-480-120 = 6405.
    if (label.left < 1)
        label.left = 60;
    if (label.right() > map.width)
        label.left = map.width - label.width - 60;
    if (label.bottom() > map.height)
        label.top = map.height - icon.height - 120;
    return label;
}

void FillMainMapPath(GroupRows& groups, const std::filesystem::path& appFolder)
{
    // Only the main row is filled, and only when its path is empty; no change marker is set.
    if (!groups.empty() && groups[0].sMap_Path.empty())
        groups[0].sMap_Path = (appFolder / "MAP" / "Main_Map.jpg").string();
}

Scene PaintMap(const Working& w, const Tree& tree, std::string_view mapKey, std::string_view markedKey,
    const LabelMeasure& measure)
{
    Painter p { w, tree, measure, {}, {} };
    const auto kind = KindOfKey(mapKey);
    const auto* mapNode = FindNode(tree, mapKey);
    const auto* marked = FindNode(tree, markedKey);
    const auto* markedParent = marked ? ParentNode(tree, marked->key) : nullptr;
    const auto markedKind = KindOfKey(markedKey);
    const auto markedId = KeyNumber(markedKey);
    const std::string mapText = mapNode ? mapNode->text : std::string();
    // The kind is set before the early return, so a scene for a missing map node still carries it.
    p.scene.kind = MapTypeOfKind(kind).value_or(-1);
    if (w.groups.empty() || !mapNode)
        return p.scene;

    auto rowActive = [&](int16_t type, std::string_view parent) {
        // The predicate copies parent and markedId so it outlives this call, and reads the row
        // through the element's tag. For types 1 and 2 it matches only non-camera-group elements;
        // for type 3 only camera groups.
        return [&w, type, parent = std::string(parent), markedId](const CanvasElement& e) {
            const auto& g = w.groups[e.tag];
            return !e.cameraGroup == (type != 3) && g.iMap_Type == type && g.sParent == parent
                && g.iMap_ID == markedId;
        };
    };
    // Activates the channel element whose channel number matches the marked key and whose icon
    // hangs on the marked node's parent. Without a channel in the key, or without a parent,
    // nothing changes.
    auto activateChannel = [&](int server) {
        const auto ch = ChannelOfKey(markedKey);
        if (!ch || !markedParent)
            return;
        const auto& rec = w.kdt[server];
        p.activate(
            [&](const CanvasElement& e) {
                return !e.cameraGroup && rec.iSub_Channel[e.index] == ch->channel
                    && w.icons[server].iconSlots[e.index].sParent == markedParent->text;
            },
            Picture::Camera, Picture::InfoBox);
    };

    switch (kind) {
    case NodeKind::Main:
        p.scene.mapRow = 0;
        p.scene.mapPath = w.groups[0].sMap_Path;
        // On the main map, the marked group or recorder is matched by its parent node's key.
        p.mapMembers(kMainKey, true);
        if (markedParent && markedKind == NodeKind::Group)
            p.activate(rowActive(1, markedParent->key), Picture::Group, 0);
        else if (markedParent && markedKind == NodeKind::Recorder)
            p.activate(rowActive(2, markedParent->key), Picture::Recorder, 0);
        break;
    case NodeKind::Group: {
        // A group map finds its row by type 1 and the key's number. Its small map is the main
        // picture, and it is made visible even when no row is found.
        if (const auto row = p.mapRow(1, KeyNumber(mapKey).value_or(-1))) {
            p.showRow(*row);
            p.scene.smallPath = w.groups[0].sMap_Path;
        }
        p.scene.smallVisible = true;
        p.mapMembers(mapText, false);
        // Here the recorder row's parent is compared with the parent node's text, not its key.
        if (markedParent && markedKind == NodeKind::Recorder)
            p.activate(rowActive(2, markedParent->text), Picture::Recorder, 0);
        break;
    }
    case NodeKind::Recorder: {
        const int n = KeyNumber(mapKey).value_or(-1);
        if (const auto row = p.mapRow(2, n)) {
            p.showRow(*row);
            // The small map is the last row named as the recorder row's parent. A recorder on the
            // main map takes the main picture instead.
            for (const auto& g : w.groups)
                if (g.sName == w.groups[*row].sParent)
                    p.scene.smallPath = g.sMap_Path;
            if (w.groups[*row].sParent == kMainKey)
                p.scene.smallPath = w.groups[0].sMap_Path;
        }
        p.scene.smallVisible = true;
        for (size_t i = 1; i < w.groups.size(); ++i) {
            const auto& g = w.groups[i];
            // Camera-group rows are matched against the map key itself, while the channels below
            // are matched against the node's text.
            if (g.sParent != mapKey)
                continue;
            CanvasElement e;
            e.cameraGroup = true;
            e.index = static_cast<int>(i - 1);
            e.tag = static_cast<int>(i);
            e.iconPicture = Picture::CameraGroupGrey;
            e.caption = g.sName;
            e.tooltip = g.sName;
            p.place(std::move(e), g.dMapX, g.dMapY, g.dInfoX, g.dInfoY);
        }
        // Channels are drawn only when the recorder number maps to a server.
        if (const auto server = ServerOf(n)) {
            p.channels(*server, mapText);
            if (markedKind == NodeKind::Channel)
                activateChannel(*server);
        }
        if (markedParent && markedKind == NodeKind::CameraGroup)
            p.activate(
                [&](const CanvasElement& e) {
                    const auto& g = w.groups[e.tag];
                    return e.cameraGroup && g.iMap_Type == 3 && g.sParent == markedParent->key
                        && g.iMap_ID == markedId;
                },
                Picture::CameraGroup, 0);
        break;
    }
    case NodeKind::CameraGroup: {
        const auto* parent = ParentNode(tree, mapKey);
        // A camera-group map draws its recorder's channels; the recorder number comes from the
        // parent node's key, or is -1 without a parent.
        const int n = parent ? KeyNumber(parent->key).value_or(-1) : -1;
        if (const auto row = p.mapRow(3, KeyNumber(mapKey).value_or(-1))) {
            p.showRow(*row);
            for (const auto& g : w.groups)
                if (parent && g.sName == parent->text && g.iMap_ID == n && g.iMap_Type == 2)
                    p.scene.smallPath = g.sMap_Path;
        }
        p.scene.smallVisible = true;
        if (const auto server = ServerOf(n)) {
            p.channels(*server, mapText);
            if (markedKind == NodeKind::Channel)
                activateChannel(*server);
        }
        break;
    }
    default:
        break;
    }
    return p.scene;
}

} // namespace setup::emap
