/*
 * Turns analytics modes and recorder event codes into the type words, codes and action texts the
 * event handling works with, and reads a recorder's notify XML into a NotifyEvent. Attribute
 * numbers are parsed strictly, with fractions rounded, so malformed values are dropped rather than
 * misread.
 */
#include "viewer/events/EventIntake.h"

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace viewer::events {

AnalyticsModeInfo AnalyticsMode(int32_t mode)
{
    static constexpr std::array<AnalyticsModeInfo, 6> modes { {
        { "MD", 2001, "Motion Detection" },
        { "THREAT", 2002, "Threat Detection" },
        { "OBJECT_LOSS", 2003, "Object Loss" },
        { "TRIPLE_WIRE", 2004, "Tripwire Detection" },
        { "THREAT_RESET", 2005, "Threat detection Reset" },
        { "OBJECT_LOSS_RESET", 2006, "Object Loss Reset" },
    } };
    // Modes count from 1, so mode 3 reads entry 2: OBJECT_LOSS with code 2003.
    if (mode < 1 || mode > 6)
        return {};
    return modes[static_cast<size_t>(mode - 1)];
}

std::string_view RecorderEventWord(int32_t code, RecorderSource source)
{
    // Codes 1-3 are DI from either source; MD and CUSTOM differ by source: 8193 and 12290 on the
    // event link, 2001 and 3002 otherwise.
    if (code >= 1 && code <= 3)
        return "DI";
    const bool link = source == RecorderSource::EventLink;
    if (code == (link ? 8193 : 2001))
        return "MD";
    if (code == (link ? 12290 : 3002))
        return "CUSTOM";
    return {};
}

std::string_view RecorderEventDescription(std::string_view word)
{
    if (word == "MD")
        return "Motion Detection from Camera";
    if (word == "DI")
        return "Sensor Detection from Camera";
    return {};
}

bool WaitsForReset(std::string_view word)
{
    return word == "THREAT" || word == "OBJECT_LOSS";
}

int32_t ResetAlarmType(std::string_view word)
{
    if (word == "THREAT")
        return 4;
    if (word == "OBJECT_LOSS")
        return 8;
    return 0;
}

namespace {

// A decimal attribute value; a fraction is rounded as the channel number always was.
std::optional<int32_t> number(const pugi::xml_attribute& a)
{
    if (!a)
        return std::nullopt;
    const std::string_view v = a.value();
    // A whole number is tried first through int64_t so that values past the int32_t range are
    // caught; anything else is read as a floating value and rounded half away from zero, e.g.
    // "3.5" gives 4 and "1e3" gives 1000. A leading "+" or space fails both reads.
    int64_t n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec == std::errc() && end == v.data() + v.size() && n >= INT32_MIN && n <= INT32_MAX)
        return static_cast<int32_t>(n);
    double d = 0;
    const auto [dend, dec] = std::from_chars(v.data(), v.data() + v.size(), d);
    if (dec != std::errc() || dend != v.data() + v.size() || !std::isfinite(d) || d < INT32_MIN
        || d > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(std::lround(d));
}

} // namespace

std::optional<NotifyEvent> ParseNotifyEvent(std::string_view text)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default) || !doc.document_element())
        return std::nullopt;
    // Searches the whole tree depth-first, so an Event nested at any level is found; only the
    // first one is read.
    const pugi::xml_node event
        = doc.find_node([](const pugi::xml_node& n) { return std::string_view(n.name()) == "Event"; });
    if (!event)
        return std::nullopt;
    const auto ch = number(event.attribute("CH"));
    if (!ch || *ch < 1 || *ch > kChannelsPerServer)
        return std::nullopt;
    NotifyEvent e;
    e.channel = *ch;
    e.time = number(event.attribute("Time")).value_or(0);
    e.type = number(event.attribute("Type")).value_or(0);
    e.index = number(event.attribute("Index")).value_or(0);
    return e;
}

} // namespace viewer::events
