#pragma once
// The device's answers: the XML command dispatcher behind /xmlcmd.cgi and protocol
// sessions, the numbered commands behind /command.cgi, and a default set of handlers
// that answer like a small recorder.
#include "tools/simulator/devicehttp/DeviceState.h"

#include <pugixml.hpp>

#include <string>

namespace simulator::devicehttp {

// A RESPONSE document for the command: attributes Ver, ID (the command id) and RET, and
// the command's UserData echoed. Handlers add their result elements to it.
pugi::xml_document makeResponse(const pugi::xml_node& cmd, int ret);
std::string documentText(const pugi::xml_document& doc);

// Answers one CMD document: status 400 when it is no well-formed CMD, otherwise the
// handler's RESPONSE (RET 1 for a command id without handler).
HttpResponse answerXmlCommand(const DeviceState& state, const QByteArray& document);

// Answers /command.cgi (cmd, camera, p<k> values): 404 for an unknown command code.
HttpResponse answerCommand(const DeviceState& state, const HttpRequest& request);

// A few CGI paths, XML commands and numbered commands answered like a recorder.
void installDefaultHandlers(DeviceState& state);

// The UPnP device description served at /upnp/description.xml.
QByteArray deviceDescription(const DeviceConfig& config, quint16 httpPort);

} // namespace simulator::devicehttp
