#pragma once
// Small helpers the event-server rows share: the reply's body, numbered answers
// ("H3 OK"), and request paths written with printf-style formats.
#include "kernel/cgi/EventServerSetup.h"

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace kernel::cgi::ios {

// The text after the reply's first empty line; nothing when there is none.
inline std::optional<std::string_view> body(std::string_view reply)
{
    const auto crlf = reply.find("\r\n\r\n");
    const auto lf = reply.find("\n\n");
    if (crlf != std::string_view::npos && (lf == std::string_view::npos || crlf < lf))
        return reply.substr(crlf + 4);
    if (lf != std::string_view::npos)
        return reply.substr(lf + 2);
    return std::nullopt;
}

inline bool holds(std::string_view text, std::string_view what)
{
    return text.find(what) != std::string_view::npos;
}

// A body that begins with "Error".
inline bool refused(std::string_view b)
{
    return b.substr(0, 5) == "Error";
}

// "<tag><number> OK" at the start of the body.
inline std::optional<int> numbered(std::string_view b, char tag)
{
    if (b.size() < 2 || b[0] != tag)
        return std::nullopt;
    std::size_t i = 1;
    int v = 0;
    bool digits = false;
    for (; i < b.size() && b[i] >= '0' && b[i] <= '9' && v < 100000; ++i) {
        v = v * 10 + (b[i] - '0');
        digits = true;
    }
    if (!digits || b.substr(i, 3) != " OK")
        return std::nullopt;
    return v;
}

// The number that follows `key` in the text.
inline std::optional<int> numberAfter(std::string_view text, std::string_view key)
{
    const auto at = text.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::size_t i = at + key.size();
    bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    int v = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && v < 100000; ++i) {
        v = v * 10 + (text[i] - '0');
        digits = true;
    }
    if (!digits)
        return std::nullopt;
    return negative ? -v : v;
}

inline std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char* fmt, ...)
{
    char out[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(out, sizeof out, fmt, args);
    va_end(args);
    return out;
}

inline std::string text(std::string_view v)
{
    return std::string(v);
}

inline void next(IOSettingHandle& h)
{
    if (h.next)
        h.next(h.user);
}

inline void result(
    IOSettingHandle& h, int32_t status, uint32_t value, const IOSettingCapability* cap = nullptr)
{
    if (h.result)
        h.result(h.user, status, value, cap);
}

// After a refused event: remove the server this run made (step 5 of the row), then
// report; a run that made none reports at once.
inline void undoServer(IOSettingHandle& h, int32_t& step)
{
    if (h.serverCreated) {
        step = 5;
        next(h);
    } else {
        result(h, h.eventNumber, 0);
    }
}

// The job side of rows whose runs are plain sequences: an acknowledged reply moves the
// run's step on up to its last one, then the run ends with 1 for a set-up, else 0.
inline int32_t steppedJob(
    IOSettingHandle& h, bool acknowledged, int inputLast, int motionLast, int cleanUpLast)
{
    if (!acknowledged) {
        result(h, -1, 0);
        return 0;
    }
    if (h.kind == kIosInputSetup && h.inputStep < inputLast) {
        ++h.inputStep;
        next(h);
        return 0;
    }
    if (h.kind == kIosMotionSetup && h.motionStep < motionLast) {
        ++h.motionStep;
        next(h);
        return 0;
    }
    if (h.kind == kIosCleanUp && h.cleanUpStep < cleanUpLast) {
        ++h.cleanUpStep;
        next(h);
        return 0;
    }
    result(h, 0, (h.kind == kIosInputSetup || h.kind == kIosMotionSetup) ? 1 : 0);
    return 0;
}

// The removal of what a set-up reported: event in bits 8-15, server in bits 16-23.
inline std::string removeEventAndServer(std::string_view prefix, const IOSettingHandle& h)
{
    const auto v = static_cast<uint32_t>(h.params.word(0));
    return format("%.*s?action=remove&group=Event.E%u,EventServers.HTTP.H%u", static_cast<int>(prefix.size()),
        prefix.data(), (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

inline std::string removeServer(std::string_view prefix, const IOSettingHandle& h)
{
    return format("%.*s?action=remove&group=EventServers.HTTP.H%u", static_cast<int>(prefix.size()),
        prefix.data(), h.httpServerNumber);
}

// Removals and clean-up of rows that switch the input and the motion notices off: kind 2
// the input request, 5 the motion request, 6 both in turn. False for other kinds.
inline bool switchOff(
    const IOSettingHandle& h, std::string& path, const std::string& inputOff, const std::string& motionOff)
{
    if (h.kind == kIosInputRemove || (h.kind == kIosCleanUp && h.cleanUpStep == 0))
        path = inputOff;
    else if (h.kind == kIosMotionRemove || h.kind == kIosCleanUp)
        path = motionOff;
    else
        return false;
    return true;
}

// Address and port text of the notify host ("80" without a port).
inline std::pair<std::string, std::string> splitHost(std::string_view host)
{
    const auto colon = host.find(':');
    if (colon == std::string_view::npos)
        return { std::string(host), "80" };
    return { std::string(host.substr(0, colon)), std::string(host.substr(colon + 1)) };
}

} // namespace kernel::cgi::ios
