/*
 * Pure decisions about leaving a settings page and about the left menu's colours, plus the detail
 * export file. CheckUnSave decides whether to ask the save question. OnYes or OnNo then map the
 * answer, for the page being left, to an action the caller performs.
 */
#include "setup/grids/PageLeave.h"

#include <fstream>

namespace setup::grids {

LeaveAction CheckUnSave(int pageLeft, int pageChosen, bool okEnabled)
{
    // Staying on the same page, or a disabled OK label, never asks; otherwise only pages 0, 4, 6,
    // 7 and 8 do.
    if (pageLeft == pageChosen || !okEnabled)
        return LeaveAction::None;
    switch (pageLeft) {
    case 0:
    case 4:
    case 6:
    case 7:
    case 8:
        return LeaveAction::AskToSave;
    default:
        return LeaveAction::None;
    }
}

PageApply OnYes(int page)
{
    switch (page) {
    case 0:
        return PageApply::SystemOk;
    case 4:
        return PageApply::EventHandlingOk;
    case 6:
    case 7:
    case 8:
        return PageApply::SaveCheck;
    default:
        return PageApply::None;
    }
}

PageDrop OnNo(int page)
{
    switch (page) {
    case 6:
        return PageDrop::EmapCopies;
    case 7:
        return PageDrop::ScreenLayout;
    case 8:
        return PageDrop::DefaultStart;
    default:
        return PageDrop::None;
    }
}

std::array<MenuEntryLook, kMenuEntries> UpdateMenuIndicate(int chosen)
{
    std::array<MenuEntryLook, kMenuEntries> looks;
    // Every entry starts in the unselected colours; a chosen index outside 0 to 12 leaves all
    // entries that way.
    looks.fill({ QColor(100, 100, 100), QColor(150, 150, 150), QColor(255, 255, 255) });
    if (chosen >= 0 && chosen < kMenuEntries)
        looks[chosen] = { QColor(255, 0, 0), QColor(0, 0, 0), QColor(240, 240, 240) };
    return looks;
}

QString DetailExportFileName(int year, int month, int day)
{
    // Each field is zero-padded, the year to 4 digits and the month and day to 2; wider values are
    // kept whole, not cut.
    return QStringLiteral("DetailExport-%1%2%3.txt")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

std::string DetailExportText(const DetailFacts& facts)
{
    return "OS           : " + facts.osVersion.toStdString() + "\n" + "PCName       : "
        + facts.pcName.toStdString() + "\n" + "HDDSize      : " + std::to_string(facts.hddSizeGb) + " GB\n"
        + "MonitorCount : " + std::to_string(facts.monitorCount) + "\n";
}

std::filesystem::path ExportDetail(
    const std::filesystem::path& appFolder, const DetailFacts& facts, int year, int month, int day)
{
    const std::filesystem::path path = appFolder / DetailExportFileName(year, month, day).toStdString();
    // Binary mode writes "\n" unchanged, and trunc replaces an earlier file with the same name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return {};
    out << DetailExportText(facts);
    out.close();
    // The stream is checked after close, so a failed write or a failed close also gives an empty
    // path.
    return out ? path : std::filesystem::path {};
}

} // namespace setup::grids
