#pragma once
// Camera detection through a recorder of the XML families (8193): the request and the
// reply, read into one channel of the recorder's records.
#include "common/db/KDTProInfo.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Module_XML {

inline constexpr int32_t kDetectNoDocument = -100;

// The texts are escaped for XML; nothing else is applied to them.
std::string DetecRemoteChannelXML(std::string_view address, int32_t httpPort, std::string_view user,
    std::string_view password, int16_t videoNumber);

// -100 when the reply is no document, an empty RESPONSE or one without a RET; the
// recorder's error number when RET is not 0 (RET itself when that number cannot be read);
// otherwise 0.
int32_t Load_ChannelDetectInfo_XML(std::string_view reply, Module_DB_Access::KDTInfo& kdt,
    Module_DB_Access::KDTProInfo& pro, int16_t channel);

// The operator text of a detection result: 833, 71 (-6), 75 (-5), 73 (-3), 74 otherwise.
int32_t DetectResultText(int32_t result);

} // namespace Module_XML
