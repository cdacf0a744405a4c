#pragma once
// The writer of table KDT: one row per configured channel of a recorder slot, every row
// repeating the recorder's settings (76 columns; 107 for the XML-protocol families).
#include "common/db/KDTProInfo.h"
#include "platform/db/Value.h"

#include <string>
#include <vector>

namespace Module_DB_Access {

// The stream texts of the XML families: the three streams' values joined by ";" (flags as True/False,
// numbers in decimal), and the value lists joined by "," inside each stream.
std::string JoinStreams(const PerStream<std::string>& values);
std::string JoinStreams(const PerStream<int16_t>& values);
std::string JoinStreams(const PerStream<bool>& values);
std::string JoinRanges(const PerStream<KDTProRanges>& ranges, std::vector<int16_t> KDTProRanges::*list);
// "<number>,<name>,<picture>", or the number alone when the name is empty.
std::string PresetText(const KDTPresetInfo& presets, int index);

bool IsXmlFamily(const std::string& deviceType);

struct KDTRows {
    std::vector<std::string> columns;
    std::vector<std::vector<platform::db::Value>> rows; // one per configured channel, in channel order
};
// The rows slot `slot` (0-15) stores: channels below iKDT_Maxchannel with an address.
// Every row carries recorder number slot + 1 and channel number c + 1 whatever the record
// holds (a mismatch is logged). Throws when the channel count is above 64.
KDTRows BuildKDTRows(const KDTInfo& kdt, const KDTProInfo& pro, int slot);

// Replaces the rows of recorder slot + 1 by the rows of KDTList()[slot] and KDTProList()[slot]
// in one transaction. False after a failure: the slot keeps its previous rows and one error
// record is written.
bool SaveMyKDT(int slot);

} // namespace Module_DB_Access
