#pragma once
// The add-recorder wizard's last stage: each candidate detected in turn into its slot (or
// the first free one), its outcome written into its status row; a detected recorder gets
// its analytics defaults, a node on the main e-map and reset channel icons. OK then gives
// every group full rights on the new slots and saves once.
#include "common/db/Globals.h"
#include "setup/configdb/AccountBook.h"
#include "setup/nvr/DefaultLogin.h"
#include "setup/nvr/RecorderDetection.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace setup::nvr {

struct NVRCandidate {
    int16_t iSlot = -1; // -1: the first free slot at detection time
    std::string sName, sIP, sModel;
    int32_t lHttpPort = 80;
    std::string sUser, sPassword;
};

// One data row of the detection status grid.
struct DetectStatusRow {
    std::string name, ip, port, model, channels, status;
};
std::vector<DetectStatusRow> StatusRows(const std::vector<NVRCandidate>& candidates);

// The first slot without an address; -1 when all are used.
int FirstFreeSlot(const Module_DB_Access::KDTArray& working);

// Writes a new recorder's detection into slot `slot` of the working copies with its
// analytics defaults, e-map node and channel icons.
void CommitNewRecorder(int slot, const DetectionResult& result);

struct BatchPorts {
    platform::quillon::Quillon& control;
    const std::vector<Module_DB_Access::NVRAccountInfo>& accountBook;
    RecorderLogin defaultLogin;
    int32_t timeout_s = 60;
    // A status row changed (progress or outcome): the page repaints it.
    std::function<void(size_t row)> rowChanged = [](size_t) {};
};

// Detects every candidate with an address into the working server table; candidate k
// reports into rows[k]. A failed candidate leaves its slot free for the next.
void BatchDetect(
    BatchPorts& ports, std::vector<NVRCandidate>& candidates, std::vector<DetectStatusRow>& rows);

// "1:" and 64 values 15: every channel with live, PTZ, playback and audio.
std::string DefaultRecorderRights();
// OK on page 2: rights for every slot whose address differs from the saved table, the
// recorder rights table written, then the one save routine.
bool FinishWizard(const std::function<void()>& saveCheck);

} // namespace setup::nvr
