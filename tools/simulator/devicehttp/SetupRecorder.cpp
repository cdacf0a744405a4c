/*
 * Simulates a recorder's setup interface for tests. SetupRecorderStore keeps the configuration,
 * channels, cameras, actions, presets, parameters and fault switches behind one mutex.
 * SetupRecorderHandlers::install registers CGI, XML-command and numbered-command handlers on a
 * DeviceState, and they read and write that store. Every installed handler takes the store's mutex
 * before running its body, so helpers such as detectCam, basicEvent, param and channelDetail touch
 * the fields directly and assume the lock is held. Tests set up the store through its setters and
 * read back what the device was told through getters that return copies. For commands 12297 and
 * 10, install wraps the handlers already on the state, so those must be registered before it runs.
 */
#include "tools/simulator/devicehttp/SetupRecorder.h"

#include "tools/simulator/devicehttp/DeviceHandlers.h"

#include <pugixml.hpp>

#include <algorithm>

#include <sstream>
#include <string_view>

namespace simulator::devicehttp {

// channels_ is sized from config_.channels after config_ has been moved in, which depends on
// config_ being declared before channels_. Slots start as default SimChannel values and are
// addressed by channel number minus one.
SetupRecorderStore::SetupRecorderStore(SetupRecorderConfig config)
    : config_(std::move(config))
    , channels_(static_cast<size_t>(config_.channels))
{
}

namespace {
// The copy that is returned is made while the lock is still held, because the return value is
// built before lock_guard's destructor runs. Callers get a snapshot they can use without holding
// the mutex.
template <class T> T copyUnder(std::mutex& mutex, const T& value)
{
    std::lock_guard lock(mutex);
    return value;
}
} // namespace

SetupRecorderConfig SetupRecorderStore::config() const
{
    return copyUnder(mutex_, config_);
}

std::vector<SimChannel> SetupRecorderStore::channels() const
{
    return copyUnder(mutex_, channels_);
}

std::vector<SimAction> SetupRecorderStore::actions() const
{
    return copyUnder(mutex_, actions_);
}

std::map<int, int> SetupRecorderStore::cameraMotion() const
{
    return copyUnder(mutex_, cameraMotion_);
}

std::vector<int> SetupRecorderStore::reloads() const
{
    return copyUnder(mutex_, reloads_);
}

std::vector<int> SetupRecorderStore::motionFailures() const
{
    return copyUnder(mutex_, motionFailures_);
}

void SetupRecorderStore::setDetectionFaults(DetectionFaults faults)
{
    std::lock_guard lock(mutex_);
    detectionFaults_ = faults;
}

DetectionFaults SetupRecorderStore::detectionFaults() const
{
    return copyUnder(mutex_, detectionFaults_);
}

int SetupRecorderStore::detectRet() const
{
    return copyUnder(mutex_, detectRet_);
}

QString SetupRecorderStore::kdtValue() const
{
    return copyUnder(mutex_, kdtValue_);
}

std::map<int, QString> SetupRecorderStore::triggers() const
{
    return copyUnder(mutex_, triggers_);
}

std::map<int, QString> SetupRecorderStore::customEvents() const
{
    return copyUnder(mutex_, customEvents_);
}

std::map<int, QString> SetupRecorderStore::presetLists() const
{
    return copyUnder(mutex_, presetLists_);
}

std::map<int, QString> SetupRecorderStore::presetSequences() const
{
    return copyUnder(mutex_, presetSequences_);
}

std::map<int, int> SetupRecorderStore::presetDwells() const
{
    return copyUnder(mutex_, presetDwells_);
}

// Sets the sequence and its dwell together under one lock, so a reader never sees one without the
// other.
void SetupRecorderStore::setPresetSequence(int channel, QString ids, int dwellSeconds)
{
    std::lock_guard lock(mutex_);
    presetSequences_[channel] = std::move(ids);
    presetDwells_[channel] = dwellSeconds;
}

std::map<QString, QString> SetupRecorderStore::parameters() const
{
    return copyUnder(mutex_, parameters_);
}

void SetupRecorderStore::setChannel(int number, SimChannel channel)
{
    std::lock_guard lock(mutex_);
    // Channel numbers are 1-based. A number outside 1..channels is ignored without an error.
    if (number >= 1 && number <= static_cast<int>(channels_.size()))
        channels_[number - 1] = std::move(channel);
}

void SetupRecorderStore::setActions(std::vector<SimAction> actions)
{
    std::lock_guard lock(mutex_);
    actions_ = std::move(actions);
}

void SetupRecorderStore::setMotionFailures(std::vector<int> channels)
{
    std::lock_guard lock(mutex_);
    motionFailures_ = std::move(channels);
}

void SetupRecorderStore::setDetectRet(int ret)
{
    std::lock_guard lock(mutex_);
    detectRet_ = ret;
}

// Only one fault is kept per command id, and a later call replaces it. Setting XmlFault::None
// brings back normal answers, because that value passes every check in xml().
void SetupRecorderStore::setXmlFault(int commandId, XmlFault fault)
{
    std::lock_guard lock(mutex_);
    xmlFaults_[commandId] = fault;
}

XmlFault SetupRecorderStore::xmlFault(int commandId) const
{
    std::lock_guard lock(mutex_);
    auto it = xmlFaults_.find(commandId);
    // Commands with no fault set answer normally.
    return it == xmlFaults_.end() ? XmlFault::None : it->second;
}

void SetupRecorderStore::setTrigger(int channel, QString value)
{
    std::lock_guard lock(mutex_);
    triggers_[channel] = std::move(value);
}

// An empty body turns the fault off again, because basicEvent only returns this body when it is
// non-empty.
void SetupRecorderStore::setBasicEventFault(QByteArray body)
{
    std::lock_guard lock(mutex_);
    basicEventFault_ = std::move(body);
}

// Returned unchanged as failch in every set answer of basicevent.cgi.
void SetupRecorderStore::setBasicEventFailedChannels(QString list)
{
    std::lock_guard lock(mutex_);
    basicEventFailed_ = std::move(list);
}

void SetupRecorderStore::setCameras(std::vector<SimCamera> cameras)
{
    std::lock_guard lock(mutex_);
    cameras_ = std::move(cameras);
}

void SetupRecorderStore::setChannelFaults(ChannelFaults faults)
{
    std::lock_guard lock(mutex_);
    channelFaults_ = faults;
}

std::vector<int> SetupRecorderStore::lensCommands() const
{
    std::lock_guard lock(mutex_);
    return lensCommands_;
}

namespace {

// Returns the first camera whose address matches. A port of zero or less matches any port, which
// detectCam uses when a channel number picks the address. Returns nullptr when nothing matches.
const SimCamera* cameraAt(const std::vector<SimCamera>& cameras, const QString& address, int port)
{
    for (const SimCamera& c : cameras)
        if (c.address == address && (port <= 0 || c.port == port))
            return &c;
    return nullptr;
}

// Splits on ';' and returns the field at index, or an empty string past the end. For example
// part("a;b;c", 1) is "b" and part("a", 2) is "".
QString part(const QString& value, int index)
{
    const QStringList parts = value.split(QLatin1Char(';'));
    return index < parts.size() ? parts[index] : QString();
}

} // namespace

// The handlers reach into the store under its lock.
class SetupRecorderHandlers {
public:
    using Store = std::shared_ptr<SetupRecorderStore>;

    // Appends a child element whose text is the value converted with toStdString. The new node is
    // returned so callers can add attributes to it.
    static pugi::xml_node add(pugi::xml_node parent, const char* name, const QString& value)
    {
        auto n = parent.append_child(name);
        n.text().set(value.toStdString().c_str());
        return n;
    }
    static pugi::xml_node add(pugi::xml_node parent, const char* name, int value)
    {
        return add(parent, name, QString::number(value));
    }
    static QString text(const pugi::xml_node& n) { return QString::fromUtf8(n.text().get()); }

    static void install(DeviceState& state, const Store& store);

private:
    // Each call checks the command's fault before doing any work. Silent answers an empty string,
    // Empty a single space, NotXml plain text, and Refuse a response built with code -1. The fault
    // is read through xmlFault, which locks on its own, before the store mutex is taken here.
    // std::mutex is not recursive, so doing this in the other order would deadlock.
    static void xml(DeviceState& state, const Store& store, int id,
        std::function<void(SetupRecorderStore&, const pugi::xml_node& cmd, pugi::xml_node response)> body)
    {
        state.setXmlHandler(id, [store, id, body](const pugi::xml_node& cmd) -> std::string {
            const XmlFault fault = store->xmlFault(id);
            if (fault == XmlFault::Silent)
                return {};
            if (fault == XmlFault::Empty)
                return " ";
            if (fault == XmlFault::NotXml)
                return "this is no document";
            if (fault == XmlFault::Refuse)
                return documentText(makeResponse(cmd, -1));
            auto doc = makeResponse(cmd, 0);
            {
                // Only the body runs under the lock. The document is serialised after the lock is
                // released.
                std::lock_guard lock(store->mutex_);
                body(*store, cmd, doc.document_element());
            }
            return documentText(doc);
        });
    }
    static void channelDetail(const SimChannel& c, int number, pugi::xml_node list);
    static void cameraVideo(const SimCamera& camera, int videoId, pugi::xml_node video);
    static QByteArray detectCam(SetupRecorderStore& s, const HttpRequest& request);
    static QByteArray basicEvent(SetupRecorderStore& s, const HttpRequest& request);
    static QByteArray param(SetupRecorderStore& s, const HttpRequest& request);
};

// Writes one configured channel as a CH element with its ID. Stored fields are mixed with fixed
// capabilities: two H.264 sizes with fixed FPS and bitrate bounds, and PTZ speeds 1 to 8.
void SetupRecorderHandlers::channelDetail(const SimChannel& c, int number, pugi::xml_node list)
{
    auto ch = list.append_child("CH");
    ch.append_attribute("ID") = number;
    add(ch, "Name", c.name);
    add(ch, "IP", c.ip);
    add(ch, "HTTPPort", c.httpPort);
    add(ch, "StartConfig", 1);
    auto system = ch.append_child("System");
    add(system, "UserName", c.user);
    add(system, "Password", c.password);
    add(system, "Model", c.model);
    add(system, "MACAddress", c.mac);
    add(system, "NumberVideo", 2);
    add(system, "VideoNumber", c.videoNumber);
    add(system, "RtspPort", c.rtspPort);
    add(system, "BrandCode", c.brandCode);
    auto video = ch.append_child("Video");
    add(video, "FMT", c.fmt);
    add(video, "Size", c.size);
    add(video, "FPS", c.fps);
    add(video, "Quality", c.quality);
    add(video, "RateControl", c.rateControl);
    add(video, "Bitrate", c.bitrate);
    add(video, "GOP", c.gop);
    add(video, "FMTList", QStringLiteral("jpeg h264"));
    auto sizes = video.append_child("SizeList");
    sizes.append_attribute("FMT") = "h264";
    sizes.append_attribute("QualityLower") = 1;
    sizes.append_attribute("QualityUpper") = 5;
    sizes.append_attribute("RateControl") = 1;
    for (const char* size : { "1280x720", "640x480" }) {
        auto r = add(sizes, "Size", QString::fromLatin1(size));
        r.append_attribute("FPSLower") = 1;
        r.append_attribute("FPSUpper") = 30;
        r.append_attribute("BPSLower") = 64;
        r.append_attribute("BPSUpper") = 4096;
    }
    auto audio = ch.append_child("Audio");
    add(audio, "FMT", c.audioFmt);
    add(audio, "CapAudioIn", 1);
    auto ptz = ch.append_child("PTZ");
    add(ptz, "PTZEnable", 1);
    add(ptz, "SpeedLower", 1);
    add(ptz, "SpeedUpper", 8);
    add(ptz, "SpeedStep", 1);
}

// The video block of a camera's video ID: formats, current settings, sizes with code ranges.
void SetupRecorderHandlers::cameraVideo(const SimCamera& camera, int videoId, pugi::xml_node video)
{
    // The video id is clamped into 1..videos.size(). With two video ids, a request for 0 uses the
    // first and a request for 5 uses the second.
    const SimVideoId& v = camera.videos[static_cast<size_t>(
        std::clamp(videoId, 1, static_cast<int>(camera.videos.size())) - 1)];
    const auto key = [&](const char* name) {
        auto it = v.keys.find(QString::fromLatin1(name));
        return it == v.keys.end() ? QString() : it->second;
    };
    // videoformatlist is a ';'-separated list of format codes. Each code becomes one Stream and
    // one SizeList, in list order.
    const QStringList codes = key("videoformatlist").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList words;
    for (const QString& code : codes)
        words << FormatWord(code);
    add(video, "FMTList", words.join(QLatin1Char(' ')));
    auto current = video.append_child("CurrentSettingsList");
    for (int f = 0; f < codes.size(); ++f) {
        // Picks which ';'-separated field of the *state keys belongs to this format: code 256
        // reads field 0, 768 reads field 1, and any other code reads field 2. For videoformatlist
        // "256;1024" the streams read fields 0 and 2.
        const int slot = codes[f] == QLatin1String("256") ? 0 : codes[f] == QLatin1String("768") ? 1 : 2;
        auto stream = current.append_child("Stream");
        add(stream, "FMT", FormatWord(codes[f]));
        add(stream, "Size", part(key("resolutionstate"), slot));
        add(stream, "FPS", part(key("fpsstate"), slot));
        add(stream, "Quality", part(key("qualitystate"), slot));
        add(stream, "RateControl", part(key("ratectrlstate"), slot));
        add(stream, "Bitrate", part(key("bitratestate"), slot));
    }
    for (int f = 0; f < codes.size(); ++f) {
        const int slot = codes[f] == QLatin1String("256") ? 0 : codes[f] == QLatin1String("768") ? 1 : 2;
        // Range keys hold comma-separated lower,upper pairs. A missing field or value becomes 0
        // through value() and toInt.
        const QStringList fps = part(key("fpsrange"), slot).split(QLatin1Char(','));
        const QStringList bps = part(key("bitraterange"), slot).split(QLatin1Char(','));
        const QStringList quality = part(key("qualityrange"), slot).split(QLatin1Char(','));
        const QStringList rate = part(key("ratectrlrange"), slot).split(QLatin1Char(','));
        auto sizes = video.append_child("SizeList");
        sizes.append_attribute("FMT") = FormatWord(codes[f]).toUtf8().constData();
        sizes.append_attribute("QualityLower") = quality.value(0).toInt();
        sizes.append_attribute("QualityUpper") = quality.value(1).toInt();
        // Rate control is reported as available only when the upper bound is above the lower one.
        // "0,1" gives 1, while "0,0" or an empty field gives 0.
        sizes.append_attribute("RateControl") = rate.value(1).toInt() > rate.value(0).toInt() ? 1 : 0;
        for (const QString& size :
            part(key("resolutionlist"), slot).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            auto r = add(sizes, "Size", size);
            r.append_attribute("FPSLower") = fps.value(0).toInt();
            r.append_attribute("FPSUpper") = fps.value(1).toInt();
            r.append_attribute("BPSLower") = bps.value(0).toInt();
            r.append_attribute("BPSUpper") = bps.value(1).toInt();
        }
    }
}

// Answers camera detection over CGI. With no cameras configured it echoes the query back.
// Otherwise it finds the camera by address, or by the IP of a channel named in camera=, then
// checks the account and builds the reply with DetectCamReply.
QByteArray SetupRecorderHandlers::detectCam(SetupRecorderStore& s, const HttpRequest& request)
{
    auto value = [&](const QByteArray& name) {
        auto it = request.query.find(name);
        return it == request.query.end() ? QString() : it->second;
    };
    // Every query parameter, password included, is recorded under a "detect." prefix before any
    // fault or error. Tests can therefore see what was asked even when the answer is empty or an
    // error.
    for (const auto& [name, text] : request.query)
        s.parameters_["detect." + QString::fromUtf8(name)] = text;
    if (s.cameras_.empty()) {
        QByteArray body = "OK\n";
        // The echo leaves out password, though it was still recorded above.
        for (const auto& [name, text] : request.query)
            if (name != "password")
                body += "camera." + name + "=" + text.toUtf8() + "\n";
        return body + "camera.model=SIM-CAM\n";
    }
    if (s.channelFaults_.emptyDetect)
        return {};
    QString address = value("ipaddr");
    int port = value("httpport").toInt();
    // A camera number outside the channel range, or one that does not parse, leaves the ipaddr and
    // httpport values in use.
    if (!value("camera").isEmpty()) {
        const int n = value("camera").toInt();
        if (n >= 1 && n <= static_cast<int>(s.channels_.size())) {
            address = s.channels_[static_cast<size_t>(n - 1)].ip;
            // The channel's stored IP is used with any port, because port 0 is a wildcard in
            // cameraAt.
            port = 0;
        }
    }
    const SimCamera* c = cameraAt(s.cameras_, address, port);
    if (!c)
        return "ERROR: no camera at this address\n";
    // Both user and password must match exactly. A missing query value compares as an empty
    // string.
    if (c->user != value("username") || c->password != value("password"))
        return "ERROR: the camera refused the account\n";
    return DetectCamReply(*c, s.channelFaults_.unusableDetect);
}

// "get" reports kdt and one camera_cN trigger for each configured channel. Any other action
// applies the camera_c, customevent_c and kdt values it carries.
QByteArray SetupRecorderHandlers::basicEvent(SetupRecorderStore& s, const HttpRequest& request)
{
    auto value = [&](const QByteArray& name) {
        auto it = request.query.find(name);
        return it == request.query.end() ? QString() : it->second;
    };
    if (value("action") == QLatin1String("get")) {
        QByteArray body = "OK\nkdt=" + s.kdtValue_.toUtf8();
        // triggers_[n] inserts an empty entry for any channel never set. After a get, triggers()
        // therefore lists every channel from 1 to the configured count.
        for (int n = 1; n <= s.config_.channels; ++n)
            body += ";camera_c" + QByteArray::number(n) + "=" + s.triggers_[n].toUtf8();
        return body + "\n";
    }
    // The fault body is returned before anything is applied, so a set that is answered with the
    // fault changes no state.
    if (!s.basicEventFault_.isEmpty())
        return s.basicEventFault_;
    for (const auto& [name, text] : request.query) {
        // mid(8) drops the 8-character "camera_c" prefix, so "camera_c3" sets channel 3. A suffix
        // that is not a number maps to 0.
        if (name.startsWith("camera_c"))
            s.triggers_[name.mid(8).toInt()] = text;
        else if (name.startsWith("customevent_c"))
            s.customEvents_[name.mid(13).toInt()] = text;
        else if (name == "kdt")
            s.kdtValue_ = text;
    }
    // failch always echoes the list set by setBasicEventFailedChannels, whatever this request
    // changed.
    return "OK\nfailch=" + s.basicEventFailed_.toUtf8() + "\n";
}

// "set" stores every key except action as a parameter. Any other request reads back the key named
// by group: a stored value wins, then fixed defaults chosen by the group's suffix, and "=0" for
// anything else.
QByteArray SetupRecorderHandlers::param(SetupRecorderStore& s, const HttpRequest& request)
{
    auto action = request.query.find("action");
    if (action != request.query.end() && action->second == QLatin1String("set")) {
        for (const auto& [name, text] : request.query) {
            if (name == "action")
                continue;
            s.parameters_[QString::fromUtf8(name)] = text;
            // The channel is read from the characters between index 8 and the first '.'. For
            // example, "xxxxxxxx4.ptz.presetseqlist" stores the sequence for channel 4. The whole
            // key is also kept in parameters_ above.
            if (name.endsWith(".ptz.presetseqlist"))
                s.presetSequences_[name.mid(8, name.indexOf('.') - 8).toInt()] = text;
        }
        return "OK\n";
    }
    auto groupIt = request.query.find("group");
    const QString group = groupIt == request.query.end() ? QString() : groupIt->second;
    const QByteArray g = group.toUtf8();
    // count is checked before operator[], so an unknown group does not add an empty parameter. A
    // request without group gives an empty name and the answer "=0".
    if (s.parameters_.count(group))
        return g + "=" + s.parameters_[group].toUtf8() + "\n";
    if (g.endsWith(".image")) {
        return g + ".resolution=1280x720\n" + g + ".multistream=1\n" + g + ".liveformat=1024\n" + g
            + ".fps=3\n" + g + ".quality=2\n" + g + ".ratectrlmode=1\n" + g + ".bitrate=8\n" + g
            + ".resolutionlist=1280x720,640x480\n" + g + ".goplength=30\n" + g + ".fpsrange=1-30\n";
    }
    if (g.endsWith(".ptz"))
        return g + ".speedrange=1,8,1\n" + g + ".moverange=100\n" + g + ".movecontcap=1\n" + g
            + ".zoomcontcap=1\n";
    if (g.endsWith(".onvif"))
        return g + ".qualityrange=1-5\n" + g + ".h264fpsrange=1-30\n" + g + ".h264resolution=1920x1080\n";
    if (g.endsWith(".presetseqdwell"))
        return g + "=5\n";
    return g + "=0\n";
}

// The cgi helper captures state by reference and is only used during install. Each handler it
// registers holds its own copy of the shared store, so the store lives as long as the handlers do.
// Each one locks and answers 200 text/plain with the body's bytes.
void SetupRecorderHandlers::install(DeviceState& state, const Store& store)
{
    const auto cgi = [&state, store](const QByteArray& path,
                         std::function<QByteArray(SetupRecorderStore&, const HttpRequest&)> body) {
        state.setCgiHandler(path, [store, body](const HttpRequest& request) {
            std::lock_guard lock(store->mutex_);
            return HttpResponse { 200, "text/plain", body(*store, request) };
        });
    };
    // login.cgi is registered directly because its response also carries the stallLogin flag. The
    // response text is built in full either way.
    state.setCgiHandler("/login.cgi", [store](const HttpRequest&) {
        std::lock_guard lock(store->mutex_);
        const SetupRecorderConfig& c = store->config_;
        const bool xmlType = c.deviceType != QLatin1String("KDT") && c.deviceType != QLatin1String("KDT700")
            && !c.deviceType.isEmpty();
        // An explicit loginGroup of 0 or more wins. Otherwise an empty deviceType, "KDT" or
        // "KDT700" gives group 7, and any other type gives 1.
        const int group = c.loginGroup >= 0 ? c.loginGroup : (xmlType ? 1 : 7);
        return HttpResponse { 200, "text/plain",
            "OK\nsecuritylevel=" + QByteArray::number(c.securityLevel)
                + "\ngroup=" + QByteArray::number(group) + "\n",
            store->detectionFaults_.stallLogin };
    });
    cgi("/getkdtcapability.cgi", [](SetupRecorderStore& s, const HttpRequest&) {
        const SetupRecorderConfig& c = s.config_;
        // Built as one QString and converted to UTF-8 once. customeventsupport is written as 1 or
        // 0.
        return ("OK\nmodelname=" + c.modelName + "\nbrand=" + c.brand + "\nfirmwareversion=" + c.firmware
            + "\nmaxchannelsupport=" + QString::number(c.channels) + "\nmaxhdsupport="
            + QString::number(c.maxHdSupport) + "\ncmssupport=1\ndevicetype=" + c.deviceType
            + "\ncustomeventsupport=" + (c.customEventSupport ? "1" : "0") + "\n")
            .toUtf8();
    });
    cgi("/getfwver.cgi", [](SetupRecorderStore& s, const HttpRequest&) {
        return "OK\nversion=" + s.config_.firmware.toUtf8() + "\n";
    });
    // Registered directly so the stallDetect flag can travel with the response. detectCam runs
    // under the lock taken here.
    state.setCgiHandler("/system/detectcam.cgi", [store](const HttpRequest& request) {
        std::lock_guard lock(store->mutex_);
        return HttpResponse { 200, "text/plain", detectCam(*store, request),
            store->channelFaults_.stallDetect };
    });
    cgi("/system/searchcam.cgi", [](SetupRecorderStore& s, const HttpRequest&) {
        // With no cameras configured, two fixed example cameras are listed.
        if (s.cameras_.empty())
            return QByteArray(
                "OK\n192.168.1.20,80,Simulated,SIM-CAM\n192.168.1.21,8080,Simulated,SIM-DOME\n");
        QByteArray body = "OK\n";
        for (const SimCamera& c : s.cameras_)
            body += SearchCamLine(c) + "\n";
        return body;
    });
    cgi("/event/basicevent.cgi", &SetupRecorderHandlers::basicEvent);
    // Also registered directly to pass stallParameters. param itself both stores sets and answers
    // gets.
    state.setCgiHandler("/param.cgi", [store](const HttpRequest& request) {
        std::lock_guard lock(store->mutex_);
        return HttpResponse { 200, "text/plain", param(*store, request),
            store->detectionFaults_.stallParameters };
    });

    // Fixed recorder identity. DSTEnable is 1 for any non-zero summerTime.
    xml(state, store, 4100, [](SetupRecorderStore& s, const pugi::xml_node&, pugi::xml_node r) {
        add(r, "Name", QStringLiteral("Recorder-1"));
        add(r, "IP", QStringLiteral("127.0.0.1"));
        add(r, "HTTPPort", 80);
        add(r, "Port", 5000);
        add(r, "DSTEnable", s.config_.summerTime != 0 ? 1 : 0);
        add(r, "TimeZone", s.config_.timeZone);
    });
    xml(state, store, 35844, [](SetupRecorderStore& s, const pugi::xml_node&, pugi::xml_node r) {
        add(r, "TimeZone", s.config_.timeZone);
        add(r, "SummerTime", s.config_.summerTime);
        add(r, "NTPServer", QStringLiteral("pool.example"));
    });
    xml(state, store, 40965, [](SetupRecorderStore& s, const pugi::xml_node&, pugi::xml_node r) {
        add(r, "MaxChSupport", s.config_.channels);
        add(r, "Brand", s.config_.brand);
        add(r, "Model", s.config_.modelName);
        add(r, "CMDVersion", s.config_.cmdVersion);
        add(r, "DeviceType", s.config_.deviceType);
        add(r, "InputPort", 4);
        add(r, "OutputPort", 1);
    });
    // Records the requested Param/Type in order, or -1 when it is missing, and answers success.
    xml(state, store, 40963, [](SetupRecorderStore& s, const pugi::xml_node& cmd, pugi::xml_node) {
        s.reloads_.push_back(cmd.child("Param").child("Type").text().as_int(-1));
    });
    // Applies or clears one channel. Out-of-range numbers change nothing, yet xml() still answers
    // success. UserData "CONFIG_AP" resets the slot to a default SimChannel instead of applying
    // it.
    xml(state, store, 24581, [](SetupRecorderStore& s, const pugi::xml_node& cmd, pugi::xml_node) {
        const auto p = cmd.child("Param");
        const int number = p.child("CH").text().as_int();
        if (number < 1 || number > static_cast<int>(s.channels_.size()))
            return;
        if (QString::fromUtf8(cmd.child("UserData").text().get()) == QLatin1String("CONFIG_AP")) {
            s.channels_[number - 1] = SimChannel {};
            return;
        }
        // The channel is rebuilt from defaults. Fields not carried by the command, such as ptz or
        // the *15 values set by command 15, go back to their defaults rather than keeping the old
        // value.
        SimChannel c;
        c.used = true;
        c.name = text(p.child("Name"));
        c.ip = text(p.child("IP"));
        c.httpPort = p.child("HTTPPort").text().as_int();
        c.user = text(p.child("UserName"));
        c.password = text(p.child("Password"));
        c.videoNumber = p.child("VideoNumber").text().as_int();
        c.brandCode = p.child("BrandCode").text().as_int();
        c.model = text(p.child("Model"));
        c.mac = text(p.child("MACAddress"));
        c.rtspPort = p.child("RtspPort").text().as_int();
        const auto v = p.child("Video");
        // An empty or missing FMT or Size keeps SimChannel's default. FPS and GOP use as_int with
        // the default as fallback, so they behave the same when absent.
        if (!text(v.child("FMT")).isEmpty())
            c.fmt = text(v.child("FMT"));
        if (!text(v.child("Size")).isEmpty())
            c.size = text(v.child("Size"));
        c.fps = v.child("FPS").text().as_int(c.fps);
        c.gop = v.child("GOP").text().as_int(c.gop);
        c.audioFmt = text(p.child("Audio").child("FMT"));
        s.channels_[number - 1] = c;
    });
    // Answers the requested channels in request order. Numbers outside the channel range are
    // skipped without an error.
    xml(state, store, 24582, [](SetupRecorderStore& s, const pugi::xml_node& cmd, pugi::xml_node r) {
        auto list = r.append_child("CHList");
        for (auto ch : cmd.child("Param").child("CHList").children("CH")) {
            const int number = ch.text().as_int();
            if (number >= 1 && number <= static_cast<int>(s.channels_.size()))
                channelDetail(s.channels_[number - 1], number, list);
        }
    });
    // A non-zero detectRet_ overrides everything. It is written into the response's RET attribute
    // and text, and nothing is recorded.
    xml(state, store, 8193, [](SetupRecorderStore& s, const pugi::xml_node& cmd, pugi::xml_node r) {
        if (s.detectRet_ != 0) {
            r.attribute("RET") = s.detectRet_;
            r.text().set(std::to_string(s.detectRet_).c_str());
            return;
        }
        const auto p = cmd.child("Param");
        // The password is recorded before the camera lookup, so it is kept even when the lookup
        // fails.
        s.parameters_[QStringLiteral("detect.password")] = text(p.child("Password"));
        if (!s.cameras_.empty()) {
            const SimCamera* c
                = cameraAt(s.cameras_, text(p.child("IP")), p.child("HTTPPort").text().as_int());
            // No camera at that IP and port gives -6, and a wrong account gives -5. A missing
            // HTTPPort parses as 0, which matches any port.
            const int ret = !c                                                                       ? -6
                : (c->user != text(p.child("UserName")) || c->password != text(p.child("Password"))) ? -5
                                                                                                     : 0;
            if (ret != 0) {
                r.attribute("RET") = ret;
                r.text().set(std::to_string(ret).c_str());
                return;
            }
            // Video numbers below 1 or missing become 1, and cameraVideo clamps the upper end to
            // the camera's video count.
            const int videoId = std::max(1, p.child("VideoNumber").text().as_int());
            auto system = r.append_child("System");
            add(system, "UserName", c->user);
            add(system, "Password", c->password);
            add(system, "Model", c->model);
            add(system, "MACAddress", c->mac);
            add(system, "BrandCode", c->brand);
            add(system, "NumberVideo", static_cast<int>(c->videos.size()));
            add(system, "VideoNumber", videoId);
            cameraVideo(*c, videoId, r.append_child("Video"));
            add(r.append_child("Audio"), "CapAudioIn", 1);
            return;
        }
        // With no cameras configured, a fixed camera answer is returned that echoes only the user
        // name.
        auto system = r.append_child("System");
        add(system, "UserName", text(p.child("UserName")));
        add(system, "Model", QStringLiteral("SIM-CAM"));
        add(system, "NumberVideo", 2);
        add(system, "BrandCode", 55);
        auto video = r.append_child("Video");
        auto current = video.append_child("CurrentSettingsList");
        auto h264 = current.append_child("Stream");
        add(h264, "FMT", QStringLiteral("h264"));
        add(h264, "Size", QStringLiteral("1920x1080"));
        add(h264, "FPS", 25);
        add(h264, "GOP", 50);
        auto jpeg = current.append_child("Stream");
        add(jpeg, "FMT", QStringLiteral("mjpeg"));
        add(jpeg, "Size", QStringLiteral("640x480"));
        add(jpeg, "FPS", 10);
        auto sizes = video.append_child("SizeList");
        sizes.append_attribute("FMT") = "h264";
        add(sizes, "Size", QStringLiteral("1920x1080"));
        add(sizes, "Size", QStringLiteral("1280x720"));
        add(r.append_child("Audio"), "CapAudioIn", 1);
        add(r.append_child("PTZ"), "Zoom", 1);
    });
    xml(state, store, 8194, [](SetupRecorderStore& s, const pugi::xml_node&, pugi::xml_node r) {
        for (const SimCamera& c : s.cameras_) {
            auto d = r.append_child("Device");
            add(d, "IP", c.address);
            add(d, "HTTPPort", c.port);
            add(d, "Manufacturer", c.maker);
            add(d, "Model", c.model);
            add(d, "MACAddress", c.mac);
            add(d, "DeviceType", 1);
        }
        // The condition is checked on every pass, so the two fixed devices are listed only when no
        // cameras are configured.
        for (int i = 0; s.cameras_.empty() && i < 2; ++i) {
            auto d = r.append_child("Device");
            add(d, "IP", QStringLiteral("192.168.1.%1").arg(20 + i));
            add(d, "HTTPPort", 80);
            add(d, "Manufacturer", QStringLiteral("Simulated"));
            add(d, "Model", QStringLiteral("SIM-CAM"));
            add(d, "DeviceType", 1);
        }
    });
    // Lists the stored actions with every field as an attribute, in stored order.
    xml(state, store, 32777, [](SetupRecorderStore& s, const pugi::xml_node&, pugi::xml_node r) {
        auto list = r.append_child("ActionList");
        for (const SimAction& a : s.actions_) {
            auto n = list.append_child("Action");
            n.append_attribute("CH") = a.ch;
            n.append_attribute("Event") = a.event;
            n.append_attribute("ActionGroup") = a.actionGroup;
            n.append_attribute("TriggerID") = a.triggerId;
            n.append_attribute("Enable") = a.enable;
            n.append_attribute("DigitalOut") = a.digitalOut;
            n.append_attribute("Preset") = a.preset;
            n.append_attribute("DigitalOutID") = a.digitalOutId;
            n.append_attribute("DigitalOutState") = a.digitalOutState;
            n.append_attribute("DODuration") = a.doDuration;
            n.append_attribute("PresetDest") = a.presetDest;
        }
    });
    // Replaces the whole action list. A command without actions leaves it empty, and missing
    // attributes read as 0.
    xml(state, store, 32775, [](SetupRecorderStore& s, const pugi::xml_node& cmd, pugi::xml_node) {
        s.actions_.clear();
        for (auto n : cmd.child("Param").child("ActionList").children("Action")) {
            SimAction a;
            a.ch = n.attribute("CH").as_int();
            a.event = n.attribute("Event").as_int();
            a.actionGroup = n.attribute("ActionGroup").as_int();
            a.triggerId = n.attribute("TriggerID").as_int();
            a.digitalOut = n.attribute("DigitalOut").as_int();
            a.preset = n.attribute("Preset").as_int();
            a.digitalOutId = n.attribute("DigitalOutID").as_int();
            a.digitalOutState = n.attribute("DigitalOutState").as_int();
            a.doDuration = n.attribute("DODuration").as_int();
            a.presetDest = n.attribute("PresetDest").as_int();
            a.enable = n.attribute("Enable").as_int();
            s.actions_.push_back(a);
        }
    });
    // Merges into cameraMotion_ per channel. Channels not named keep their earlier value.
    xml(state, store, 32788, [](SetupRecorderStore& s, const pugi::xml_node& cmd, pugi::xml_node) {
        for (auto n : cmd.child("Param").child("MotionDetectList").children("MotionDetect"))
            s.cameraMotion_[n.attribute("CH").as_int()] = n.attribute("CameraEnable").as_int();
    });
    // Reports each configured channel. MDRet is 1 for channels listed by setMotionFailures and 0
    // for the rest, and DIRet is always 0.
    xml(state, store, 4113, [](SetupRecorderStore& s, const pugi::xml_node&, pugi::xml_node r) {
        auto list = r.append_child("CHList");
        for (int n = 1; n <= s.config_.channels; ++n) {
            auto ch = list.append_child("CH");
            ch.append_attribute("ID") = n;
            const bool failed
                = std::find(s.motionFailures_.begin(), s.motionFailures_.end(), n) != s.motionFailures_.end();
            ch.append_attribute("MDRet") = failed ? 1 : 0;
            ch.append_attribute("DIRet") = 0;
        }
    });
    // The cameras' own answer carries where the camera looks now.
    const XmlHandler cameraStore = state.xmlHandler(12297);
    xml(state, store, 12297, [cameraStore](SetupRecorderStore&, const pugi::xml_node& cmd, pugi::xml_node r) {
        pugi::xml_document camera;
        // The earlier handler's answer is copied field by field, leaving out UserData, and it runs
        // while the store mutex is held. Without an earlier handler, or when its answer does not
        // parse, fixed pan, tilt, zoom and focus values are returned for the requested channel.
        if (cameraStore && camera.load_string(cameraStore(cmd).c_str())) {
            for (auto field : camera.document_element().children())
                if (std::string_view(field.name()) != "UserData")
                    r.append_copy(field);
            return;
        }
        add(r, "CH", text(cmd.child("Param").child("CH")));
        add(r, "Pan", QStringLiteral("1200"));
        add(r, "Tilt", QStringLiteral("-300"));
        add(r, "Zoom", QStringLiteral("5"));
        add(r, "Focus", QStringLiteral("0"));
    });
    // Accepted with an empty success body, but still subject to any XML fault set for it.
    xml(state, store, 12301, [](SetupRecorderStore&, const pugi::xml_node&, pugi::xml_node) {});
    xml(state, store, 32814, [](SetupRecorderStore& s, const pugi::xml_node& cmd, pugi::xml_node) {
        const auto p = cmd.child("Param");
        std::ostringstream out;
        // The PresetList element is kept as raw XML text, keyed by CH, so tests can compare it
        // verbatim.
        p.child("PresetList").print(out, "", pugi::format_raw);
        s.presetLists_[p.child("CH").text().as_int()] = QString::fromStdString(out.str());
    });
    xml(state, store, 32859, [](SetupRecorderStore& s, const pugi::xml_node& cmd, pugi::xml_node) {
        for (auto ch : cmd.child("Param").child("CHList").children("CH")) {
            QStringList ids;
            // Preset IDs are joined with commas in document order. A channel without presets gets
            // an empty sequence and keeps its earlier dwell.
            for (auto p : ch.child("SeqList").child("Seq").child("PresetList").children("Preset"))
                ids << QString::fromUtf8(p.attribute("ID").value());
            s.presetSequences_[ch.attribute("ID").as_int()] = ids.join(QLatin1Char(','));
            if (auto first = ch.child("SeqList").child("Seq").child("PresetList").child("Preset"))
                s.presetDwells_[ch.attribute("ID").as_int()] = first.attribute("DwellTime").as_int();
        }
    });
    xml(state, store, 32858, [](SetupRecorderStore& s, const pugi::xml_node& cmd, pugi::xml_node r) {
        // Only the first CH of the request is answered.
        const int n = cmd.child("Param").child("CHList").child("CH").text().as_int();
        auto ch = r.append_child("CHList").append_child("CH");
        ch.append_attribute("No") = n;
        auto list = ch.append_child("SeqList").append_child("Seq").append_child("PresetList");
        // A channel with no stored dwell answers 5 seconds for each preset.
        const int dwell = s.presetDwells_.count(n) ? s.presetDwells_[n] : 5;
        // operator[] inserts an empty sequence for a channel never set, so presetSequences() will
        // list that channel afterwards.
        for (const QString& id : s.presetSequences_[n].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            auto p = list.append_child("Preset");
            p.append_attribute("ID") = id.toUtf8().constData();
            p.append_attribute("DwellTime") = dwell;
        }
    });

    // Command 15: with parameters it applies (p11 0) or frees (p11 1) a channel; without, it
    // answers the channel as numbered results.
    state.setCommandHandler(15, [store](int camera, const std::map<int, QString>& params) {
        std::lock_guard lock(store->mutex_);
        // A positive refuseChannelFrom refuses that camera number and every higher one. This is
        // checked before the range check, so it also covers numbers past the channel count.
        const int refuseFrom = store->detectionFaults_.refuseChannelFrom;
        if (refuseFrom > 0 && camera >= refuseFrom)
            return kCommandRefused;
        if (camera < 1 || camera > static_cast<int>(store->channels_.size()))
            return QByteArray("NG\n");
        SimChannel& c = store->channels_[static_cast<size_t>(camera - 1)];
        const auto param = [&](int code) {
            auto it = params.find(code);
            return it == params.end() ? QString() : it->second;
        };
        // Whether parameter 11 is present decides between applying and reading back. A request
        // with other parameters but no 11 is answered as a read-back.
        if (params.count(11)) {
            if (store->channelFaults_.refuseChannelCommand)
                return kCommandRefused;
            // Only the exact text "1" frees the channel. Any other value of 11 applies the
            // parameters.
            if (param(11) == QLatin1String("1")) {
                c = SimChannel {};
                return QByteArray("OK\n");
            }
            c.used = true;
            c.ip = param(0);
            c.httpPort = param(1).toInt();
            c.user = param(2);
            c.password = param(3);
            c.fmt = FormatWord(param(4));
            c.size = param(5);
            c.name = param(6);
            c.brandCode = param(7).toInt();
            // Optional parameters fall back when absent: the video number to 1, and the four *15
            // values to -1.
            c.videoNumber = params.count(17) ? param(17).toInt() : 1;
            c.fps15 = params.count(20) ? param(20).toInt() : -1;
            c.quality15 = params.count(21) ? param(21).toInt() : -1;
            c.rateControl15 = params.count(22) ? param(22).toInt() : -1;
            c.bitrate15 = params.count(23) ? param(23).toInt() : -1;
            return QByteArray("OK\n");
        }
        // The read-back always has 24 result lines after "OK". They stay empty when the slot is
        // unused with no IP, or when emptyReadBack is set.
        std::vector<QString> results(24);
        if (!store->channelFaults_.emptyReadBack && (c.used || !c.ip.isEmpty())) {
            results[0] = c.ip;
            results[1] = QString::number(c.httpPort);
            results[2] = c.user;
            results[3] = c.password;
            // The stored format word is turned back into a code: jpeg gives 256, mpeg4 gives 768,
            // and anything else gives 1024.
            results[4] = c.fmt == QLatin1String("jpeg") ? QStringLiteral("256")
                : c.fmt == QLatin1String("mpeg4")       ? QStringLiteral("768")
                                                        : QStringLiteral("1024");
            results[5] = c.size;
            results[6] = c.name;
            results[7] = QString::number(c.brandCode);
            results[8] = QStringLiteral("1");
            results[15] = c.ptz ? QStringLiteral("1") : QStringLiteral("0");
            results[19] = c.fisheyeModes;
            results[17] = QString::number(c.videoNumber);
            results[20] = QString::number(c.fps15);
            results[21] = QString::number(c.quality15);
            results[22] = QString::number(c.rateControl15);
            results[23] = QString::number(c.bitrate15);
        }
        QByteArray body = "OK\n";
        for (const QString& r : results)
            body += r.toUtf8() + "\n";
        return body;
    });
    // A query without parameters (the lens view) is the cameras' own answer.
    const CommandHandler lensQuery = state.commandHandler(10);
    state.setCommandHandler(10, [store, lensQuery](int camera, const std::map<int, QString>& params) {
        {
            std::lock_guard lock(store->mutex_);
            // Every camera number is recorded before delegating. The lock is released first, so
            // the earlier handler runs without the store mutex.
            store->lensCommands_.push_back(camera);
        }
        // Only a request without parameters is passed to the earlier handler, and only if one
        // exists. Everything else answers OK.
        return params.empty() && lensQuery ? lensQuery(camera, params) : QByteArray("OK\n");
    });
    const DeviceState* device = &state;
    state.setCommandHandler(26, [store, device](int, const std::map<int, QString>&) {
        std::lock_guard lock(store->mutex_);
        if (store->detectionFaults_.refuseVideoPort)
            return kCommandRefused;
        // A positive configured videoPort wins. Otherwise the device's own sessionPort is
        // reported, read through the pointer captured from the state that owns this handler.
        const int port = store->config_.videoPort > 0 ? store->config_.videoPort : device->sessionPort();
        return "OK\n" + QByteArray::number(port) + "\n";
    });
}

// Creates the store, installs the handlers, and returns the shared store so tests can configure it
// and read back what the device was told.
std::shared_ptr<SetupRecorderStore> installSetupRecorderHandlers(
    DeviceState& state, SetupRecorderConfig config)
{
    auto store = std::make_shared<SetupRecorderStore>(std::move(config));
    SetupRecorderHandlers::install(state, store);
    return store;
}

// Collects claimed users from logged requests whose line contains " /login.cgi", in log order.
// Duplicates are kept and requests with no claimed user are skipped.
std::vector<QString> loginAccounts(const DeviceState& state)
{
    std::vector<QString> accounts;
    for (const LoggedRequest& r : state.requestLog())
        if (r.requestLine.contains(" /login.cgi") && !r.claimedUser.isEmpty())
            accounts.push_back(r.claimedUser);
    return accounts;
}

} // namespace simulator::devicehttp
