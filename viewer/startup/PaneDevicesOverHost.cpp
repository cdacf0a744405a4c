/*
 * Carries the panes' device requests through Form_COM's Quillon control to one server of the
 * server table. Each request looks up the server by index and fetches the host through host_; when
 * either is missing, nothing is sent and the result is empty. Action XML goes through PostXML with
 * the action prefix in front of the document, and commands go through the command calls as command
 * 6. Every handle obtained is released after use.
 */
#include "viewer/startup/PaneDevicesOverHost.h"

#include "common/db/Globals.h"
#include "common/devicecmd/XmlDocuments.h"
#include "platform/quillon/Quillon.h"
#include "viewer/device/Form_COM.h"

namespace viewer::startup {

namespace {

constexpr int kPtzCommand = 6;

// Null for an index outside the server table.
const Module_DB_Access::KDTInfo* Server(int server)
{
    if (server < 0 || server >= static_cast<int>(Module_DB_Access::KDTList().size()))
        return nullptr;
    return &Module_DB_Access::KDTList()[static_cast<size_t>(server)];
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The action XML prefix goes in front of every document sent.
QString Body(const std::string& document)
{
    return QString::fromUtf8(
               Module_XML::kActionXmlPrefix.data(), static_cast<int>(Module_XML::kActionXmlPrefix.size()))
        + Q(document);
}

} // namespace

PaneDevicesOverHost::PaneDevicesOverHost(
    std::function<viewer::device::Form_COM*()> host, ListSink manualRecordLists)
    : host_(std::move(host))
    , manualRecordLists_(std::move(manualRecordLists))
{
}

// False for an index outside the table or for a server marked unreachable.
bool PaneDevicesOverHost::Online(int server)
{
    const auto* k = Server(server);
    return k && k->bKDT_Reachable;
}

// Sends without reading a reply, and releases the handle right away.
void PaneDevicesOverHost::PostActionXml(int server, const std::string& document)
{
    auto* host = host_ ? host_() : nullptr;
    const auto* k = Server(server);
    if (!host || !k)
        return;
    auto& q = host->QuillonCtrl1();
    const int handle = q.PostXML(
        Q(k->sKDT_IP), k->iKDT_HttpPort, Q(k->sKDT_UserName), Q(k->sKDT_Password), 1, Body(document), 0, 0);
    if (handle >= 0)
        q.ReleaseRequest(1, handle);
}

std::string PaneDevicesOverHost::AskActionXml(int server, const std::string& document)
{
    auto* host = host_ ? host_() : nullptr;
    const auto* k = Server(server);
    if (!host || !k)
        return {};
    auto& q = host->QuillonCtrl1();
    const int handle = q.PostXML(
        Q(k->sKDT_IP), k->iKDT_HttpPort, Q(k->sKDT_UserName), Q(k->sKDT_Password), 1, Body(document), 1, -1);
    if (handle < 0)
        return {};
    // The reply is read before the handle is released; a failed post gives an empty string.
    const std::string reply = q.GetXMLReply(handle).toStdString();
    q.ReleaseRequest(1, handle);
    return reply;
}

void PaneDevicesOverHost::SendCommand6(int server, int cameraId, int param, const std::string& value)
{
    auto* host = host_ ? host_() : nullptr;
    const auto* k = Server(server);
    if (!host || !k)
        return;
    auto& q = host->QuillonCtrl1();
    const int handle = q.CreateCommand(0);
    if (handle < 0)
        return;
    // The value becomes parameter `param` of a command made by CreateCommand(0), then sent as
    // command 6 for cameraId.
    q.SetCommandParam(handle, param, Q(value));
    q.SendCommand(handle, Q(k->sKDT_IP), k->iKDT_HttpPort, Q(k->sKDT_UserName), Q(k->sKDT_Password), 1,
        cameraId, kPtzCommand, 0);
    q.ReleaseRequest(0, handle);
}

std::string PaneDevicesOverHost::RunCommand6(int server, int cameraId, int param)
{
    auto* host = host_ ? host_() : nullptr;
    const auto* k = Server(server);
    if (!host || !k)
        return {};
    auto& q = host->QuillonCtrl1();
    const int handle = q.ExecuteCommand(Q(k->sKDT_IP), k->iKDT_HttpPort, Q(k->sKDT_UserName),
        Q(k->sKDT_Password), 1, kPtzCommand, cameraId, 1, -1);
    if (handle < 0)
        return {};
    // Reads result `param` of command 6; the result is empty when the command cannot be run.
    const std::string mode = q.GetCommandResult(handle, param).toStdString();
    q.ReleaseRequest(0, handle);
    return mode;
}

// Passes the list on only when a sink was given.
void PaneDevicesOverHost::SetManualRecordList(int server, const std::string& channels)
{
    if (manualRecordLists_)
        manualRecordLists_(server, channels);
}

} // namespace viewer::startup
