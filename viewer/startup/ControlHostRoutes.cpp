#include "viewer/startup/ControlHostRoutes.h"

#include "viewer/overview/Form_OverView.h"
#include "viewer/service/Form_Service.h"

#include <charconv>

namespace viewer::startup {
namespace {

constexpr std::string_view kOverviewTag = "camstatus_overview";

std::optional<int16_t> number(std::string_view text)
{
    int16_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<TagTarget> ParseReplyTag(std::string_view tag, std::string_view name)
{
    const auto comma = tag.find(',');
    if (comma == std::string_view::npos || tag.substr(0, comma) != name)
        return std::nullopt;
    const std::string_view rest = tag.substr(comma + 1);
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const auto server = number(rest.substr(0, dash));
    const auto channel = number(rest.substr(dash + 1));
    if (!server || !channel || *server < 0 || *channel < 0)
        return std::nullopt;
    return TagTarget { *server, *channel };
}

ControlHostRoutes::ControlHostRoutes(std::function<viewer::service::Form_Service*()> service)
    : service_(std::move(service))
{
}

viewer::device::CurrentEventRec ControlHostRoutes::XMLParser_NotifyEvent(int32_t, const std::string&)
{
    viewer::device::CurrentEventRec none;
    none.lTime = -1; // no event parser in the viewer yet: nothing enters the list
    return none;
}

void ControlHostRoutes::ScoutwellCtrl1_ReceiveDevice(int32_t deviceCount)
{
    if (viewer::service::Form_Service* service = service_ ? service_() : nullptr)
        service->ScoutwellCtrl1_ReceiveDevice(deviceCount);
}

void ControlHostRoutes::GetTransmitReturn(const std::string& tag, std::string& reply)
{
    if (const auto target = ParseReplyTag(tag, kOverviewTag))
        viewer::overview::RouteOverviewReply(target->server, target->channel, reply);
}

} // namespace viewer::startup
