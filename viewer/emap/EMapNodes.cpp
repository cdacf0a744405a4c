/*
 * Turns the rows of the two e-map tables into the node model and answers lookups on it. BuildNodes
 * pads each map name with one space on each side and resolves each map's parent to an index among
 * the maps built so far; GroupIndexForName strips that padding again when it matches. Camera nodes
 * carry a recorder and channel code and the index of the map they name, and the counting, channel
 * and alert queries all work on those indexes.
 */
#include "viewer/emap/EMapNodes.h"

#include <algorithm>
#include <charconv>

namespace viewer::emap {
namespace {

// Strips one space from each end only when both ends are spaces: " Lobby " gives "Lobby"; a
// one-character name is returned unchanged.
std::string_view unpadded(std::string_view padded)
{
    if (padded.size() >= 2 && padded.front() == ' ' && padded.back() == ' ')
        return padded.substr(1, padded.size() - 2);
    return padded;
}

// An empty limit means the whole list; a limit past the end is cut to the size.
size_t bound(const std::vector<EMapGroupNode>& groups, std::optional<size_t> limit)
{
    return std::min(groups.size(), limit.value_or(groups.size()));
}

} // namespace

int16_t ChannelCode(int kdt, int channel)
{
    // Recorder 2, channel 3 gives 1 × 64 + 2 = 66; recorder 16, channel 64 gives 1023, well inside
    // int16_t.
    return static_cast<int16_t>((kdt - 1) * kChannelsPerRecorder + (channel - 1));
}

int16_t GroupIndexForName(
    const std::vector<EMapGroupNode>& groups, std::string_view name, std::optional<size_t> limit)
{
    const size_t n = bound(groups, limit);
    for (size_t i = 0; i < n; ++i)
        if (unpadded(groups[i].sName) == name)
            return static_cast<int16_t>(i);
    return -1;
}

int16_t SpecialGroupIndex(
    const std::vector<EMapGroupNode>& groups, std::string_view parent, std::optional<size_t> limit)
{
    // Text that is not "S" followed by at least one character gives -1, so the caller falls back
    // to a name lookup.
    if (parent.size() < 2 || parent.front() != 'S')
        return -1;
    int id = 0;
    const auto digits = parent.substr(1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (ec != std::errc {} || end != digits.data() + digits.size())
        return -1;
    const size_t n = bound(groups, limit);
    for (size_t i = 0; i < n; ++i)
        if (groups[i].iMap_Type == EMapNodeType::Recorder && groups[i].iMap_ID == id)
            return static_cast<int16_t>(i);
    // Well-formed "S" text whose recorder map is not among the searched maps gives 0, so the map
    // hangs under index 0 instead of falling back to a name match.
    return 0;
}

EMapNodes BuildNodes(const std::vector<GroupRow>& groups, const std::vector<IconRow>& icons)
{
    EMapNodes nodes;
    nodes.groups.reserve(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        const GroupRow& row = groups[i];
        EMapGroupNode node;
        node.iMap_Type = static_cast<EMapNodeType>(row.iMap_Type);
        node.iMap_ID = row.iMap_ID;
        node.sName = " " + row.sName + " ";
        node.dMapX = row.dMapX;
        node.dMapY = row.dMapY;
        node.dSMapX = row.dSMapX;
        node.dSMapY = row.dSMapY;
        node.sMap_Path = row.sMap_Path;
        nodes.groups.push_back(node);
        // Parents are looked up among the maps read so far, this one included.
        int16_t parent = 0;
        // Index 0 keeps parent 0. For later maps the limit i + 1 covers only the maps built so
        // far, this one included, so a name carried only by a later map is not found and gives -1.
        if (i > 0) {
            parent = SpecialGroupIndex(nodes.groups, row.sParent, i + 1);
            if (parent < 0)
                parent = GroupIndexForName(nodes.groups, row.sParent, i + 1);
            if (parent == static_cast<int16_t>(i))
                parent = -1; // its own parent: a loop, shown nowhere
        }
        nodes.groups.back().iParentIndex = parent;
    }
    nodes.cameras.reserve(icons.size());
    for (const IconRow& row : icons) {
        EMapCameraNode cam;
        cam.iKDT = row.iKDT;
        cam.iChannel = row.iChannel;
        cam.iChannelCode = ChannelCode(row.iKDT, row.iChannel);
        // Cameras search every map with no limit; a parent name that matches no map gives -1, so
        // the camera is on no map.
        cam.iGroupIndex = GroupIndexForName(nodes.groups, row.sParent);
        cam.dMapX = row.dMapX;
        cam.dMapY = row.dMapY;
        cam.dInfoX = row.dInfoX;
        cam.dInfoY = row.dInfoY;
        nodes.cameras.push_back(cam);
    }
    return nodes;
}

int CountChildMaps(const EMapNodes& nodes, int g)
{
    // Counting starts at index 1, or at the end of an empty list, so the first map never counts as
    // a child, even when its parent index equals g.
    return static_cast<int>(std::count_if(nodes.groups.begin() + std::min<size_t>(1, nodes.groups.size()),
        nodes.groups.end(), [g](const EMapGroupNode& n) { return n.iParentIndex == g; }));
}

int CountCameras(const EMapNodes& nodes, int g)
{
    return static_cast<int>(std::count_if(nodes.cameras.begin(), nodes.cameras.end(),
        [g](const EMapCameraNode& c) { return c.iGroupIndex == g; }));
}

int MapOfChannel(const EMapNodes& nodes, int channelCode)
{
    const int last = static_cast<int>(nodes.groups.size()) - 1;
    for (const auto& c : nodes.cameras)
        if (c.iChannelCode == channelCode && c.iGroupIndex >= 1 && c.iGroupIndex <= last)
            return c.iGroupIndex;
    return 0;
}

int CameraOfChannel(const EMapNodes& nodes, int channelCode)
{
    for (size_t i = 0; i < nodes.cameras.size(); ++i)
        if (nodes.cameras[i].iChannelCode == channelCode)
            return static_cast<int>(i);
    return -1;
}

bool AlertBelow(const EMapNodes& nodes, int g)
{
    if (g < 0 || g >= static_cast<int>(nodes.groups.size()))
        return false;
    // visited stops a parent cycle such as 3 → 4 → 3 from looping; each map is expanded once.
    std::vector<bool> visited(nodes.groups.size(), false);
    std::vector<int> todo { g };
    while (!todo.empty()) {
        const int m = todo.back();
        todo.pop_back();
        if (visited[static_cast<size_t>(m)])
            continue;
        visited[static_cast<size_t>(m)] = true;
        for (const auto& c : nodes.cameras)
            if (c.iGroupIndex == m && c.bAlert)
                return true;
        for (size_t k = nodes.groups.size(); k-- > 1;)
            if (nodes.groups[k].iParentIndex == m && !visited[k])
                todo.push_back(static_cast<int>(k));
    }
    return false;
}

} // namespace viewer::emap
