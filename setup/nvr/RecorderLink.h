#pragma once
// One recorder's requests during a detection, each a synchronous call on the control host's
// CGI command control. Once a request fails on the wire (no answer, refused connection,
// garbled reply) the link goes silent and every later request is skipped at once, so a
// device that stopped answering costs one time-out, not one per request.
#include "setup/deviceproto/RecorderCgi.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace setup::nvr {

class RecorderLink {
public:
    static constexpr int32_t kDefaultTimeout_s = 60;

    RecorderLink(platform::quillon::Quillon& control, ModuleCGI::CgiTarget target,
        int32_t timeout_s = kDefaultTimeout_s);

    const ModuleCGI::CgiTarget& target() const { return to_; }
    void setAccount(std::string user, std::string password);
    // A wire failure happened; its control code (0 while none did).
    bool silent() const { return failure_ != 0; }
    int32_t failureCode() const { return failure_; }

    // The login check with this account: 401, 404 (no answer) or 1, and the reply.
    int32_t login(std::string_view user, std::string_view password, std::string& answer);
    // GET of path; empty after a failure or when skipped.
    std::string get(std::string_view path);
    // One XML command; empty after a failure or when skipped.
    std::string xml(std::string_view document);

    // A device command: its result texts by index, or the control's failure code.
    struct CommandReply {
        int32_t code = 0; // negative: failed
        std::vector<std::string> results; // results[i] is result i
    };
    CommandReply command(int16_t commandCode, int16_t camera, int resultCount);

private:
    void noteFailure(int32_t code);

    platform::quillon::Quillon& control_;
    ModuleCGI::CgiTarget to_;
    int32_t timeout_s_;
    int32_t failure_ = 0;
};

// True for the failure codes of the wire: time-out, refused or closed connection, a reply
// that is no HTTP. A refused account or an error status is an answer.
bool IsTransportFailure(int32_t code);

} // namespace setup::nvr
