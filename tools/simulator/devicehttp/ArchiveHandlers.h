#pragma once
// The recorder's playback answers, served from an Archive: XML 28680 (first and last
// record times), 28675 (recorded units), 16389 (events), the play-group commands 20481,
// 20486, 20482 and 20491; the brand-1 pages /system/searchpb.cgi and
// /system/searcheventpb.cgi and numbered commands 11, 12 and 14; and the protocol
// session's event pictures. The wire is in docs/protocols.md.
#include "tools/simulator/archive/Archive.h"
#include "tools/simulator/devicehttp/DeviceState.h"

#include <memory>

namespace simulator::devicehttp {

// Installs (or replaces) the answers on the device; the archive is shared, so a test or
// the program may change it while the device runs.
void installArchiveHandlers(DeviceState& state, std::shared_ptr<archive::Archive> archive);

// "y:m:d:h:mi:s" of a UTC time without leading zeros, the brand-1 device time text, and
// back; nullopt for a text that is no such time.
std::string deviceTimeText(int64_t t);
std::optional<int64_t> parseDeviceTime(std::string_view text);

} // namespace simulator::devicehttp
