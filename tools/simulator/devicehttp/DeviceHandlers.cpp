/*
 * Builds the device's answers: RESPONSE documents for XML commands, plain-text lines for numbered
 * commands, a few CGI pages and the UPnP description. answerXmlCommand and answerCommand parse a
 * request and look up the handler the DeviceState holds for its id or code. installDefaultHandlers
 * fills that table with the answers of a small recorder. XML handlers start from makeResponse, add
 * their elements and return documentText, so every reply echoes the command's ID and UserData.
 */
#include "tools/simulator/devicehttp/DeviceHandlers.h"

#include "tools/simulator/devicehttp/PictureHandlers.h"

#include "common/xml/SafeXml.h"

#include <QDateTime>

#include <sstream>

namespace simulator::devicehttp {
namespace {

void addText(pugi::xml_node parent, const char* name, const std::string& value)
{
    parent.append_child(name).text().set(value.c_str());
}

// Lists channels 1 to channels, all connected. Odd channels are recording and even ones are not,
// so with 4 channels only 1 and 3 show InRecord 1. A count of 0 or less gives an empty CHList.
std::string channelStatus(const pugi::xml_node& cmd, int channels)
{
    auto doc = makeResponse(cmd, 0);
    auto list = doc.document_element().append_child("CHList");
    for (int ch = 1; ch <= channels; ++ch) {
        auto node = list.append_child("CH");
        node.append_attribute("No") = ch;
        addText(node, "Connected", "1");
        addText(node, "InRecord", ch % 2 == 1 ? "1" : "0");
        addText(node, "RecordMode", "0");
        addText(node, "FPS", "30");
        addText(node, "Bitrate", "2048");
    }
    return documentText(doc);
}

// Echoes each channel number asked for in Param/CHList, in request order and with duplicates kept.
// Each span runs from one day (86400 s) before now up to now. A non-numeric entry comes back as
// number 0.
std::string channelInfo(const pugi::xml_node& cmd)
{
    auto doc = makeResponse(cmd, 0);
    auto list = doc.document_element().append_child("CHList");
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (auto ch : cmd.child("Param").child("CHList").children("CH")) {
        auto node = list.append_child("CH");
        node.append_attribute("No") = ch.text().as_int();
        addText(node, "FirstTime", std::to_string(now - 86400));
        addText(node, "LastTime", std::to_string(now));
    }
    return documentText(doc);
}

} // namespace

pugi::xml_document makeResponse(const pugi::xml_node& cmd, int ret)
{
    pugi::xml_document doc;
    auto response = doc.append_child("RESPONSE");
    response.append_attribute("Ver") = "1.0";
    // The ID is copied as text, so the reply carries exactly what the command sent, even when that
    // is not a number.
    response.append_attribute("ID") = cmd.attribute("ID").value();
    response.append_attribute("RET") = ret;
    if (auto userData = cmd.child("UserData"))
        addText(response, "UserData", userData.text().get());
    return doc;
}

std::string documentText(const pugi::xml_document& doc)
{
    return common::xml::xmlText(doc);
}

HttpResponse answerXmlCommand(const DeviceState& state, const QByteArray& document)
{
    pugi::xml_document doc;
    if (!common::xml::loadSafeXml(doc, std::string_view(document.constData(), document.size()))
        || std::string_view(doc.document_element().name()) != "CMD")
        return { 400, "text/plain", "Error: no CMD document\n" };
    const pugi::xml_node cmd = doc.document_element();
    // A missing or non-numeric ID becomes -1. It is looked up like any other id and, having no
    // handler, is answered with RET 1.
    const int id = cmd.attribute("ID").as_int(-1);
    const XmlHandler handler = state.xmlHandler(id);
    const std::string reply = handler ? handler(cmd) : documentText(makeResponse(cmd, 1));
    // The last value marks an empty handler reply.
    return { 200, "text/xml; charset=utf-8", QByteArray::fromStdString(reply), reply.empty() };
}

HttpResponse answerCommand(const DeviceState& state, const HttpRequest& request)
{
    // Gives a null string for an absent name. A missing cmd therefore fails the toInt below, and a
    // missing camera becomes 0.
    auto value = [&](const QByteArray& name) {
        auto it = request.query.find(name);
        return it == request.query.end() ? QString() : it->second;
    };
    bool ok = false;
    const int code = value("cmd").toInt(&ok);
    if (!ok)
        return { 400, "text/plain", "Error: no command\n" };
    const CommandHandler handler = state.commandHandler(code);
    if (!handler)
        return { 404, "text/plain", "Error: unknown command\n" };
    std::map<int, QString> params;
    // Only names made of 'p' and an integer count: "p2=abc" gives params[2] = "abc", while "page"
    // and a bare "p" are skipped.
    for (const auto& [name, text] : request.query) {
        if (name.startsWith('p')) {
            bool numeric = false;
            const int k = name.mid(1).toInt(&numeric);
            if (numeric)
                params[k] = text;
        }
    }
    const QByteArray reply = handler(value("camera").toInt(), params);
    // The refused marker is sent back as the body of a 500.
    if (reply == kCommandRefused)
        return { 500, "text/plain", reply };
    return { 200, "text/plain", reply, reply.isEmpty() };
}

void installDefaultHandlers(DeviceState& state)
{
    // The channel count is copied into the handlers now, so later config changes do not alter
    // camstatus or the channel status list.
    const DeviceConfig config = state.config();
    const int channels = config.channels;
    state.setCgiHandler("/getgid.cgi", [](const HttpRequest&) {
        return HttpResponse { 200, "text/plain", "OK\n1\n" };
    });
    state.setCgiHandler("/camstatus.cgi", [channels](const HttpRequest&) {
        QByteArray body = "OK\n";
        for (int ch = 1; ch <= channels; ++ch)
            body += "camera_c" + QByteArray::number(ch) + ".status=1\n";
        return HttpResponse { 200, "text/plain", body };
    });
    state.setCgiHandler("/param.cgi", [](const HttpRequest& request) {
        auto action = request.query.find("action");
        // Any set is accepted without effect. A read answers "<group>=0", or "unknown=0" when no
        // group is given.
        if (action != request.query.end() && action->second == QLatin1String("set"))
            return HttpResponse { 200, "text/plain", "OK\n" };
        auto group = request.query.find("group");
        const QByteArray name = group == request.query.end() ? QByteArray("unknown") : group->second.toUtf8();
        return HttpResponse { 200, "text/plain", name + "=0\n" };
    });

    state.setXmlHandler(
        24578, [channels](const pugi::xml_node& cmd) { return channelStatus(cmd, channels); });
    state.setXmlHandler(28680, [](const pugi::xml_node& cmd) { return channelInfo(cmd); });
    state.setXmlHandler(20481, [](const pugi::xml_node& cmd) {
        auto doc = makeResponse(cmd, 0);
        addText(doc.document_element(), "GroupID", "7");
        return documentText(doc);
    });
    state.setXmlHandler(16385, [](const pugi::xml_node& cmd) {
        auto doc = makeResponse(cmd, 0);
        addText(doc.document_element(), "QueryID", "3");
        return documentText(doc);
    });
    state.setXmlHandler(12302, [](const pugi::xml_node& cmd) {
        auto doc = makeResponse(cmd, 0);
        addText(doc.document_element(), "Mode4FishEye", "quad");
        return documentText(doc);
    });
    // These ids get a bare RESPONSE with RET 0 and no result elements.
    for (int id : { 12289, 12290, 12291, 12292, 12293, 20482, 20486, 20491, 24579, 24580 }) {
        state.setXmlHandler(id, [](const pugi::xml_node& cmd) { return documentText(makeResponse(cmd, 0)); });
    }

    // Numbered commands: "OK", then result k on line k + 1.
    state.setCommandHandler(6, [](int, const std::map<int, QString>&) { return QByteArray("OK\n"); });
    state.setCommandHandler(11, [](int camera, const std::map<int, QString>&) {
        // Camera 0 answers 1 and any other camera answers 100 plus its number, so camera 3 gives
        // 103.
        return "OK\n" + QByteArray::number(camera == 0 ? 1 : 100 + camera) + "\n";
    });
    state.setCommandHandler(14, [](int, const std::map<int, QString>&) { return QByteArray("OK\n0\n"); });
    state.setCommandHandler(
        25, [](int, const std::map<int, QString>&) { return QByteArray("OK\n0\n0\n0\n0\n21\n"); });
    // Unlike the copied values, the session port is read from the state at each call, so it
    // follows the port in use when the command arrives.
    const auto stateRef = &state;
    state.setCommandHandler(26, [stateRef](int, const std::map<int, QString>&) {
        return "OK\n" + QByteArray::number(stateRef->sessionPort()) + "\n";
    });
    installPictureHandlers(state);
}

QByteArray deviceDescription(const DeviceConfig& config, quint16 httpPort)
{
    pugi::xml_document doc;
    // The declaration is appended by hand, and the document is saved raw in UTF-8, so the text has
    // no indentation or line breaks.
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    auto root = doc.append_child("root");
    root.append_attribute("xmlns") = "urn:schemas-upnp-org:device-1-0";
    auto version = root.append_child("specVersion");
    addText(version, "major", "1");
    addText(version, "minor", "0");
    auto device = root.append_child("device");
    // Any kind other than Recorder is described as a decoder.
    addText(device, "deviceType",
        config.kind == DeviceKind::Recorder ? "urn:dv-station:device:Recorder:1"
                                            : "urn:dv-station:device:Decoder:1");
    addText(device, "friendlyName", config.name.toStdString());
    addText(device, "manufacturer", config.brand.toStdString());
    addText(device, "modelName", config.model.toStdString());
    addText(device, "UDN", "uuid:" + config.uuid.toStdString());
    // The URL uses the port the caller passes, not one from the config.
    addText(device, "presentationURL",
        "http://" + config.address.toString().toStdString() + ":" + std::to_string(httpPort) + "/");
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

} // namespace simulator::devicehttp
