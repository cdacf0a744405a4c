#include "viewer/main/MainViewerLogic.h"

#include <QStringList>

#include <cmath>

namespace viewer::main {

TabRowLayout ChangeMenuPosition(int index)
{
    TabRowLayout L;
    const bool lowerChosen = index > 2;
    for (int i : kSideTabs) {
        const bool upperRow = i <= 2;
        const bool front = upperRow != lowerChosen;
        const int shape = front ? 350 : 35;
        L.shapeTop[static_cast<size_t>(i)] = shape;
        L.labelTop[static_cast<size_t>(i)] = lowerChosen ? shape : shape + 15;
    }
    switch (index) {
    case 0:
    case 3:
        L.markerLeft = 10;
        break;
    case 1:
    case 4:
        L.markerLeft = 1100;
        break;
    case 2:
    case 9:
        L.markerLeft = 2180;
        break;
    default:
        break;
    }
    return L;
}

int SideTabColumn(int index)
{
    switch (index) {
    case 0:
    case 3:
        return 0;
    case 1:
    case 4:
        return 1;
    default:
        return 2;
    }
}

std::string BuildDefaultStartChannelList(const Module_DB_Access::KDTArray& kdt, int lastSplit)
{
    std::string out;
    int search = 0;
    for (int j = 0; j < 64; ++j) {
        int code = -1;
        if (j < lastSplit) {
            for (int k = search / 64; k < Module_DB_Access::kMaxKDT && code < 0; ++k) {
                const auto& s = kdt[static_cast<size_t>(k)];
                const int first = k == search / 64 ? search % 64 : 0;
                const int last = std::min<int>(s.iKDT_Maxchannel, Module_DB_Access::kMaxChannel);
                for (int l = first; l < last; ++l)
                    if (!s.sSub_CH_IP[static_cast<size_t>(l)].empty()) {
                        code = k * 64 + l;
                        break;
                    }
            }
            if (code >= 0)
                search = code + 1;
        }
        if (j > 0)
            out += ',';
        out += std::to_string(code);
    }
    return out;
}

std::string BuildKeptLayout(const std::array<int32_t, 64>& paneChannels, int split)
{
    std::string out;
    for (int i = 0; i < 64; ++i) {
        if (i > 0)
            out += ',';
        out += std::to_string(i < split ? paneChannels[static_cast<size_t>(i)] : -1);
    }
    return out;
}

bool HasAnyChannel(std::string_view list)
{
    size_t pos = 0;
    while (pos <= list.size()) {
        const size_t comma = list.find(',', pos);
        const std::string_view item
            = list.substr(pos, comma == std::string_view::npos ? list.npos : comma - pos);
        if (item != "-1")
            return true;
        if (comma == std::string_view::npos)
            break;
        pos = comma + 1;
    }
    return false;
}

int CountConfiguredChannels(const Module_DB_Access::KDTArray& kdt)
{
    int n = 0;
    for (const auto& s : kdt)
        for (int l = 0; l < std::min<int>(s.iKDT_Maxchannel, Module_DB_Access::kMaxChannel); ++l)
            if (!s.sSub_CH_IP[static_cast<size_t>(l)].empty())
                ++n;
    return n;
}

QString ClampDwell(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || v >= 300)
        return QStringLiteral("300");
    if (v < 5)
        return QStringLiteral("5");
    return text;
}

int EventPictureOfWord(std::string_view w)
{
    static constexpr std::array<std::string_view, 13> words { "MD", "DI", "THREAT", "THREAT_RESET",
        "OBJECT_LOSS", "OBJECT_LOSS_RESET", "TRIPLE_WIRE", "OBJECT_COUNT", "UNATTENDED_OBJECT",
        "UNATTENDED_OBJECT_RESET", "MANUAL", "FACE_COUNT", "CUSTOM" };
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] == w)
            return static_cast<int>(i) + 1;
    return 14;
}

int EventPictureOfCode(int32_t code)
{
    // Only what the window itself knows; the service form's own table takes precedence.
    switch (code) {
    case 2001:
    case 8193:
        return 1; // motion
    case 4101:
        return 11; // manual
    default:
        return 14;
    }
}

int CpuBarValue(const QString& loadText)
{
    int i = 0;
    const QString t = loadText.trimmed();
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        ++i;
    while (i < t.size() && (t[i].isDigit() || t[i] == '.'))
        ++i;
    bool ok = false;
    const double v = t.left(i).toDouble(&ok);
    if (!ok)
        return 0;
    if (v < 0)
        return 1;
    if (v > 100)
        return 100;
    return static_cast<int>(std::lround(v));
}

} // namespace viewer::main
