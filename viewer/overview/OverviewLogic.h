#pragma once
// The recorder overview's rules without widgets: status colours by recorder family, the
// Status cell of the detail grid, the plain status reply, the status-grid geometry, and
// the per-recorder bookkeeping of the polling (requests in flight, last answer).
#include "common/db/KDTInfo.h"
#include "platform/flexgrid/OleColor.h"
#include "viewer/device/DeviceRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer::overview {

using platform::flexgrid::OleColor;
using platform::flexgrid::oleRgb;

inline constexpr OleColor kWhite = oleRgb(255, 255, 255);
inline constexpr OleColor kBlue = oleRgb(0, 0, 255);
inline constexpr OleColor kGreen = oleRgb(0, 255, 0);
inline constexpr OleColor kYellow = oleRgb(255, 255, 0);
inline constexpr OleColor kRed = oleRgb(255, 0, 0);
inline constexpr OleColor kGrey = oleRgb(128, 128, 128);
inline constexpr OleColor kBlack = oleRgb(0, 0, 0);
// A channel whose recorder has not answered for kStaleAfterPolls passes: its last status
// is no longer known, so it is not shown as if it still held.
inline constexpr OleColor kUnknown = oleRgb(192, 192, 192);
inline constexpr int32_t kTextUnknown = 728;

inline constexpr int kPollInterval_ms = 10000;
inline constexpr int kFirstPollDelay_ms = 1;
inline constexpr int kStaleAfterPolls = 3;

enum class Family { PlainCgi, Xml };
// "KDT" speaks plain CGI; every other device type the XML commands.
Family FamilyOf(std::string_view deviceType);

// The status-grid colour of a configured channel; nullopt leaves the cell as it is.
std::optional<OleColor> GridColour(Family family, int32_t status);

struct StatusCell {
    OleColor back;
    OleColor fore;
    int32_t textId;
};
// The Status cell of the detail grid for a status; nullopt leaves it as it is.
std::optional<StatusCell> StatusCellFor(Family family, int32_t status);
// The Status cell that a click derives from the clicked cell's colour; nullopt for a
// colour of no meaning (the cell keeps "-").
std::optional<StatusCell> StatusCellFromColour(OleColor clicked);
// The Status cell of a channel whose status is no longer known.
inline constexpr StatusCell kUnknownStatusCell { kUnknown, kBlack, kTextUnknown };

// Applies a plain reply to kdt's statuses: false (nothing changed) without "OK". Numbers
// beyond the recorder's channel count are ignored; an entry that is no number leaves its
// channel and is reported in `errors` (one line per failing channel).
bool ApplyPlainReply(
    std::string_view reply, Module_DB_Access::KDTInfo& kdt, std::vector<std::string>* errors = nullptr);

// Status-grid geometry, twips and points.
struct StatusGridShape {
    int rows = 0;
    int cols = 1;
    double fontPt = 10;
    int col0Width = 360;
    int colWidth = 0;
    int rowHeight = 0;
};
StatusGridShape StatusGridLayout(int gridWidth, int gridHeight, int maxKdtNum, int maxChannel);
// Width of each value column of the detail grid (half the rest, halves to even).
int DetailValueWidth(int gridWidth);

// Polling bookkeeping of the 16 recorder slots.
class PollBook {
public:
    void beginPass() { ++pass_; }
    int pass() const { return pass_; }
    // True while the request last sent for slot s still sits in the request queue: the
    // control host has neither served nor given it up.
    bool outstanding(int s, const std::vector<device::RecSyncRec>& queue) const;
    void sent(int s, int32_t handle) { handle_.at(static_cast<size_t>(s)) = handle; }
    int32_t lastHandle(int s) const { return handle_.at(static_cast<size_t>(s)); }
    void answered(int s) { lastAnswer_.at(static_cast<size_t>(s)) = pass_; }
    // No answer for kStaleAfterPolls passes (counted from the window's opening).
    bool stale(int s) const { return pass_ - lastAnswer_.at(static_cast<size_t>(s)) >= kStaleAfterPolls; }

private:
    int pass_ = 0;
    std::array<int32_t, Module_DB_Access::kMaxKDT> handle_ = filled(-1);
    std::array<int, Module_DB_Access::kMaxKDT> lastAnswer_ {};
    static std::array<int32_t, Module_DB_Access::kMaxKDT> filled(int32_t v)
    {
        std::array<int32_t, Module_DB_Access::kMaxKDT> a {};
        a.fill(v);
        return a;
    }
};

} // namespace viewer::overview
