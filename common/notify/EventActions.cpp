/*
 * Turns an action code into its outputs. Codes 0-12 write a system-log row and may report a
 * settings change, 13 and 14 report start and stop, and 15 and 16 report an event of a configured
 * camera channel. SendQueueStr_Set then plays the warning sound and fills the given AlertQueues
 * from the event-handling settings and the listen-server rows.
 */
#include "common/notify/EventActions.h"

#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/eventdb/EventHandling.h"
#include "common/log/Module_Log.h"
#include "common/notify/WarningSound.h"
#include "common/time/Clock.h"
#include "common/time/Module_Time.h"

#include <array>

namespace common::notify {
namespace {

// Indexed by action codes 0 to 12; the same text serves as the log row and, except for code 0, as
// the notification text.
constexpr std::array<std::string_view, 13> kSystemLogRows { "Modify Setting of System",
    "Modify Setting of NVR", "Modify Setting of Intelligent", "Modify Setting of User Group",
    "Modify Setting of Event handling", "Modify Setting of Event Server", "Modify Setting of Emap",
    "Modify Setting of Screen Layout", "Modify Setting of Startup", "Modify Setting of VideoWall",
    "Modify Setting of KDV", "Export Event", "System Log Export" };

} // namespace

EventActions::EventActions(AlertQueues& queues, const common::time::Clock& clock, EventActionPorts ports)
    : queues_(queues)
    , clock_(clock)
    , ports_(std::move(ports))
{
}

int64_t EventActions::localSecondsNow() const
{
    const auto now = std::chrono::floor<std::chrono::seconds>(clock_.wallNow());
    // Adds the UTC offset Module_Time gives for that instant, so the result counts local
    // wall-clock seconds since 1970, the form MailQueueItem keeps.
    return now.time_since_epoch().count() + Module_Time::GetUTCOffset(now);
}

std::string EventActions::ChannelText(int16_t serverNumber, int16_t channelNumber, std::string_view text)
{
    return "NVR -" + std::to_string(serverNumber) + " CH-" + std::to_string(channelNumber) + " "
        + std::string(text);
}

void EventActions::RunEventAction(EventActionType code, int32_t channelCode, std::string_view text)
{
    const auto& settings = Module_DB_Access::EventHandlingInfo();
    // Negative codes and codes above 16 match no branch and do nothing.
    if (code >= 0 && code <= 12) {
        const std::string_view row = kSystemLogRows[static_cast<size_t>(code)];
        if (ports_.saveSystemLog)
            ports_.saveSystemLog(static_cast<int32_t>(localSecondsNow()), common::app::LoginUserName(), row);
        if (settings.bConfigModify)
            SendQueueStr_Set(code == 0 ? "Modify Setting of System setting" : row, true);
        return;
    }
    if (code == 13 || code == 14) {
        if (settings.bSystemStartup)
            SendQueueStr_Set(code == 13 ? "System Start" : "System Stop", true);
        return;
    }
    if (code != 15 && code != 16)
        return;
    // Each recorder has 64 channels: code 133 means recorder 2, channel 5, while a code of -1
    // gives channel -1 and is refused below.
    const int32_t server = channelCode / 64;
    const int32_t channel = channelCode % 64;
    if (server < 0 || server > 15 || channel < 0 || channel > 63) {
        Module_Log::LogError("Module_PublicFunction - RunEventAction",
            "channel code out of range: " + std::to_string(channelCode));
        return;
    }
    const auto& kdt = Module_DB_Access::KDTList()[static_cast<size_t>(server)];
    // A channel with no address configured is not reported.
    if (kdt.sSub_CH_IP[static_cast<size_t>(channel)].empty())
        return;
    // Code 15 follows the soft-trigger setting and 16 the recorder-trigger setting; the text uses
    // the recorder and channel numbers stored in the row, not the indices.
    if (code == 15 ? settings.bSoftTrigger : settings.bNVRTrigger)
        SendQueueStr_Set(
            ChannelText(kdt.iKDT_Num, kdt.iSub_Channel[static_cast<size_t>(channel)], text), true);
}

void EventActions::SendQueueStr_Set(std::string_view text, bool wait)
{
    const auto& settings = Module_DB_Access::EventHandlingInfo();
    const auto& rows = Module_DB_Access::ListenServerList();
    const auto& basic = Module_DB_Access::BasicDefaultInfo();

    // Only the first row's warning path is played, once per call.
    if (settings.bTriActSound && !rows[0].sWarningPath.empty() && ports_.sound)
        ports_.sound->play(rows[0].sWarningPath);

    if (settings.bTriActMail) {
        const int64_t now = localSecondsNow();
        std::string_view list = settings.strMailAddress;
        // Recipients are comma-separated and not trimmed: "a@x,,b@y," queues two records, and a
        // space after a comma stays in the address.
        while (!list.empty()) {
            const size_t comma = list.find(',');
            const std::string_view entry = list.substr(0, comma);
            list = comma == std::string_view::npos ? std::string_view {} : list.substr(comma + 1);
            if (!entry.empty())
                queues_.mail.push({ basic.sSystemName, std::string(entry), std::string(text), now, wait });
        }
    }
    if (settings.bTriActFTP) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].sFTPserverIP.empty())
                continue;
            std::filesystem::path file;
            // Without a writeMessageFile port the record carries an empty file path; row 0 gets
            // the suffix "_FTP1", row 1 "_FTP2".
            if (ports_.writeMessageFile)
                file = ports_.writeMessageFile(text, "_FTP" + std::to_string(i + 1));
            queues_.ftp.push({ rows[i].sFTPserverIP, rows[i].iFTPPort, rows[i].sFTPUser, rows[i].sFTPPassword,
                file.string(), settings.strFTPUploadPath, false });
        }
    }
    if (settings.bTriActHttpMsg) {
        for (const auto& row : rows) {
            if (row.sAlertIP.empty())
                continue;
            // Every alert server gets the same configured message content, not the event text.
            queues_.alert.push({ row.sAlertIP, row.iAlertPort, row.sAlertUser, row.sAlertPassword,
                settings.strHttpMsgContent });
        }
    }
}

} // namespace common::notify
