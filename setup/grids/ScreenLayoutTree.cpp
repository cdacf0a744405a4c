/*
 * Builds the flat node list of the screen-layout tree. Each node names its parent by key, and add
 * drops any key that is already present, so the first placement of a key wins. Nodes are added in
 * a fixed order: the top node, monitors 1 to screenCount, video-wall nodes, then the windows
 * monitor by monitor. This way every parent precedes its children.
 */
#include "setup/grids/ScreenLayoutTree.h"

#include "common/lang/LangText.h"

#include <algorithm>

namespace setup::grids {

using Module_PublicFunction::GetLangText;

std::vector<TreeNode> ScreenLayoutDisplayTree(
    const Module_DB_Access::ScreenLayoutRecord& layout, int screenCount, bool videoWallEdition)
{
    std::vector<TreeNode> nodes;
    const auto has = [&nodes](const QString& key) {
        return std::any_of(nodes.begin(), nodes.end(), [&key](const TreeNode& n) { return n.key == key; });
    };
    // Duplicate keys are silently skipped, for example a second video-wall entry with the same
    // wall number.
    const auto add = [&](const QString& parent, const QString& key, const QString& text, int picture) {
        if (!has(key))
            nodes.push_back({ parent, key, text, picture });
    };
    const auto monitorKey = [](int v) { return QStringLiteral("Screen-") + QString::number(v); };

    add({}, QStringLiteral("ScreenLayout"), GetLangText(458), 1);
    for (int v = 1; v <= screenCount; ++v)
        add(QStringLiteral("ScreenLayout"), monitorKey(v),
            GetLangText(436) + QLatin1Char('-') + QString::number(v), 3);

    // Marks monitors that carry a video wall. A screenCount of zero or less gives an empty vector,
    // and no windows are placed.
    std::vector<bool> taken(static_cast<size_t>(std::max(screenCount, 0)), false);
    if (videoWallEdition) {
        for (size_t i = 0; i < layout.Form_VideoWall.size(); ++i) {
            const int m = layout.Form_VideoWall[i];
            // Entry i describes monitor i+2. For example, entry 0 holding 3 with three screens
            // puts node "VW3" under "Screen-2" and marks monitor 2 taken.
            const int monitor = static_cast<int>(i) + 2;
            if (m > 1 && m <= screenCount && monitor <= screenCount) {
                taken[monitor - 1] = true;
                add(monitorKey(monitor), QStringLiteral("VW") + QString::number(m),
                    GetLangText(752) + QStringLiteral(" # ") + QString::number(m), 7);
            }
        }
    }

    struct Window {
        int16_t monitor;
        QString key;
        QString text;
    };
    std::vector<Window> windows = {
        { layout.Form_MainViewer, QStringLiteral("Form_MainViewer"), GetLangText(45) },
        { layout.Form_EventMonitor, QStringLiteral("Form_EventMonitor"), GetLangText(101) },
        { layout.Form_EMapView, QStringLiteral("Form_EMapView"), GetLangText(103) },
        { layout.Form_PlayBack, QStringLiteral("Form_PlayBack"), GetLangText(102) },
    };
    if (videoWallEdition)
        windows.push_back({ layout.Form_Console, QStringLiteral("Form_Console"), GetLangText(749) });
    // The console window is listed only in the video-wall edition, while the KDV console is always
    // listed.
    windows.push_back({ layout.Form_KDVConsole, QStringLiteral("Form_KDVConsole"), GetLangText(839) });
    for (size_t i = 0; i < layout.Form_FullScreen.size(); ++i)
        windows.push_back({ layout.Form_FullScreen[i], QStringLiteral("FS") + QString::number(i),
            GetLangText(438) + QStringLiteral(" #") + QString::number(i + 1) });

    for (int v = 1; v <= screenCount; ++v)
        for (const Window& w : windows)
            if (w.monitor == v)
                add(monitorKey(taken[v - 1] ? 1 : v), w.key, w.text, 7);
    return nodes;
}

} // namespace setup::grids
