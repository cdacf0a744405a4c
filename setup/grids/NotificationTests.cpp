/*
 * Puts test notification records into the alert queues. kind picks the queue and how many records
 * are pushed, reading the server settings from TestSource. LocalSecondsNow supplies the local time
 * stamp that callers store in TestSource.
 */
#include "setup/grids/NotificationTests.h"

#include "common/devicecmd/XmlReply.h"
#include "common/time/Module_Time.h"

namespace setup::grids {

void SendEventTest(common::notify::AlertQueues& queues, int kind, std::string_view text,
    std::string_view trigger, bool flag, const TestSource& source)
{
    switch (kind) {
    case 0:
        // One mail record per comma-separated field, each carrying the system name, the trigger,
        // the time stamp and flag.
        for (const std::string& address : Module_XML::SplitFields(text, ','))
            queues.mail.push(
                { source.systemName, address, std::string(trigger), source.localSecondsNow, flag });
        break;
    case 1:
        // Only the first three server entries are read. The index i+1 gives the file suffixes
        // "_FTP1" to "_FTP3". Without a writer, the record gets an empty path string.
        for (int i = 0; i < 3; ++i) {
            const auto& s = source.servers[i];
            if (s.sFTPserverIP.empty())
                continue;
            const std::filesystem::path file = source.writeMessageFile
                ? source.writeMessageFile("_FTP" + std::to_string(i + 1))
                : std::filesystem::path {};
            queues.ftp.push({ s.sFTPserverIP, s.iFTPPort, s.sFTPUser, s.sFTPPassword, file.string(),
                std::string(text), false });
        }
        break;
    case 2:
        for (const auto& s : source.servers)
            if (!s.sAlertIP.empty())
                queues.alert.push(
                    { s.sAlertIP, s.iAlertPort, s.sAlertUser, s.sAlertPassword, std::string(text) });
        break;
    default:
        break;
    }
}

int64_t LocalSecondsNow(const common::time::Clock& clock)
{
    const auto now = std::chrono::floor<std::chrono::seconds>(clock.wallNow());
    // The time is floored to whole seconds, and the UTC offset for that instant is added, giving
    // local seconds.
    return now.time_since_epoch().count() + Module_Time::GetUTCOffset(now);
}

} // namespace setup::grids
