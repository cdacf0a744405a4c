/*
 * Implements clsDBConvert. ConvertDB opens both files with the database password and finds the
 * tables they share by case-insensitive name. It copies each shared table with copyTable inside
 * one transaction on the target, then turns MDROI grids into MotionROI and MotionSettings rows.
 * result_ starts at 1 on each call, and any failed step lowers it to 0 without stopping the rest;
 * pump keeps the progress window answering between steps.
 */
#include "common/db/clsDBConvert.h"

#include "platform/db/DatabasePassword.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace Module_DB_Access {
namespace {

using platform::db::Connection;
using platform::db::Recordset;
using platform::db::Value;

std::string lower(std::string s)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Writes the pending row; when the engine refuses it whole, writes what it can column by
// column so that one bad value costs only its own column.
bool saveRow(Recordset& rs, const std::vector<std::pair<std::string, Value>>& values)
{
    try {
        rs.update();
        return true;
    } catch (const std::exception&) {
        rs.cancelUpdate();
    }
    bool ok = true;
    for (const auto& [name, v] : values) {
        try {
            // Each column gets its own setField and update, so a failing column is cancelled alone
            // and the columns before it stay written.
            rs.setField(name, v);
            rs.update();
        } catch (const std::exception&) {
            rs.cancelUpdate();
            ok = false;
        }
    }
    return ok;
}

} // namespace

void clsDBConvert::pump()
{
    if (progress_)
        progress_->pumpMessages();
}

int32_t clsDBConvert::ConvertDB(const std::filesystem::path& source, const std::filesystem::path& target)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(source, ec) || !std::filesystem::is_regular_file(target, ec))
        return -1;
    result_ = 1;
    try {
        const auto key = platform::db::DatabasePassword();
        source_.open(source, key);
        target_.open(target, key);
    } catch (const std::exception&) {
        // Either open failing closes both files and answers 0 with nothing copied.
        source_.close();
        target_.close();
        return 0;
    }
    try {
        // Lower-case keys let "userdata" in one file meet "UserData" in the other; the source's
        // spelling is the one passed to copyTable.
        std::map<std::string, std::string> targetTables; // lower-case -> name
        for (const auto& t : target_.tableNames()) {
            pump();
            targetTables.emplace(lower(t), t);
        }
        bool hasMotionGrid = false;
        std::vector<std::string> tables;
        for (const auto& t : source_.tableNames()) {
            pump();
            // MDROI is matched by its exact name and converted even though the target has no such
            // table.
            if (t == "MDROI")
                hasMotionGrid = true;
            if (targetTables.contains(lower(t)))
                tables.push_back(t);
        }
        // One transaction: the copy is all or nothing for the target file, and fast.
        platform::db::Transaction transaction(target_);
        for (const auto& t : tables) {
            pump();
            try {
                copyTable(t);
            } catch (const std::exception&) {
                result_ = 0;
            }
        }
        if (hasMotionGrid) {
            try {
                ConvertMotionData(source);
            } catch (const std::exception&) {
                result_ = 0;
            }
        }
        transaction.commit();
    } catch (const std::exception&) {
        result_ = 0;
    }
    source_.close();
    target_.close();
    return result_;
}

void clsDBConvert::copyTable(const std::string& table)
{
    Recordset src, dst;
    src.openTable(source_, table);
    // Only the EventTrigger target is opened with "SN" passed to openTable; every other table gets
    // an empty text there.
    const bool byNumber = table == "EventTrigger";
    dst.openTable(target_, table, byNumber ? "SN" : "");
    std::map<std::string, const platform::db::ColumnInfo*> targetCols;
    const auto targetInfo = target_.columns(table);
    for (const auto& c : targetInfo)
        targetCols.emplace(lower(c.name), &c);
    std::vector<std::string> columns;
    for (const auto& name : src.fieldNames()) {
        // Columns are matched case-insensitively like tables. Source-only columns are dropped, and
        // target-only columns keep the template's values.
        const auto it = targetCols.find(lower(name));
        // The engine numbers its own keys, and the version is the template's.
        if (it != targetCols.end() && !it->second->autoIncrement && name != "sDBVer")
            columns.push_back(name);
    }
    const int64_t rows = src.recordCount();
    for (int64_t k = 0; k < rows; ++k) {
        if (progress_) {
            progress_->setCaption("(" + std::to_string(k + 1) + "/" + std::to_string(rows) + ")");
            progress_->pumpMessages();
        }
        src.moveTo(k);
        // Rows pair by position: source row k overwrites target row k when the target has one,
        // otherwise a new row is appended. For example, 8 source rows over a 5-row template
        // overwrite 5 rows and append 3.
        if (dst.recordCount() < k + 1)
            dst.addNew();
        else
            dst.moveTo(k);
        std::vector<std::pair<std::string, Value>> values;
        for (const auto& col : columns) {
            try {
                Value v = src.field(col);
                dst.setField(col, v);
                // Only values that setField accepted go into values, so saveRow's column-by-column
                // retry writes just those.
                values.emplace_back(col, std::move(v));
            } catch (const std::exception&) {
                result_ = 0;
            }
        }
        if (!saveRow(dst, values))
            result_ = 0;
    }
}

void clsDBConvert::ConvertMotionData(const std::filesystem::path& source)
{
    Connection lookup;
    lookup.open(source, platform::db::DatabasePassword());
    const auto findChannel = [&](const Recordset& grid, Recordset& out) {
        out.openQuery(lookup, "Select * From KDT Where iKDT_Num = ? And iSub_Channel = ?",
            { grid.field("iKDT").toInt32(), grid.field("iCH").toInt32() });
        return out.recordCount() > 0;
    };

    // Motion grids.
    {
        Recordset grid, roi, found;
        grid.openTable(source_, "MDROI");
        roi.openTable(target_, "MotionROI");
        const int64_t rows = grid.recordCount();
        for (int64_t j = 0; j < rows; ++j) {
            pump();
            grid.moveTo(j);
            if (roi.recordCount() < j + 1)
                roi.addNew();
            else
                roi.moveTo(j);
            const int16_t gridRows = grid.field("iRow").toInt16();
            const int16_t gridCols = grid.field("iCol").toInt16();
            const std::string cells = grid.field("sROI").textOrEmpty();
            // Each grid becomes 24 texts, ROI_00 to ROI_23. Row r takes iCol cells of sROI
            // starting at iCol*r and is padded with '0' to 22 characters, and rows from iRow on
            // are all zeros. For example, iRow 2, iCol 16 and 32 cells give ROI_00 and ROI_01 as
            // 16 ones and 6 zeros. A slice longer than 22 is kept whole.
            for (int r = 0; r < 24; ++r) {
                std::string value(22, '0');
                if (r < gridRows) {
                    const int64_t start = static_cast<int64_t>(gridCols) * r;
                    value = (start >= 0 && start < static_cast<int64_t>(cells.size()) && gridCols > 0)
                        ? cells.substr(static_cast<size_t>(start), static_cast<size_t>(gridCols))
                        : std::string();
                    if (value.size() < 22)
                        value.append(22 - value.size(), '0');
                }
                char name[8];
                std::snprintf(name, sizeof name, "ROI_%02d", r);
                roi.setField(name, value);
            }
            // A grid whose recorder and channel pair has no row in the old KDT table leaves
            // Channel unwritten.
            if (findChannel(grid, found))
                roi.setField("Channel", found.field("lSub_CH_IntelligentID"));
            roi.update();
        }
    }
    // Motion settings.
    {
        Recordset grid, settings, found;
        grid.openTable(source_, "MDROI");
        settings.openTable(target_, "MotionSettings");
        const int64_t rows = grid.recordCount();
        for (int64_t j = 0; j < rows; ++j) {
            pump();
            grid.moveTo(j);
            if (settings.recordCount() < j + 1)
                settings.addNew();
            else
                settings.moveTo(j);
            if (findChannel(grid, found)) {
                settings.setField("Channel", found.field("lSub_CH_IntelligentID"));
                settings.setField("Enable", found.field("bSub_CH_MD_Enable"));
                // iMD_Sen values 4000, 2000 and 1000 become Sensitivity 30, 50 and 80; any other
                // value leaves the column unwritten.
                switch (grid.field("iMD_Sen").toInt32()) {
                case 4000:
                    settings.setField("Sensitivity", 30);
                    break;
                case 2000:
                    settings.setField("Sensitivity", 50);
                    break;
                case 1000:
                    settings.setField("Sensitivity", 80);
                    break;
                default:
                    break;
                }
            }
            settings.update();
        }
    }
}

} // namespace Module_DB_Access
