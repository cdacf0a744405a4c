#pragma once
// The screen-layout tree of page 7 as data: a top node, one node per monitor and under each
// the viewer windows stored on it. Rebuilt whole from the working screen layout.
#include "common/views/ViewRecords.h"

#include <QString>

#include <vector>

namespace setup::grids {

struct TreeNode {
    QString parentKey; // empty for the top node
    QString key;
    QString text;
    int picture = 0; // position in the device image list
};

std::vector<TreeNode> ScreenLayoutDisplayTree(
    const Module_DB_Access::ScreenLayoutRecord& layout, int screenCount, bool videoWallEdition);

} // namespace setup::grids
