/*
 * Creates one PaneToolRecord per install and shares it among the handlers it places on a
 * DeviceState. XML commands 24579/24580 and the manual-recording CGI start and stop channels, and
 * XML 12302/12303 and command 6 read and set fisheye modes. All handler state lives in the record,
 * whose lock serialises handlers running on different server threads. Installing replaces any
 * earlier handler for the same path or command, so whichever of installPaneToolHandlers and
 * installEventHandlers runs last owns /system/manualrecord.cgi.
 */
#include "tools/simulator/devicehttp/PaneToolHandlers.h"

#include "tools/simulator/devicehttp/DeviceHandlers.h"

#include <QStringList>

#include <array>
#include <string_view>

namespace simulator::devicehttp {

namespace {

constexpr std::array<std::string_view, 6> kFisheyeWords { "original", "panorama", "quad", "quad_source",
    "double", "triple" };
constexpr int kFisheyeParam = 25;

bool IsFisheyeWord(std::string_view w)
{
    for (auto k : kFisheyeWords)
        if (k == w)
            return true;
    return false;
}

} // namespace

bool PaneToolRecord::recording(int channel) const
{
    std::lock_guard lock(mutex_);
    const auto it = channels_.find(channel);
    return it != channels_.end() && it->second.recording;
}

int PaneToolRecord::keepAlives(int channel) const
{
    std::lock_guard lock(mutex_);
    const auto it = channels_.find(channel);
    return it == channels_.end() ? 0 : it->second.keepAlives;
}

std::optional<PaneToolRecord::Clock::time_point> PaneToolRecord::lastKeepAlive(int channel) const
{
    std::lock_guard lock(mutex_);
    const auto it = channels_.find(channel);
    // A channel entry created only by stop has no keep-alive yet, so it reports no time.
    if (it == channels_.end() || it->second.keepAlives == 0)
        return std::nullopt;
    return it->second.last;
}

std::string PaneToolRecord::fisheyeMode(int channel) const
{
    std::lock_guard lock(mutex_);
    const auto it = fisheye_.find(channel);
    return it == fisheye_.end() ? std::string("quad") : it->second;
}

void PaneToolRecord::keepAlive(int channel)
{
    std::lock_guard lock(mutex_);
    // The first start creates the channel entry; a start and every later keep-alive increment the
    // same counter.
    auto& c = channels_[channel];
    c.recording = true;
    ++c.keepAlives;
    c.last = Clock::now();
}

void PaneToolRecord::setFisheyeMode(int channel, std::string mode)
{
    std::lock_guard lock(mutex_);
    fisheye_[channel] = std::move(mode);
}

void PaneToolRecord::setLastUid(QString uid)
{
    std::lock_guard lock(mutex_);
    lastUid_ = std::move(uid);
}

QString PaneToolRecord::lastUid() const
{
    std::lock_guard lock(mutex_);
    return lastUid_;
}

void PaneToolRecord::stop(int channel)
{
    std::lock_guard lock(mutex_);
    // Stopping an unknown channel creates an entry with no keep-alives, which recording() reports
    // as false.
    channels_[channel].recording = false;
}

std::shared_ptr<PaneToolRecord> installPaneToolHandlers(DeviceState& state)
{
    auto record = std::make_shared<PaneToolRecord>();
    const auto eachChannel = [](const pugi::xml_node& cmd, auto&& f) {
        for (auto ch : cmd.child("Param").child("CHList").children("CH"))
            if (ch.text().as_int() > 0)
                f(ch.text().as_int());
    };
    state.setXmlHandler(24579, [record, eachChannel](const pugi::xml_node& cmd) {
        eachChannel(cmd, [&](int ch) { record->keepAlive(ch); });
        return documentText(makeResponse(cmd, 0));
    });
    state.setXmlHandler(24580, [record, eachChannel](const pugi::xml_node& cmd) {
        eachChannel(cmd, [&](int ch) { record->stop(ch); });
        return documentText(makeResponse(cmd, 0));
    });
    state.setCgiHandler("/system/manualrecord.cgi", [record](const HttpRequest& request) {
        const auto value = [&](const char* name) {
            const auto it = request.query.find(name);
            return it == request.query.end() ? QString() : it->second;
        };
        // An empty value counts as missing here, not only an absent one.
        if (value("uid").isEmpty() || value("camera").isEmpty() || value("action").isEmpty())
            return HttpResponse { 400, "text/plain", "Error: uid, camera and action expected\n" };
        record->setLastUid(value("uid"));
        // Only action "1" starts; any other value stops the listed channels.
        const bool start = value("action") == QLatin1String("1");
        for (const QString& item : value("camera").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int ch = item.toInt(&ok);
            // camera is a comma list, so "1,3,x,0" acts on channels 1 and 3 only.
            if (!ok || ch <= 0)
                continue;
            if (start)
                record->keepAlive(ch);
            else
                record->stop(ch);
        }
        return HttpResponse { 200, "text/plain", "OK\n" };
    });
    state.setXmlHandler(12302, [record](const pugi::xml_node& cmd) {
        auto doc = makeResponse(cmd, 0);
        // A missing CH reads as 0, whose mode is the default "quad".
        const int ch = cmd.child("Param").child("CH").text().as_int();
        doc.document_element().append_child("Mode4FishEye").text().set(record->fisheyeMode(ch).c_str());
        return documentText(doc);
    });
    state.setXmlHandler(12303, [record](const pugi::xml_node& cmd) {
        const auto param = cmd.child("Param");
        const std::string word = param.child("Mode4FishEye").text().as_string();
        const int ch = param.child("CH").text().as_int();
        // A non-positive channel or a word outside kFisheyeWords gets result 1 and leaves the mode
        // unchanged.
        if (ch <= 0 || !IsFisheyeWord(word))
            return documentText(makeResponse(cmd, 1));
        record->setFisheyeMode(ch, word);
        return documentText(makeResponse(cmd, 0));
    });
    // Command 6: parameter 25 sets the camera's mode; result 25 (results count from 0 after
    // the "OK" line) is the mode.
    state.setCommandHandler(6, [record](int camera, const std::map<int, QString>& params) {
        const auto it = params.find(kFisheyeParam);
        // An unknown mode word is not stored, but the reply below still reports the camera's
        // current mode.
        if (it != params.end() && IsFisheyeWord(it->second.toStdString()))
            record->setFisheyeMode(camera, it->second.toStdString());
        // Other uses of the command (PTZ) get the plain "OK"; a query or a mode set gets the mode.
        if (!params.empty() && it == params.end())
            return QByteArray("OK\n");
        // "OK" is followed by 25 empty lines, which are results 0 to 24, so the mode lands on
        // result 25.
        QByteArray reply = "OK\n";
        for (int k = 0; k < kFisheyeParam; ++k)
            reply += "\n";
        return reply + QByteArray::fromStdString(record->fisheyeMode(camera)) + "\n";
    });
    return record;
}

} // namespace simulator::devicehttp
