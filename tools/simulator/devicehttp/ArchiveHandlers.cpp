/*
 * Answers the recorder's playback requests from a shared Archive in three wire forms: XML commands
 * built with makeResponse and documentText, text replies for the two CGI search pages, and
 * numbered text commands. installArchiveHandlers registers one lambda per request on the
 * DeviceState, and each lambda holds a shared_ptr to the archive. So the archive stays alive while
 * any handler is installed, and every answer reads its current contents and faults. The record,
 * segment and event handlers check the archive's stall fault first, then validate their input, and
 * only then query the archive. Times travel as seconds in XML and as six-field device time text
 * elsewhere, converted by deviceTimeText and parseDeviceTime.
 */
#include "tools/simulator/devicehttp/ArchiveHandlers.h"

#include "tools/simulator/devicehttp/DeviceHandlers.h"
#include "tools/simulator/devicehttp/PictureHandlers.h"
#include "tools/simulator/media/MediaSource.h"

#include "common/devicecmd/XmlReply.h"
#include "common/time/PublicFunctionTime.h"

#include <QStringList>

#include <pugixml.hpp>

namespace simulator::devicehttp {
namespace {

using archive::Archive;
using archive::ArchiveEvent;

void addText(pugi::xml_node parent, const char* name, const std::string& value)
{
    parent.append_child(name).text().set(value.c_str());
}

// Reads a node's text as an integer, giving `fallback` when Module_XML::ToInt32 yields no value,
// so a missing element acts like an explicit default.
int64_t number(const pugi::xml_node& node, int64_t fallback = 0)
{
    const auto v = Module_XML::ToInt32(node.text().get());
    return v ? *v : fallback;
}

// Gathers every CH under Param/CHList first, then a lone Param/CH if present. Both forms may
// appear at once, and a channel named in both is returned twice.
std::vector<int> channelsOf(const pugi::xml_node& param)
{
    std::vector<int> out;
    for (auto ch : param.child("CHList").children("CH"))
        out.push_back(static_cast<int>(number(ch)));
    if (auto ch = param.child("CH"))
        out.push_back(static_cast<int>(number(ch)));
    return out;
}

// Splits a comma list and keeps only entries that parse as integers. For example, "1, 3,,x" gives
// {1, 3}.
std::vector<int> cameraList(const QString& text)
{
    std::vector<int> out;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (ok)
            out.push_back(n);
    }
    return out;
}

QString queryValue(const HttpRequest& request, const char* name)
{
    auto it = request.query.find(name);
    return it == request.query.end() ? QString() : it->second;
}

// Words of the brand-1 event link.
std::string eventWord(int type)
{
    switch (type) {
    case 12290:
        return "CUSTOM";
    case 1:
        return "DI_OPEN";
    case 2:
        return "DI_CLOSE";
    case 3:
        return "DI_CHANGE";
    default:
        return "MD";
    }
}

// An empty reply text is the devicehttp convention for "never answer".
const std::string kStall;

// Answers one CH entry per requested channel, in request order, with its first and last record
// times in seconds. An empty channel list yields an empty CHList with result 0.
std::string firstRecord(const Archive& archive, const pugi::xml_node& cmd)
{
    if (archive.faults().stallFirstRecord)
        return kStall;
    auto doc = makeResponse(cmd, 0);
    auto list = doc.document_element().append_child("CHList");
    for (int ch : channelsOf(cmd.child("Param"))) {
        auto node = list.append_child("CH");
        node.append_attribute("No") = ch;
        addText(node, "FirstTime", std::to_string(archive.firstTime(ch)));
        addText(node, "LastTime", std::to_string(archive.lastTime(ch)));
    }
    return documentText(doc);
}

std::string segments(const Archive& archive, const pugi::xml_node& cmd)
{
    if (archive.faults().stallSegments)
        return kStall;
    const auto param = cmd.child("Param");
    const int64_t begin = number(param.child("BeginTime"));
    const int64_t end = number(param.child("EndTime"));
    const int count = static_cast<int>(number(param.child("SegCount")));
    // Rejects a missing or non-positive begin, an empty or reversed range, and a unit count
    // outside 1..100000 with result 2. For example, BeginTime 100, EndTime 100 fails because end
    // must exceed begin.
    if (begin <= 0 || end <= begin || count <= 0 || count > 100000)
        return documentText(makeResponse(cmd, 2));
    auto doc = makeResponse(cmd, 0);
    auto response = doc.document_element();
    addText(response, "BeginTime", std::to_string(begin));
    addText(response, "EndTime", std::to_string(end));
    auto list = response.append_child("CHList");
    for (int ch : channelsOf(param)) {
        auto node = list.append_child("CH");
        node.append_attribute("No") = ch;
        addText(node, "SegData", archive.segmentText(ch, begin, end, count));
    }
    return documentText(doc);
}

std::string eventList(const Archive& archive, const pugi::xml_node& cmd)
{
    if (archive.faults().stallEvents)
        return kStall;
    // A non-zero eventsRet fault replaces the whole list with that result code, but only after the
    // stall check.
    if (const int ret = archive.faults().eventsRet)
        return documentText(makeResponse(cmd, ret));
    const auto param = cmd.child("Param");
    // Only Direction 1 searches backward; any other value, or none, searches forward. Count
    // defaults to 20 when absent, and an empty TypeList passes no type filter.
    const bool backward = number(param.child("Direction")) == 1;
    const int count = static_cast<int>(number(param.child("Count"), 20));
    std::vector<int> types;
    for (auto type : param.child("TypeList").children("Type"))
        types.push_back(static_cast<int>(number(type)));
    auto doc = makeResponse(cmd, 0);
    auto list = doc.document_element().append_child("EventList");
    for (const ArchiveEvent& e :
        archive.events(channelsOf(param), number(param.child("Time")), backward, count, types)) {
        auto node = list.append_child("Event");
        node.append_attribute("CH") = e.channel;
        node.append_attribute("Time") = static_cast<long long>(e.time);
        node.append_attribute("Type") = e.type;
        node.append_attribute("Index") = e.index;
    }
    return documentText(doc);
}

std::string plain(const pugi::xml_node& cmd, bool ok)
{
    return documentText(makeResponse(cmd, ok ? 0 : 1));
}

std::string timeFields(int64_t t)
{
    // A time of zero or less (no record) is written as six zero fields, so the reply keeps its
    // field count.
    return t > 0 ? deviceTimeText(t) : std::string("0:0:0:0:0:0");
}

HttpResponse searchFirst(const Archive& archive, const HttpRequest& request)
{
    HttpResponse r { 200, "text/plain", {} };
    if (archive.faults().stallFirstRecord) {
        r.stall = true;
        return r;
    }
    bool ok = false;
    const int camera = queryValue(request, "camera").toInt(&ok);
    if (!ok || camera < 1)
        return { 200, "text/plain", "error:1:no camera\n" };
    const int64_t first = archive.firstTime(camera);
    const int64_t last = archive.lastTime(camera);
    // Builds, for example, "ch2:<first>:<last>:1:OK\n". The flag before OK is 1 only when the
    // camera has a first record time above zero.
    const std::string line = "ch" + std::to_string(camera) + ":" + timeFields(first) + ":" + timeFields(last)
        + ":" + (first > 0 ? "1" : "0") + ":OK\n";
    r.body = QByteArray::fromStdString(line);
    return r;
}

HttpResponse searchEvents(const Archive& archive, const HttpRequest& request)
{
    HttpResponse r { 200, "text/plain", {} };
    if (archive.faults().stallEvents) {
        r.stall = true;
        return r;
    }
    const auto time = parseDeviceTime(queryValue(request, "searchtime").toStdString());
    bool ok = false;
    const int count = queryValue(request, "numberofresults").toInt(&ok);
    // Input errors answer error 2 before the eventsRet fault is consulted, so a malformed request
    // never sees the fault code.
    if (!time || !ok)
        return { 200, "text/plain", "error:2:bad search\n" };
    if (const int ret = archive.faults().eventsRet)
        return { 200, "text/plain", QByteArray("error:") + QByteArray::number(ret) + ":refused\n" };
    const bool backward = queryValue(request, "searchway") == QLatin1String("1");
    std::vector<int> types;
    // toInt yields 0 both for "0" and for an unparseable or missing value, and either way no type
    // filter is applied.
    if (const int type = queryValue(request, "eventtype").toInt(); type != 0)
        types.push_back(type);
    std::string records;
    for (const ArchiveEvent& e :
        archive.events(cameraList(queryValue(request, "camera")), *time, backward, count, types)) {
        if (!records.empty())
            records += ',';
        records += std::to_string(e.channel) + ":" + eventWord(e.type) + ":" + deviceTimeText(e.time);
    }
    // Records are comma-joined on one line after "OK". With no events the body is "OK\n\n".
    r.body = QByteArray::fromStdString("OK\n" + records + "\n");
    return r;
}

// Parameter keys are 0 camera list, 1 begin, 2 end, 3 unit count. The stall flag is only reported
// here, and the body is still built; the caller drops it.
QByteArray segmentLines(const Archive& archive, const std::map<int, QString>& params, bool* stall)
{
    *stall = archive.faults().stallSegments;
    auto param = [&](int k) {
        auto it = params.find(k);
        return it == params.end() ? QString() : it->second;
    };
    const auto begin = parseDeviceTime(param(1).toStdString());
    const auto end = parseDeviceTime(param(2).toStdString());
    bool ok = false;
    const int count = param(3).toInt(&ok);
    // Both times must parse as six-field device texts, the count must be positive, and end must
    // follow begin; otherwise this answers error 3.
    if (!begin || !end || !ok || count <= 0 || *end <= *begin)
        return "error:3:bad range\n";
    QByteArray out = "OK\n";
    for (int ch : cameraList(param(0))) {
        const std::string line = std::to_string(ch) + ":" + deviceTimeText(*begin) + ":"
            + deviceTimeText(*end) + ":" + archive.segmentText(ch, *begin, *end, count) + "\n";
        out += QByteArray::fromStdString(line);
    }
    return out;
}

} // namespace

// Yields an empty string when SecondsToNVRTime gives no value.
std::string deviceTimeText(int64_t t)
{
    return Module_PublicFunction::SecondsToNVRTime(t).value_or(std::string());
}

std::optional<int64_t> parseDeviceTime(std::string_view text)
{
    // Anything other than exactly six colon-separated fields is refused before conversion is
    // attempted.
    if (Module_XML::SplitFields(text, ':').size() != 6)
        return std::nullopt;
    return Module_PublicFunction::NVRTimeToSeconds(text);
}

void installArchiveHandlers(DeviceState& state, std::shared_ptr<Archive> archive)
{
    state.setXmlHandler(28680, [archive](const pugi::xml_node& cmd) { return firstRecord(*archive, cmd); });
    state.setXmlHandler(28675, [archive](const pugi::xml_node& cmd) { return segments(*archive, cmd); });
    state.setXmlHandler(16389, [archive](const pugi::xml_node& cmd) { return eventList(*archive, cmd); });
    state.setXmlHandler(20481, [archive](const pugi::xml_node& cmd) {
        // A negative id means the archive refused; its configured refusalCode becomes the XML
        // result.
        const int id = archive->createGroup();
        if (id < 0)
            return documentText(makeResponse(cmd, archive->faults().refusalCode));
        auto doc = makeResponse(cmd, 0);
        addText(doc.document_element(), "GroupID", std::to_string(id));
        return documentText(doc);
    });
    state.setXmlHandler(20486, [archive](const pugi::xml_node& cmd) {
        const auto param = cmd.child("Param");
        return plain(
            cmd, archive->addToGroup(static_cast<int>(number(param.child("GroupID"))), channelsOf(param)));
    });
    state.setXmlHandler(20482, [archive](const pugi::xml_node& cmd) {
        return plain(
            cmd, archive->removeGroup(static_cast<int>(number(cmd.child("Param").child("GroupID")))));
    });
    // Direction and Speed default to 1 and Time to 0 when their elements are absent.
    state.setXmlHandler(20491, [archive](const pugi::xml_node& cmd) {
        const auto p = cmd.child("Param");
        return plain(cmd,
            archive->controlGroup(static_cast<int>(number(p.child("GroupID"))),
                static_cast<int>(number(p.child("Action"))),
                static_cast<int>(number(p.child("Direction"), 1)),
                static_cast<int>(number(p.child("Speed"), 1)), number(p.child("Time"))));
    });

    state.setCgiHandler(
        "/system/searchpb.cgi", [archive](const HttpRequest& r) { return searchFirst(*archive, r); });
    state.setCgiHandler(
        "/system/searcheventpb.cgi", [archive](const HttpRequest& r) { return searchEvents(*archive, r); });

    // 11: a new play group with the camera in it; a refusal answers the negative code.
    state.setCommandHandler(11, [archive](int camera, const std::map<int, QString>&) {
        // The camera is added only when both the group id and the camera are positive. The id is
        // answered either way, so a refusal shows as a negative number.
        const int id = archive->createGroup();
        if (id > 0 && camera > 0)
            archive->addToGroup(id, { camera });
        return "OK\n" + QByteArray::number(id) + "\n";
    });
    // 12: "OK", then one line per camera: camera, begin and end as device times, units.
    state.setCommandHandler(12, [archive](int, const std::map<int, QString>& params) {
        bool stall = false;
        QByteArray body = segmentLines(*archive, params, &stall);
        // A stall fault turns the body into an empty reply, which devicehttp treats as never
        // answering.
        return stall ? QByteArray() : body;
    });
    // 14: group, action (0 stop and pause, 1 play, 2 fast forward, 3 fast reverse, 4 step),
    // time; answers the speed.
    state.setCommandHandler(14, [archive](int, const std::map<int, QString>& params) {
        auto param = [&](int k) {
            auto it = params.find(k);
            return it == params.end() ? QString() : it->second;
        };
        const int id = param(0).toInt();
        const int action = param(1).toInt();
        // The time as a device time text, or as seconds since 1970 (the event monitor's play).
        bool seconds = false;
        // A purely numeric text is taken as seconds. Anything else goes through parseDeviceTime,
        // and an unparseable text becomes 0.
        const int64_t plain = param(2).toLongLong(&seconds);
        const int64_t time = seconds ? plain : parseDeviceTime(param(2).toStdString()).value_or(0);
        // The three tables are indexed by the request's action. For example, action 3 drives
        // controlGroup with action 2, direction -1 and speed 2, and the reply is "OK\n2\n".
        static constexpr int kAction[] = { 1, 2, 2, 2, 2 };
        static constexpr int kDirection[] = { 1, 1, 1, -1, 1 };
        static constexpr int kSpeed[] = { 1, 1, 2, 2, 0 };
        // The range check runs before the tables are indexed; an out-of-range action and a refused
        // control give the same error text.
        if (action < 0 || action > 4
            || !archive->controlGroup(id, kAction[action], kDirection[action], kSpeed[action], time))
            return QByteArray("error:4:no group\n");
        return "OK\n" + QByteArray::number(kSpeed[action]) + "\n";
    });

    state.setSnapshotHandler([archive](int channel, qint64 time) {
        SnapshotAnswer answer;
        if (archive->faults().stallPictures) {
            answer.stall = true;
        } else if (!archive->recorded(channel, time)) {
            answer.result = -1;
        } else {
            const auto c = media::channelColour(channel);
            answer.jpeg = makeSolidJpeg(64, 48, c.r, c.g, c.b);
        }
        return answer;
    });
}

} // namespace simulator::devicehttp
