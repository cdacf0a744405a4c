#pragma once
// Getting a play group from a recorder of the XML families, as the playback windows do
// before they connect: the held group is released, a new one asked for and waited for.
#include <cstdint>
#include <string_view>

namespace platform::quillon {
class Quillon;
}

namespace Module_XML {

// Posts 20482 for heldGroupId when it is above 0, then 20481, waiting for each reply.
// Returns the new group id of PlayGroupIdOfReply; 0 when the request failed (refused
// connection, HTTP error, time-out), so that only a granted group is above 0.
int32_t RequestNewPlayGroupID(platform::quillon::Quillon& control, std::string_view address, int32_t port,
    std::string_view user, std::string_view password, int32_t heldGroupId);

} // namespace Module_XML
