/*
 * Keeps every view record in one function-local static that is built on first use, and hands out
 * references to its members. Callers read and change those members in place. ResetViewGlobals
 * overwrites the whole set with a default-built one.
 */
#include "common/views/ViewGlobals.h"

namespace Module_DB_Access {
namespace {

struct ViewGlobals {
    ScreenLayoutRecord screenLayout;
    bool screenLayoutFixed = false;
    std::vector<PaneStateRecord> fullScreenPaneState;
    std::vector<PaneStateRecord> videoWallPaneState;
    std::vector<PatternInfo> patterns;
    DefaultStartRecord defaultStart;
    std::vector<FullScreenInfo> fullScreens;
    std::vector<VideoWallInfo> videoWalls;
};

ViewGlobals& globals()
{
    // Every accessor returns a reference into this single object, so all callers share the same
    // lists.
    static ViewGlobals g;
    return g;
}

} // namespace

ScreenLayoutRecord& ScreenLayoutInfo()
{
    return globals().screenLayout;
}
bool& bScreenLayoutFixed()
{
    return globals().screenLayoutFixed;
}
std::vector<PaneStateRecord>& FullScreenPaneState()
{
    return globals().fullScreenPaneState;
}
std::vector<PaneStateRecord>& VideoWallPaneState()
{
    return globals().videoWallPaneState;
}
std::vector<PatternInfo>& PatternList()
{
    return globals().patterns;
}
DefaultStartRecord& DefaultStartInfo()
{
    return globals().defaultStart;
}
std::vector<FullScreenInfo>& FullScreenList()
{
    return globals().fullScreens;
}
std::vector<VideoWallInfo>& VideoWallList()
{
    return globals().videoWalls;
}

void ResetViewGlobals()
{
    // Assigning a new value leaves the object in place, so references taken earlier stay valid and
    // now see the cleared fields.
    globals() = ViewGlobals {};
}

} // namespace Module_DB_Access
