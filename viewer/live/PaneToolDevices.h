#pragma once
// What the pane tools ask of the recorders through the control host: the online flag, XML
// action documents (posted, or waited for), the prepared command 6 of the other recorders,
// and the manual-recording lists handed to the keep-alive. The defaults reach no device.
#include <string>

namespace viewer::live {

class PaneToolDevices {
public:
    virtual ~PaneToolDevices() = default;
    virtual bool Online(int /*server*/) { return false; }
    // "type=action&xml=" and the document, not waited for.
    virtual void PostActionXml(int /*server*/, const std::string& /*document*/) { }
    // The same, waiting for the reply; empty when none came.
    virtual std::string AskActionXml(int /*server*/, const std::string& /*document*/) { return {}; }
    // Command 6 for the camera with parameter `param` set to `value`, not waited for.
    virtual void SendCommand6(int /*server*/, int /*cameraId*/, int /*param*/, const std::string& /*value*/)
    {
    }
    // Command 6 run for the camera; result parameter `param`, empty on failure.
    virtual std::string RunCommand6(int /*server*/, int /*cameraId*/, int /*param*/) { return {}; }
    // A recorder's manual-recording list changed ("1,3", counted from 1; empty for none):
    // the keep-alive sends it at once, then every 10 s.
    virtual void SetManualRecordList(int /*server*/, const std::string& /*channels*/) { }
};

} // namespace viewer::live
