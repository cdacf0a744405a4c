/*
 * Wraps the plain CGI requests to a recorder. SendCGIRequest sets the shared control's time-out,
 * calls SendCGI, then either fetches and releases the reply or returns the handle, and always puts
 * the time-out back to 60 s. The GID and preset-sequence requests go through waitFor, which always
 * waits for the reply. They pass the reply text to separate pure readers, so the parsing can be
 * exercised on plain strings.
 */
#include "common/devicecmd/ModuleCGI.h"

#include "common/devicecmd/XmlReply.h"
#include "common/log/Module_Log.h"
#include "platform/quillon/Quillon.h"

#include <cctype>

namespace ModuleCGI {
namespace {

constexpr int32_t kDefaultTimeout_s = 60;
// Lets /getgid.cgi give up after 2 s rather than the default 60.
constexpr int32_t kGidTimeout_s = 2;

// Uses the view's explicit length, so a view that is not null-terminated converts correctly.
QString q(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Always waits (wait 1) and returns the reply text, empty on failure. timeout_s is a by-value
// copy, so the write-back in SendCGIRequest changes only this local.
std::string waitFor(Quillon& control, std::string_view address, int32_t port, std::string_view user,
    std::string_view password, const std::string& path, int32_t timeout_s)
{
    return SendCGIRequest(control, address, port, user, password, path, {}, timeout_s, "-", 1, 1);
}

// Example: cameraId 3 and "presetseq" give /param.cgi?action=get&group=camera_c3.ptz.presetseq.
std::string presetSeqPath(int32_t cameraId, std::string_view what)
{
    return "/param.cgi?action=get&group=camera_c" + std::to_string(cameraId) + ".ptz." + std::string(what);
}

} // namespace

std::string SendCGIRequest(Quillon& control, std::string_view address, int32_t port, std::string_view user,
    std::string_view password, std::string_view path, std::string_view body, int32_t& timeout_s,
    std::string_view tag, int32_t wait, int32_t mode, bool noReply, int32_t* code)
{
    // The replacement is written into the caller's variable, so the caller sees the time-out
    // actually used.
    if (timeout_s == -1)
        timeout_s = kDefaultTimeout_s;
    control.setTimeout(timeout_s);
    std::string result;
    const int handle
        = control.SendCGI(q(address), port, q(user), q(password), 1, q(path), q(body), q(tag), wait, mode);
    if (code != nullptr)
        *code = handle < 0 ? handle : 0;
    if (handle < 0) {
        Module_Log::LogError(
            "ModuleCGI - SendCGIRequest", "request failed with code " + std::to_string(handle));
    } else if (wait == 1) {
        // With noReply the reply is neither read nor released here.
        if (noReply) {
            result = "SUCCESSED";
        } else {
            result = control.GetCGIReply(handle).toStdString();
            // Released only after the reply text has been copied into result.
            control.ReleaseRequest(1, handle);
        }
    } else {
        // Without waiting there is no reply yet; the handle in decimal lets the caller fetch it
        // later.
        result = std::to_string(handle);
    }
    // Reached on every path, failure included, because the time-out lives on the shared control.
    control.setTimeout(kDefaultTimeout_s);
    return result;
}

bool GetGID(Quillon& control, std::string_view address, int32_t port, std::string_view user,
    std::string_view password)
{
    return GidReplyOk(waitFor(control, address, port, user, password, "/getgid.cgi", kGidTimeout_s));
}

bool GetPresetSeq(Quillon& control, std::string_view address, int32_t port, std::string_view user,
    std::string_view password, int32_t cameraId)
{
    // A reply that cannot be read counts as not running.
    return PresetSeqState(
        waitFor(control, address, port, user, password, presetSeqPath(cameraId, "presetseq"), -1))
        .value_or(false);
}

bool SetPresetSeq(Quillon& control, std::string_view address, int32_t port, std::string_view user,
    std::string_view password, int32_t cameraId, int16_t state)
{
    // Any non-zero state is sent as 1.
    const std::string path = "/param.cgi?action=set&camera_c" + std::to_string(cameraId)
        + ".ptz.presetseq=" + (state != 0 ? "1" : "0");
    return ReplyStartsOk(waitFor(control, address, port, user, password, path, -1));
}

std::string GetPresetSeqList(Quillon& control, std::string_view address, int32_t port, std::string_view user,
    std::string_view password, int32_t cameraId)
{
    return PresetSeqListText(
        waitFor(control, address, port, user, password, presetSeqPath(cameraId, "presetseqlist"), -1));
}

bool GidReplyOk(std::string_view reply)
{
    // Case-sensitive and matches "OK" anywhere in the reply, unlike ReplyStartsOk.
    return reply.find("OK") != std::string_view::npos;
}

std::optional<bool> PresetSeqState(std::string_view reply)
{
    // Trimmed first, so surrounding whitespace cannot sit before the value. With "name=1" the
    // second field starts with '1' and gives true; "name=" or "name=x" give nullopt.
    const auto fields = Module_XML::SplitFields(Module_XML::Trim(reply), '=');
    if (fields.size() < 2 || fields[1].empty() || !std::isdigit(static_cast<unsigned char>(fields[1][0])))
        return std::nullopt;
    // Only the first character counts: "10" reads as running, "0" as not.
    return fields[1][0] != '0';
}

bool ReplyStartsOk(std::string_view reply)
{
    // Fewer than two characters give false; "ok" and "Ok" both pass.
    return reply.size() >= 2 && std::toupper(static_cast<unsigned char>(reply[0])) == 'O'
        && std::toupper(static_cast<unsigned char>(reply[1])) == 'K';
}

std::string PresetSeqListText(std::string_view reply)
{
    // Not trimmed before splitting, so the line end after the value is still there to mark where
    // it stops.
    const auto fields = Module_XML::SplitFields(reply, '=');
    if (fields.size() < 2)
        return {};
    const auto lf = fields[1].find('\n');
    // A value without a following line end gives empty text.
    if (lf == std::string::npos)
        return {};
    return std::string(Module_XML::Trim(std::string_view(fields[1]).substr(0, lf)));
}

int16_t EventCodeOfWord(std::string_view word)
{
    // Exact, case-sensitive comparison: "md" gives 0.
    if (word == "CUSTOM")
        return 12290;
    if (word == "DI_OPEN")
        return 1;
    if (word == "DI_CLOSE")
        return 2;
    if (word == "DI_CHANGE")
        return 3;
    if (word == "MD")
        return 8193;
    return 0;
}

} // namespace ModuleCGI
