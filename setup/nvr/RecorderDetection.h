#pragma once
// Detection of one recorder: login (the account book or the default login), capability,
// kind and family, rights, duplicate, firmware, channel limit, video port, channel list,
// time settings and capabilities, all into a scratch copy of the record. Only a detection
// that succeeds hands its record back; a failure leaves every working copy as it was.
#include "common/db/Globals.h"
#include "setup/configdb/AccountBook.h"
#include "setup/nvr/DefaultLogin.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::quillon {
class Quillon;
}

namespace setup::nvr {

struct DetectionInput {
    int16_t slot = 0; // 0-15
    std::string name;
    std::string address; // sent as given, a host name included
    int32_t httpPort = 80;
    std::string user;
    std::string password;
    bool redetect = false; // the detail page's Detect: no duplicate test, no e-map or analytics
    bool batch = false; // the wizard: the account book is tried for an empty account
};

struct DetectionContext {
    const Module_DB_Access::KDTArray& working; // the working server table
    const std::vector<Module_DB_Access::NVRAccountInfo>& accountBook;
    RecorderLogin defaultLogin;
    std::function<void(int16_t text)> progress = [](int16_t) {};
    int32_t timeout_s = 60; // each CGI request and device command
};

struct DetectionResult {
    bool success = false;
    // The text to report: the failure, or "Add Success!" / "Detect successful!".
    std::string report;
    Module_DB_Access::KDTInfo record; // the detected record (success only)
    Module_DB_Access::KDTProInfo pro;
    int16_t validChannels = 0;
    std::string user, password; // the account the detection used
};

// The rights the set-up program needs in a login reply.
bool CheckAuthorised(std::string_view loginReply, std::string_view family);
// The new-event support of a "KDT" recorder's firmware reply.
bool NewEventFirmware(std::string_view reply);
// Channels with an address over every configured slot.
int16_t ChannelTotal(const Module_DB_Access::KDTArray& working);

// Detects into a copy of start/startPro (the slot's or the detail page's record).
DetectionResult DetectNVR(platform::quillon::Quillon& control, const DetectionContext& context,
    DetectionInput input, const Module_DB_Access::KDTInfo& start,
    const Module_DB_Access::KDTProInfo& startPro);

} // namespace setup::nvr
