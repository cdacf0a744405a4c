/*
 * Loads the notification-server entries of ListenServerList from table ListenServer, matching each
 * entry to a row by its aID rather than by row order. A first pass maps ids to rows, then each
 * entry's columns are read one at a time in separate logged steps, so a bad or missing column
 * leaves only that field as it was. The warning-sound path is then chosen from the stored text and
 * the file system, and the run-time send time and modified marker are reset.
 */
#include "common/app/AppGlobals.h"
#include "common/db/Module_DB_Access.h"
#include "common/db/internal/DbSteps.h"
#include "common/db/internal/FieldIO.h"
#include "platform/db/DbError.h"

#include <array>
#include <system_error>

namespace Module_DB_Access {

void GetListenServer()
{
    constexpr const char* label = "Module_DB_Access - GetListenServer";
    if (OpenRecset("ListenServer") != 1)
        return;
    auto& rs = *DBRecordset();
    // Entry n is the row whose aID is n + 1, wherever it stands in the table.
    std::array<int64_t, kListenServerCount> rowOf;
    // -1 marks an entry that has no row. Ids outside 1 to kListenServerCount are skipped, and for
    // a repeated id the first row wins.
    rowOf.fill(-1);
    detail::step(label, [&] {
        for (int64_t r = 0; r < rs.recordCount(); ++r) {
            rs.moveTo(r);
            int32_t id = 0;
            detail::assign(id, rs.field("aID"));
            if (id >= 1 && id <= kListenServerCount && rowOf[static_cast<size_t>(id - 1)] < 0)
                rowOf[static_cast<size_t>(id - 1)] = r;
        }
    });
    for (int n = 0; n < kListenServerCount; ++n) {
        auto& e = ListenServerList()[n];
        bool haveRow = false;
        // A missing row is logged once here and again for each column read below, and those fields
        // keep their earlier values.
        detail::step(label, [&] {
            if (rowOf[static_cast<size_t>(n)] < 0)
                throw platform::db::DbError("table ListenServer has no row " + std::to_string(n + 1));
            rs.moveTo(rowOf[static_cast<size_t>(n)]);
            haveRow = true;
        });
        const auto read = [&](const char* column, auto& field) {
            detail::step(label, [&] {
                if (!haveRow)
                    throw platform::db::DbError(std::string("no row for ") + column);
                detail::assign(field, rs.field(column));
            });
        };
        read("sMailFrom", e.sMailFrom);
        read("sMailServer", e.sMailServer);
        read("lMailPort", e.lMailPort);
        read("sMailUser", e.sMailUser);
        read("sMailPassword", e.sMailPassword);
        read("sMailName", e.sMailName);
        read("sMailReceipt", e.sMailReceipt);
        read("sFTPserverIP", e.sFTPserverIP);
        read("iFTPPort", e.iFTPPort);
        read("sFTPUser", e.sFTPUser);
        read("sFTPPassword", e.sFTPPassword);
        read("sFTPPath", e.sFTPPath);
        read("sAlertIP", e.sAlertIP);
        read("iAlertPort", e.iAlertPort);
        read("sAlertUser", e.sAlertUser);
        read("sAlertPassword", e.sAlertPassword);
        read("sAlertText", e.sAlertText);
        read("sWaringName", e.sWaringName);
        e.lMailSendTime = 0;
        // The warning sound: none when empty, the file when it exists, else the default.
        const auto defaultSound = (common::app::AppFolder() / "wav" / "alert.wav").string();
        std::string path;
        const bool readOk = detail::step(label, [&] {
            if (!haveRow)
                throw platform::db::DbError("no row for sWarningPath");
            path = rs.field("sWarningPath").textOrEmpty();
        });
        // A failed read falls back to the default sound, and an empty text clears the path. A
        // stored path is kept only when it names an existing regular file, checked through
        // error_code so the check itself does not throw.
        if (!readOk) {
            e.sWarningPath = defaultSound;
        } else if (path.empty()) {
            e.sWarningPath.clear();
        } else {
            std::error_code ec;
            e.sWarningPath = std::filesystem::is_regular_file(path, ec) ? path : defaultSound;
        }
        e.bModified = false;
    }
}

} // namespace Module_DB_Access
