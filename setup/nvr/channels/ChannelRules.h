#pragma once
// The channel page's decisions, apart from any widget: which controls a family and an
// answering recorder allow, the boxes' key and text filters, Detect's field checks and the
// rules OK applies before anything is sent.
#include "common/db/KDTInfo.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace setup::nvr::channels {

// The five boxes: name, address, HTTP port, user, password.
using CameraFields = std::array<std::string, 5>;

// What the page enables; unchanged: a family the rules do not know leaves the page alone.
struct PageEnables {
    bool detect = false, search = false, ok = false, preset = false, fields = false;
    bool unchanged = false;
};

// Whether opening the channel asks the recorder first (the 2-second check).
bool NeedsRecorderCheck(bool configured, const std::string& family);
PageEnables FamilyRules(bool configured, const std::string& family, bool recorderAnswers, bool ptz);

// The name box: no comma, and its escaped form at most 62 characters.
bool NameTextValid(const std::string& text);
// The port box: at most five digits.
bool PortTextValid(const std::string& text);
// A typed key, checked against the text it would make.
bool NameKeyPasses(const std::string& current, const std::string& typed);
bool PortKeyPasses(const std::string& typed);

// A message with the box that takes the focus (-1: none).
struct FieldCheck {
    int16_t text = 0; // 0: passed
    int focus = -1;
};

// Detect's checks in their order: 603, 604, 554, the recorder check 609, 605, 606, 607.
FieldCheck DetectFieldCheck(const CameraFields& fields,
    const std::function<std::string(const std::string&)>& resolve,
    const std::function<bool()>& recorderAnswers);
// The empty-field checks alone (OK runs them too).
FieldCheck EmptyFieldCheck(const CameraFields& fields);

// True when all five boxes equal the stored camera (the port read as a number).
bool FieldsEqualStored(const CameraFields& fields, const Module_DB_Access::KDTInfo& kdt, int ch);

// OK's rules before the confirmation: 616 (re-detect), the empty fields, 716 (the total).
struct ApplyCheck {
    int16_t text = 0; // 0: apply
    int focus = -1;
    bool noticeCaption = false; // "Notice" rather than text 570
};
ApplyCheck CheckApply(const CameraFields& fields, const Module_DB_Access::KDTInfo& kdt, int ch, bool detected,
    std::span<const Module_DB_Access::KDTInfo> savedRecorders, int16_t recorderNumber);

// Channels with a camera over all saved recorders, the edited one left out.
int CountCameras(std::span<const Module_DB_Access::KDTInfo> saved, int16_t skipRecorder, int skipChannel);
inline constexpr int kTotalChannels = 256;

// A whole number of the text, or nothing.
std::optional<int32_t> Number(const std::string& text);

} // namespace setup::nvr::channels
