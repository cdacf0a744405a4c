#pragma once
// The system-wide records loaded from the configuration database (besides the server
// table, KDTInfo.h and KDTProInfo.h).
#include <array>
#include <cstdint>
#include <string>

namespace Module_DB_Access {

inline constexpr int kGroupCount = 7;
inline constexpr int kListenServerCount = 3;

// The single row of table BasicDefault.
struct BasicDefaultRecord {
    int32_t iAlertPort = 0;
    std::string sBrand;
    int16_t iDBCount = 0;
    std::string sDBVer;
    int32_t iHttpPort = 0;
    int16_t iLangCount = 0, iLanguage = 0, iPollingTime = 0;
    bool bRecycle = false;
    int32_t iRTSPPort = 0;
    bool bStartup = false, bStartupToHide = false;
    std::string sSystemIP, sSystemName;
    int32_t lReserveSpace = 0;
    int16_t iResolutionSum = 0, iPreAlarmTime = 0, iPostAlarmTime = 0;
    std::string sCpu;
    int16_t iSyncTime = 0, iVideoWallStyle = 0, iSnapCount = 0;
    bool bModified = false; // not stored: the set-up program's marker on its working copy
};

// One row of UserData. sPSWD holds the stored password hash, never the password.
struct UserInfo {
    std::string sUser, sPSWD;
    // Not stored: a password the administrator typed for this user, hashed into sPSWD when
    // the users are saved; and the set-up page's marker of an edited entry.
    std::string sTypedPassword;
    bool bModified = false;
    bool bEnable = false;
    std::string sCorp, sPhone, sMainEmail, sSubEmail, sMobile, sPhoto;
    int16_t iGroup = 0;
};

struct GroupInfo {
    int16_t GroupID = 0;
    std::string Name;
    int16_t Setting = 0, Export = 0, KDVControl = 0, Live = 0, Live_all = 0;
    std::array<std::string, 16> CHPrivilege {};
    bool bModified = false;
};

struct ListenServerInfo {
    std::string sMailFrom, sMailServer;
    int32_t lMailPort = 0;
    std::string sMailUser, sMailPassword, sMailName, sMailReceipt;
    int32_t lMailSendTime = 0; // run-time: time of the last failed delivery, 0 = none
    std::string sFTPserverIP;
    int32_t iFTPPort = 0;
    std::string sFTPUser, sFTPPassword, sFTPPath, sAlertIP;
    int32_t iAlertPort = 0;
    std::string sAlertUser, sAlertPassword, sAlertText, sWaringName;
    std::string sWarningPath;
    bool bModified = false;
};

} // namespace Module_DB_Access
