#pragma once
// PTZ motion, preset and preset-sequence ("patrol") documents and their reply readers.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Module_XML {

// Eight preset slots filled in reply order; the caller clears it before a read.
struct PresetListRec {
    std::array<int16_t, 8> ID {};
    std::array<std::string, 8> Name {}, Pan {}, Tilt {}, Zoom {}, Focus {};
    std::array<bool, 8> PTZABS {};
};

// 12289-12293: CH, Target (only when not empty), Direction, Speed, Cont. Empty on error.
std::string Get_PTZ_XML_String(int16_t commandId, int16_t channel, int16_t direction, int16_t speed,
    int16_t cont, std::string_view target);
// 12307 (CHList holding one CH) when listForm is not 0, else 12299 (CH).
std::string Get_PRESET_XML_String(int16_t listForm, int16_t channel);
// The Status of a 12299 (listForm 0) or 12307 reply; 0 when none, -1 for a Status that is
// no number.
int32_t ParseSeqStatus(int16_t listForm, std::string_view reply);
// 1 read, 0 no document (record untouched), -1 error.
int16_t Load_Preset_XML(std::string_view reply, PresetListRec& presets);
// "3,1,2;10": the preset numbers of the sequence, ";", the dwell time of the last one.
// Empty for no document, "-1" on an error.
std::string Load_PresetSEQ_XML(std::string_view reply);

} // namespace Module_XML
