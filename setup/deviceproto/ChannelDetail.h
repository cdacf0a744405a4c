#pragma once
// The channel capability document (reply of 24582) of a recorder of the XML families, read
// into the recorder's KDTInfo and KDTProInfo records.
#include "common/db/KDTProInfo.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string_view>

namespace Module_XML {

// 1 when the document was walked, 0 when it is no document, its result code is not 0 or a
// channel list is empty. Only the channels the reply lists change.
int32_t Load_ChannelDetailInfo_XML(
    std::string_view reply, Module_DB_Access::KDTInfo& kdt, Module_DB_Access::KDTProInfo& pro);

// One SizeList of channel index c into the format slot its FMT names.
void SetstrCHSystem(Module_DB_Access::KDTProInfo& pro, int c, const pugi::xml_node& sizeList);

// The slot of a format word: 0 jpeg, 1 mpeg4, 2 h264; -1 for any other word.
int FormatSlot(std::string_view word);

} // namespace Module_XML
