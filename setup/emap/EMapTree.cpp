/*
 * Turns the map rows, icon records and recorder table into a flat list of nodes, each naming its
 * parent by key. The main node comes first, then group, recorder and camera-group maps in that
 * order, then rows of unknown type, then camera channels. A key set turns away duplicates, so the
 * first node added with a key keeps it. FindNode and ParentNode search that list linearly.
 */
#include "setup/emap/EMapTree.h"

#include "common/log/Module_Log.h"

#include <algorithm>
#include <unordered_set>

namespace setup::emap {
namespace {

constexpr std::string_view kLabel = "Form_Initial - BuildEmapTreeView";

// The keys already in the tree, so a rebuild of a thousand channels stays linear.
struct Builder {
    Tree tree;
    std::unordered_set<std::string> keys;

    bool has(const std::string& key) const { return keys.contains(key); }
    void add(TreeNode node)
    {
        // A duplicate key is logged and the new node is dropped.
        if (!keys.insert(node.key).second) {
            Module_Log::LogError(kLabel, "the key " + node.key + " is already in the tree");
            return;
        }
        tree.push_back(std::move(node));
    }
};

// A recorder map hangs under the main node when sParent names it, else under the first group row
// whose name matches, else under the main node.
std::string recorderParent(const GroupRows& groups, const EMapGroupInfo& row)
{
    if (row.sParent == kMainKey)
        return std::string(kMainKey);
    for (size_t k = 1; k < groups.size(); ++k)
        if (groups[k].iMap_Type == 1 && groups[k].sName == row.sParent)
            return MapKey(1, groups[k].iMap_ID);
    return std::string(kMainKey);
}

} // namespace

int ChannelCount(const KDTInfo& kdt)
{
    // Keeps the channel loop within 0..kMaxChannel even for a negative or oversized count.
    return std::clamp<int>(kdt.iKDT_Maxchannel, 0, kMaxChannel);
}

std::optional<int> ServerOf(int recorder)
{
    // Recorder numbers are 1-based: 1 gives server 0, kMaxKDT gives kMaxKDT-1, and anything
    // outside gives none.
    if (recorder < 1 || recorder > kMaxKDT)
        return std::nullopt;
    return recorder - 1;
}

Tree BuildTree(
    const GroupRows& groups, const IconRecords& icons, const Recorders& kdt, std::string_view mainText)
{
    Builder b;
    b.tree.reserve(groups.size() + 64);
    b.add({ std::string(kMainKey), std::string(mainText), {}, Picture::Globe, 0 });
    // Camera groups look up their recorder with b.has, so recorder maps (type 2) must be added
    // before type 3.
    for (int16_t type : { 1, 2, 3 }) {
        for (size_t r = 1; r < groups.size(); ++r) {
            const auto& row = groups[r];
            if (row.iMap_Type != type)
                continue;
            TreeNode node { MapKey(type, row.iMap_ID), row.sName, {}, 0, static_cast<int>(r) };
            if (type == 1) {
                node.parentKey = kMainKey;
                node.picture = Picture::Group;
            } else if (type == 2) {
                node.parentKey = recorderParent(groups, row);
                node.picture = Picture::Recorder;
            } else {
                // A camera group's sParent must be a recorder key already in the tree; otherwise
                // the group is logged and placed under the main node.
                const bool known = KindOfKey(row.sParent) == NodeKind::Recorder && b.has(row.sParent);
                if (!known)
                    Module_Log::LogError(kLabel, "camera group " + row.sName + " names no recorder map");
                node.parentKey = known ? row.sParent : std::string(kMainKey);
                node.picture = Picture::CameraGroup;
            }
            b.add(std::move(node));
        }
    }
    // Rows of an unknown type stay visible under the top node, so they can be removed.
    for (size_t r = 1; r < groups.size(); ++r) {
        const auto& row = groups[r];
        if (row.iMap_Type >= 1 && row.iMap_Type <= 3)
            continue;
        Module_Log::LogError(
            kLabel, "map " + row.sName + " has the unknown type " + std::to_string(row.iMap_Type));
        // Keyed by row index, so row 7 gives "U7".
        b.add({ "U" + std::to_string(r), row.sName, std::string(kMainKey), Picture::Group,
            static_cast<int>(r) });
    }
    for (int i = 0; i < kMaxKDT; ++i) {
        const auto& rec = kdt[i];
        // Recorders with no address are skipped, as are channels with no address or no parent
        // name.
        if (rec.sKDT_IP.empty())
            continue;
        for (int j = 0; j < ChannelCount(rec); ++j) {
            if (rec.sSub_CH_IP[j].empty())
                continue;
            const auto& p = icons[i].iconSlots[j].sParent;
            if (p.empty())
                continue;
            std::string parent;
            // The first qualifying row named like the icon's parent wins: a recorder map only when
            // its ID equals this recorder's number, or any camera group.
            for (size_t k = 1; k < groups.size() && parent.empty(); ++k) {
                const auto& g = groups[k];
                if (g.sName != p)
                    continue;
                if (g.iMap_Type == 2 && g.iMap_ID == rec.iKDT_Num)
                    parent = MapKey(2, g.iMap_ID);
                else if (g.iMap_Type == 3)
                    parent = MapKey(3, g.iMap_ID);
            }
            // Channels whose parent map is missing or was not added are left out; channel nodes
            // carry row -1.
            if (parent.empty() || !b.has(parent))
                continue;
            b.add({ ChannelKey(rec.iKDT_Num, rec.iSub_Channel[j]), rec.sSub_CH_Name[j], parent,
                Picture::Camera, -1 });
        }
    }
    return std::move(b.tree);
}

const TreeNode* FindNode(const Tree& tree, std::string_view key)
{
    const auto it = std::ranges::find(tree, key, &TreeNode::key);
    return it == tree.end() ? nullptr : &*it;
}

const TreeNode* ParentNode(const Tree& tree, std::string_view key)
{
    const auto* n = FindNode(tree, key);
    // Null for an unknown key, for a node with no parent such as the main node, or when the parent
    // key is not in the tree.
    return n && !n->parentKey.empty() ? FindNode(tree, n->parentKey) : nullptr;
}

} // namespace setup::emap
