#pragma once
// Leaving a settings page, the left menu's indicator and the System page's detail export.
#include <QColor>
#include <QString>

#include <array>
#include <filesystem>
#include <string>

namespace setup::grids {

// What leaving a page asks for: nothing, or the save question (text 514).
enum class LeaveAction { None, AskToSave };
// Only pages 0, 4, 6, 7 and 8 hold edits that can be left unsaved; okEnabled: the page's OK
// label is enabled.
LeaveAction CheckUnSave(int pageLeft, int pageChosen, bool okEnabled);
// What Yes and No do on a page: apply it, or drop its edits (pages 6, 7, 8 get their working
// copies back; 0 and 4 keep theirs).
enum class PageApply { SystemOk, EventHandlingOk, SaveCheck, None };
PageApply OnYes(int page);
enum class PageDrop { EmapCopies, ScreenLayout, DefaultStart, None };
PageDrop OnNo(int page);

// The colours of one left-menu entry.
struct MenuEntryLook {
    QColor bar, label, row;
};
inline constexpr int kMenuEntries = 13;
std::array<MenuEntryLook, kMenuEntries> UpdateMenuIndicate(int chosen);

// The computer facts of the detail export.
struct DetailFacts {
    QString osVersion, pcName;
    long long hddSizeGb = 0;
    int monitorCount = 0;
};
// "DetailExport-YYYYMMDD.txt"
QString DetailExportFileName(int year, int month, int day);
// The four lines, UTF-8.
std::string DetailExportText(const DetailFacts& facts);
// Writes (replacing a file of the same day) and returns the file's path; empty on failure.
std::filesystem::path ExportDetail(
    const std::filesystem::path& appFolder, const DetailFacts& facts, int year, int month, int day);

} // namespace setup::grids
