#pragma once
// What the queue server and the reply routing need of the CGI command control, so the
// queues can be driven in tests without a device; QuillonRequests adapts the real control.
#include <string>

namespace platform::quillon {
class Quillon;
}

namespace common::devicecmd {

class RequestControl {
public:
    virtual ~RequestControl() = default;
    // kind 1 for SendCGI/PostXML requests, 0 for prepared commands; -3 = cannot release now.
    virtual int ReleaseRequest(int kind, int handle) = 0;
    virtual std::string GetRequestTag(int handle) = 0;
    virtual std::string GetCGIReply(int handle) = 0;
    virtual std::string GetXMLReply(int handle) = 0;
    virtual std::string GetCommandReply(int handle) = 0;
};

class QuillonRequests final : public RequestControl {
public:
    explicit QuillonRequests(platform::quillon::Quillon& control)
        : control_(control)
    {
    }
    int ReleaseRequest(int kind, int handle) override;
    std::string GetRequestTag(int handle) override;
    std::string GetCGIReply(int handle) override;
    std::string GetXMLReply(int handle) override;
    std::string GetCommandReply(int handle) override;

private:
    platform::quillon::Quillon& control_;
};

} // namespace common::devicecmd
