#pragma once
// A recorder as the set-up program configures it: its capability and login pages, camera
// detection and search, event settings, parameter groups and preset sequences over CGI,
// and the stateful XML commands of channels, event actions, motion detection, presets and
// reloads. Installed on top of the default handlers; what the device was told stays in
// its store, so a test can read it back and a later read answers it.
#include "tools/simulator/devicehttp/DeviceState.h"
#include "tools/simulator/devicehttp/SimCameras.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace simulator::devicehttp {

// What kind of recorder it is.
struct SetupRecorderConfig {
    QString deviceType = QStringLiteral("KDT856"); // as the capability page reports it
    int maxHdSupport = 0; // 5 with "OrlaqPro" makes the "KDT856" family
    bool customEventSupport = true;
    QString firmware = QStringLiteral("2.1.0.30026804");
    QString cmdVersion = QStringLiteral("1.4");
    int channels = 4;
    QString modelName = QStringLiteral("SIM-NVR4");
    QString brand = QStringLiteral("Simulated");
    int timeZone = 32;
    int summerTime = 1;
    // The login page's rights: "securitylevel=" and "group=" (-1: 1 for the XML device
    // types, 7 for "KDT" and "KDT700").
    int securityLevel = 7;
    int loginGroup = -1;
    // What command 26 answers as the video port (0: the device's session port).
    int videoPort = 0;
};

// Faults of a detection, any time.
struct DetectionFaults {
    bool stallLogin = false; // /login.cgi is read and never answered
    int refuseChannelFrom = 0; // command 15 for this channel number and above fails (0: never)
    bool refuseVideoPort = false; // command 26 fails
    bool stallParameters = false; // /param.cgi is read and never answered
};

// Faults of the channel page's paths.
struct ChannelFaults {
    bool refuseChannelCommand = false; // command 15 with parameters (apply, free) fails
    bool emptyReadBack = false; // command 15 without parameters answers no camera
    bool stallDetect = false; // detectcam is read and never answered
    bool emptyDetect = false; // detectcam answers nothing
    bool unusableDetect = false; // detectcam's video ID 1 has no frame rate
};

// One channel as the recorder keeps it (24581, command 15, 24582).
struct SimChannel {
    bool used = false;
    QString name; // as sent, in the escape encoding
    QString ip;
    int httpPort = 80;
    QString user, password;
    int videoNumber = 0, brandCode = 0;
    QString model, mac;
    int rtspPort = 554;
    QString fmt = QStringLiteral("h264"), size = QStringLiteral("1280x720");
    int fps = 30, quality = 3, rateControl = 0, bitrate = 2048, gop = 30;
    QString audioFmt = QStringLiteral("g711");
    bool ptz = true; // command 15's PTZ capability "1" (else "0")
    QString fisheyeModes; // command 15's result 19
    int quality15 = -1, rateControl15 = -1, bitrate15 = -1, fps15 = -1; // command 15's stream codes
};

struct SimAction {
    int ch = 0, event = 0, actionGroup = 1, triggerId = 0, digitalOut = 0, preset = 0, digitalOutId = 0,
        digitalOutState = 0, doDuration = 10, presetDest = 0, enable = 0;
};

// How an XML command of the set-up recorder is answered instead of normally.
// Refuse: RET -1; Silent: never answered; Empty: answered with a blank body; NotXml: a text
// that is no document.
enum class XmlFault { None, Refuse, Silent, Empty, NotXml };

class SetupRecorderStore {
public:
    explicit SetupRecorderStore(SetupRecorderConfig config);

    SetupRecorderConfig config() const;
    std::vector<SimChannel> channels() const;
    void setChannel(int number, SimChannel channel);
    std::vector<SimAction> actions() const;
    void setActions(std::vector<SimAction> actions);
    std::map<int, int> cameraMotion() const; // 32788: channel -> CameraEnable
    std::vector<int> reloads() const; // the Type of every 40963
    // 4113: the channels whose motion set-up fails.
    void setMotionFailures(std::vector<int> channels);
    std::vector<int> motionFailures() const;
    // 8193: RET of a detection (0 detects a camera).
    void setDetectRet(int ret);
    int detectRet() const;
    void setXmlFault(int commandId, XmlFault fault);
    XmlFault xmlFault(int commandId) const;
    void setDetectionFaults(DetectionFaults faults);
    DetectionFaults detectionFaults() const;
    // The cameras on the recorder's network; none: detection echoes what it was asked.
    void setCameras(std::vector<SimCamera> cameras);
    void setChannelFaults(ChannelFaults faults);
    std::vector<int> lensCommands() const; // the camera of every command 10

    // /event/basicevent.cgi
    QString kdtValue() const;
    std::map<int, QString> triggers() const; // camera_c<n>
    void setTrigger(int channel, QString value);
    std::map<int, QString> customEvents() const; // customevent_c<n>
    // A body answered to every set in place of "OK" (an error or a fault text).
    void setBasicEventFault(QByteArray body);
    // The channel list of the second line of a set's answer.
    void setBasicEventFailedChannels(QString list);
    // The presets (32814 document text) and sequences (32859 or CGI) stored per channel.
    std::map<int, QString> presetLists() const;
    std::map<int, QString> presetSequences() const;
    // The dwell seconds of each channel's sequence (32859); 32858 answers both.
    std::map<int, int> presetDwells() const;
    void setPresetSequence(int channel, QString ids, int dwellSeconds);
    std::map<QString, QString> parameters() const; // values set through /param.cgi

private:
    friend class SetupRecorderHandlers;
    mutable std::mutex mutex_;
    SetupRecorderConfig config_;
    std::vector<SimChannel> channels_;
    std::vector<SimAction> actions_;
    std::map<int, int> cameraMotion_;
    std::vector<int> reloads_;
    std::vector<int> motionFailures_;
    int detectRet_ = 0;
    std::map<int, XmlFault> xmlFaults_;
    DetectionFaults detectionFaults_;
    std::vector<SimCamera> cameras_;
    ChannelFaults channelFaults_;
    std::vector<int> lensCommands_;
    QString kdtValue_ = QStringLiteral("7");
    std::map<int, QString> triggers_;
    std::map<int, QString> customEvents_;
    QByteArray basicEventFault_;
    QString basicEventFailed_;
    std::map<int, QString> presetLists_, presetSequences_;
    std::map<int, int> presetDwells_;
    std::map<QString, QString> parameters_;
};

// Installs the recorder's pages and commands; the store outlives the handlers that use it.
std::shared_ptr<SetupRecorderStore> installSetupRecorderHandlers(
    DeviceState& state, SetupRecorderConfig config = {});

// The account each /login.cgi request named, in the order they arrived (refused ones too;
// a client's probe without credentials names none and is left out).
std::vector<QString> loginAccounts(const DeviceState& state);

} // namespace simulator::devicehttp
