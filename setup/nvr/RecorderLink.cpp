/*
 * Implements RecorderLink on top of the CGI sender, the XML sender and the control's command
 * calls. Each request first checks silent() and, if the link is silent, returns an empty or failed
 * answer without touching the device. After a request runs, its failure code goes through
 * noteFailure, which keeps only the first wire failure, so one dead device ends all later
 * requests.
 */
#include "setup/nvr/RecorderLink.h"

#include "common/devicecmd/ModuleCGI.h"
#include "common/devicecmd/XmlTransport.h"
#include "platform/quillon/Quillon.h"
#include "platform/quillon/QuillonCodes.h"

namespace setup::nvr {

namespace code = platform::quillon::code;

bool IsTransportFailure(int32_t c)
{
    return c == code::kTimedOut || c == code::kConnectionFailed || c == code::kMalformedReply;
}

RecorderLink::RecorderLink(
    platform::quillon::Quillon& control, ModuleCGI::CgiTarget target, int32_t timeout_s)
    : control_(control)
    , to_(std::move(target))
    , timeout_s_(timeout_s > 0 ? timeout_s : kDefaultTimeout_s)
{
}

void RecorderLink::setAccount(std::string user, std::string password)
{
    to_.user = std::move(user);
    to_.password = std::move(password);
}

void RecorderLink::noteFailure(int32_t c)
{
    // Only the first wire failure is kept; account refusals and other codes leave the link usable.
    if (failure_ == 0 && IsTransportFailure(c))
        failure_ = c;
}

int32_t RecorderLink::login(std::string_view user, std::string_view password, std::string& answer)
{
    // Cleared first so that a skipped login hands back an empty reply.
    answer.clear();
    if (silent())
        return ModuleCGI::kLoginNoAnswer;
    int32_t failure = 0;
    int32_t timeout_s = timeout_s_;
    // Sent with the given account rather than the stored one, so accounts can be tried without
    // changing the target.
    answer = ModuleCGI::SendCGIRequest(control_, to_.address, to_.port, user, password, "/login.cgi", {},
        timeout_s, "-", 1, 1, false, &failure);
    noteFailure(failure);
    return ModuleCGI::ReadLoginAnswer(answer, failure);
}

std::string RecorderLink::get(std::string_view path)
{
    if (silent())
        return {};
    int32_t failure = 0;
    int32_t timeout_s = timeout_s_;
    std::string answer = ModuleCGI::SendCGIRequest(control_, to_.address, to_.port, to_.user, to_.password,
        path, {}, timeout_s, "-", 1, 1, false, &failure);
    noteFailure(failure);
    return answer;
}

std::string RecorderLink::xml(std::string_view document)
{
    if (silent())
        return {};
    // The sender keeps its own 60-second time-out.
    std::string reply = Module_PublicFunction::SendXMLWithTranmit(
        control_, to_.address, to_.port, to_.user, to_.password, 1, document, 1, 1);
    // A reply of only whitespace counts as empty and silences the link as a time-out, unless an
    // earlier failure is already kept.
    if (reply.find_first_not_of(" \t\r\n") == std::string::npos) {
        reply.clear();
        failure_ = failure_ != 0 ? failure_ : code::kTimedOut; // an empty reply is the same dead end
    }
    return reply;
}

RecorderLink::CommandReply RecorderLink::command(int16_t commandCode, int16_t camera, int resultCount)
{
    if (silent())
        return { failure_, {} };
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    // The control's time-out is set for this command and put back afterwards, leaving the control
    // as it was for other callers.
    const int before = control_.Timeout();
    control_.setTimeout(timeout_s_);
    const int handle = control_.ExecuteCommand(
        q(to_.address), to_.port, q(to_.user), q(to_.password), 1, commandCode, camera, 1, -1);
    control_.setTimeout(before);
    // A negative handle is itself the failure code and comes back with no results.
    if (handle < 0) {
        noteFailure(handle);
        return { handle, {} };
    }
    CommandReply reply { handle, {} };
    for (int i = 0; i < resultCount; ++i)
        reply.results.push_back(control_.GetCommandResult(handle, i).toStdString());
    // The request is released after its results are read; on success the handle stays in code as a
    // non-negative value.
    control_.ReleaseRequest(0, handle);
    return reply;
}

} // namespace setup::nvr
