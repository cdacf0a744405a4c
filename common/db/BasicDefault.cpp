/*
 * Loads the single BasicDefault row into BasicDefaultInfo, one column at a time, and wraps each
 * read in a step that carries this function's label. It returns 0 when the table does not open and
 * 1 when it reaches the end. Whether iVideoWallStyle is read depends on the build number inside
 * sDBVer, so sDBVer must be read before that check.
 */
#include "common/db/Module_DB_Access.h"
#include "common/db/internal/DbSteps.h"
#include "common/db/internal/FieldIO.h"
#include "common/db/internal/TextSplit.h"
#include "platform/db/DbError.h"

namespace Module_DB_Access {

int32_t GetBasicDefault()
{
    constexpr const char* label = "Module_DB_Access - GetBasicDefault";
    if (OpenRecset("BasicDefault") != 1)
        return 0;
    auto& rs = *DBRecordset();
    auto& info = BasicDefaultInfo();
    detail::step(label, [&] { rs.moveFirst(); });
    const auto read = [&](const char* column, auto& field) {
        detail::step(label, [&] { detail::assign(field, rs.field(column)); });
    };
    // sDBVer takes the value as it is: a Null is an error, unlike the other texts.
    const auto readStrict = [&](const char* column, std::string& field) {
        detail::step(label, [&] { field = rs.field(column).toText(); });
    };
    read("iAlertPort", info.iAlertPort);
    read("sBrand", info.sBrand);
    read("iDBCount", info.iDBCount);
    readStrict("sDBVer", info.sDBVer);
    read("iHttpPort", info.iHttpPort);
    read("iLangCount", info.iLangCount);
    read("iLanguage", info.iLanguage);
    read("iPollingTime", info.iPollingTime);
    read("bRecycle", info.bRecycle);
    read("iRTSPPort", info.iRTSPPort);
    read("bStartup", info.bStartup);
    read("bStartupToHide", info.bStartupToHide);
    read("sSystemIP", info.sSystemIP);
    read("sSystemName", info.sSystemName);
    read("lReserveSpace", info.lReserveSpace);
    read("iResolutionSum", info.iResolutionSum);
    read("iPreAlarmTime", info.iPreAlarmTime);
    read("iPostAlarmTime", info.iPostAlarmTime);
    read("sCpu", info.sCpu);
    read("iSyncTime", info.iSyncTime);
    // An empty system name, including one read from Null, is replaced by the application's name.
    if (info.sSystemName.empty())
        info.sSystemName = "Tarvex";
    // Databases of build 22 and later carry the video-wall style.
    bool readStyle = true;
    detail::step(label, [&] {
        const auto parts = detail::split(info.sDBVer, '.');
        if (parts.size() < 4)
            throw platform::db::DbError("version text '" + info.sDBVer + "' has no build number");
        readStyle = platform::db::Value(parts[3].substr(0, 2)).toInt32() >= 22;
    });
    if (readStyle)
        read("iVideoWallStyle", info.iVideoWallStyle);
    read("iSnapCount", info.iSnapCount);
    detail::step(label, [&] { rs.close(); });
    return 1;
}

} // namespace Module_DB_Access
