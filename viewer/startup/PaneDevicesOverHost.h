#pragma once
// The pane tools' device requests carried out by the control host's CGI command control:
// XML action documents to the XML families, command 6 to the others, the recorders' online
// flag, and the manual-recording lists handed to the keep-alive.
#include "viewer/live/PaneToolDevices.h"

#include <functional>

namespace viewer::device {
class Form_COM;
}

namespace viewer::startup {

class PaneDevicesOverHost final : public viewer::live::PaneToolDevices {
public:
    using ListSink = std::function<void(int server, const std::string& channels)>;
    PaneDevicesOverHost(std::function<viewer::device::Form_COM*()> host, ListSink manualRecordLists);

    bool Online(int server) override;
    void PostActionXml(int server, const std::string& document) override;
    std::string AskActionXml(int server, const std::string& document) override;
    void SendCommand6(int server, int cameraId, int param, const std::string& value) override;
    std::string RunCommand6(int server, int cameraId, int param) override;
    void SetManualRecordList(int server, const std::string& channels) override;

private:
    std::function<viewer::device::Form_COM*()> host_;
    ListSink manualRecordLists_;
};

} // namespace viewer::startup
