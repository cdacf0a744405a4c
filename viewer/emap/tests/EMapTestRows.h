/*
 * Builds one map row and one camera row for the e-map tests from only the fields those tests use.
 */
#pragma once
// Rows of the e-map tables for tests.
#include "viewer/emap/EMapNodes.h"

namespace viewer::emap::test {

// x and y default to 0, which the state treats as not placed.
inline GroupRow Map(int type, int id, std::string name, std::string parent, double x = 0, double y = 0)
{
    GroupRow r;
    // Numbers are narrowed to the rows' int16_t fields.
    r.iMap_Type = static_cast<int16_t>(type);
    r.iMap_ID = static_cast<int16_t>(id);
    r.sName = std::move(name);
    r.sParent = std::move(parent);
    r.dMapX = x;
    r.dMapY = y;
    return r;
}

inline IconRow Cam(int kdt, int ch, std::string parent, double x = 0, double y = 0)
{
    IconRow r;
    r.iKDT = static_cast<int16_t>(kdt);
    r.iChannel = static_cast<int16_t>(ch);
    r.sParent = std::move(parent);
    r.dMapX = x;
    r.dMapY = y;
    return r;
}

} // namespace viewer::emap::test
