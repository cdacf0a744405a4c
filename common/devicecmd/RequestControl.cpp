/*
 * Forwards each RequestControl call to the wrapped Quillon control and converts its QString
 * results to std::string. The control is held by reference, so it must outlive the adapter.
 */
#include "common/devicecmd/RequestControl.h"

#include "platform/quillon/Quillon.h"

namespace common::devicecmd {

int QuillonRequests::ReleaseRequest(int kind, int handle)
{
    return control_.ReleaseRequest(kind, handle);
}
std::string QuillonRequests::GetRequestTag(int handle)
{
    return control_.GetRequestTag(handle).toStdString();
}
std::string QuillonRequests::GetCGIReply(int handle)
{
    return control_.GetCGIReply(handle).toStdString();
}
std::string QuillonRequests::GetXMLReply(int handle)
{
    return control_.GetXMLReply(handle).toStdString();
}
std::string QuillonRequests::GetCommandReply(int handle)
{
    return control_.GetCommandReply(handle).toStdString();
}

} // namespace common::devicecmd
