/*
 * Receives control-host callbacks and forwards each to the service form, the event service, the
 * playback window or the overview reply router. The service form is fetched anew through a
 * provider function on each call, so the current form is used even if it was created or replaced
 * after construction. The event service and playback pointers are tested before use, and a missing
 * target turns a callback into a no-op. Transmit replies are routed by the leading name of their
 * tag, which ParseReplyTag splits into server and channel.
 */
#include "viewer/startup/ControlHostRoutes.h"

#include "viewer/events/EventService.h"
#include "viewer/overview/Form_OverView.h"
#include "viewer/playback/PlaybackWindow.h"
#include "viewer/service/Form_Service.h"

#include <charconv>

namespace viewer::startup {
namespace {

constexpr std::string_view kOverviewTag = "camstatus_overview";
constexpr std::string_view kTriggerTag = "cmstrigger";

std::optional<int16_t> number(std::string_view text)
{
    int16_t value = 0;
    // from_chars must consume the whole view: "12a" stops early and is rejected, empty text fails,
    // and a value beyond int16_t sets result_out_of_range. A leading '-' is accepted here, so
    // negatives are left to the caller.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

// Expects "name,server-channel", e.g. "camstatus_overview,2-15" gives server 2, channel 15; the
// name is compared exactly, with no trimming.
std::optional<TagTarget> ParseReplyTag(std::string_view tag, std::string_view name)
{
    const auto comma = tag.find(',');
    if (comma == std::string_view::npos || tag.substr(0, comma) != name)
        return std::nullopt;
    const std::string_view rest = tag.substr(comma + 1);
    // Splits at the first dash, so "1-2-3" leaves "2-3" as the channel, which fails to parse, and
    // "-1-3" leaves an empty server.
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const auto server = number(rest.substr(0, dash));
    const auto channel = number(rest.substr(dash + 1));
    // Catches the negatives from_chars accepts, e.g. "1--2" parses the channel as -2 and is
    // rejected here.
    if (!server || !channel || *server < 0 || *channel < 0)
        return std::nullopt;
    return TagTarget { *server, *channel };
}

ControlHostRoutes::ControlHostRoutes(
    std::function<viewer::service::Form_Service*()> service, viewer::events::EventService* events)
    : service_(std::move(service))
    , events_(events)
{
}

void ControlHostRoutes::Drumvane_OnIMDetectStart(
    int32_t channel, int32_t mode, int64_t timeUtc, int32_t trigger)
{
    if (events_)
        events_->Drumvane_OnIMDetectStart(channel, mode, timeUtc, trigger);
}

void ControlHostRoutes::Drumvane_OnRemoteHostEvent(int32_t connection, int32_t time, int32_t event,
    int32_t /*action*/, int32_t /*actionChannel*/, int32_t /*actionTrigger*/, int32_t channel,
    int32_t /*trigger*/)
{
    // Only connection, time, event and channel are passed on; the action and trigger arguments are
    // dropped.
    if (events_)
        events_->Drumvane_OnRemoteHostEvent(connection, time, event, channel);
}

void ControlHostRoutes::Live_Zephyrix_OnNotifyEvent(int32_t connection, const std::string& text)
{
    if (events_)
        events_->Live_Zephyrix_OnNotifyEvent(connection, text);
}

viewer::device::CurrentEventRec ControlHostRoutes::XMLParser_NotifyEvent(
    int32_t connection, const std::string& text)
{
    if (events_)
        return events_->XMLParser_NotifyEvent(connection, text);
    // Without an event service the caller gets a default record whose lTime is -1 instead of its
    // default.
    viewer::device::CurrentEventRec none;
    none.lTime = -1;
    return none;
}

void ControlHostRoutes::ScoutwellCtrl1_ReceiveDevice(int32_t deviceCount)
{
    // An empty provider or a null form both skip the call.
    if (viewer::service::Form_Service* service = service_ ? service_() : nullptr)
        service->ScoutwellCtrl1_ReceiveDevice(deviceCount);
}

void ControlHostRoutes::Drumvane_OnGetSnapshot(int32_t id, int32_t index, const std::string& fullFilePath)
{
    // A snapshot goes to both receivers, the service form first, then playback.
    if (viewer::service::Form_Service* service = service_ ? service_() : nullptr)
        service->Drumvane_OnGetSnapshot(id, index, fullFilePath);
    if (playback_)
        playback_->OnGetSnapshot(id, index, fullFilePath);
}

void ControlHostRoutes::Drumvane_OnConvertToAVIResult(int32_t id, int32_t result)
{
    if (playback_)
        playback_->OnConvertToAVIResult(id, result);
}

void ControlHostRoutes::GetTransmitReturn(const std::string& tag, std::string& reply)
{
    // The overview name is tried first; the trigger name is parsed only when an event service
    // exists, and the full tag goes on unparsed. Any other tag is ignored and reply is left as it
    // was.
    if (const auto target = ParseReplyTag(tag, kOverviewTag))
        viewer::overview::RouteOverviewReply(target->server, target->channel, reply);
    else if (events_ && ParseReplyTag(tag, kTriggerTag))
        events_->GetTransmitReturn(tag, reply);
}

} // namespace viewer::startup
