#pragma once
// Manual recording started and stopped from panes. The XML families keep a flag per channel
// and get an explicit stop; the other recorders are on while a pane slot holds the channel,
// and their lists are rebuilt from the slots. The keep-alive sends the lists.
#include "viewer/live/ManualRecordLists.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace viewer::live {

inline constexpr int kManualRecServers = 16;
inline constexpr int kManualRecPanes = 64;
inline constexpr int kManualRecIconOff = 23;
inline constexpr int kManualRecIconOn = 24;

struct ManualRecClick {
    bool handled = false; // false: the pane shows no channel
    bool sendStop = false; // an XML recorder's channel stopped: post 24580 for `channelNumber`
    int server = -1;
    int channelNumber = 0;
};

class ManualRecording final : public ManualRecordLists {
public:
    ManualRecording();

    // A click on `pane` showing `code`; `paneChannels` are the channels of all 64 panes;
    // `xmlFamily` tells which recorder slots are of the XML families.
    ManualRecClick Click(int pane, int32_t code, std::span<const int32_t> paneChannels,
        const std::array<bool, kManualRecServers>& xmlFamily);
    // Picture 24 when the channel is in its recorder's list, 23 otherwise.
    int IconPicture(int32_t code) const;
    // Window start and service mode: lists and slots empty; the XML flags stay.
    void Reset();

    std::string ManualRecCHList(int server) const override;
    bool xmlFlag(int32_t code) const;

private:
    std::array<std::string, kManualRecServers> lists_;
    std::array<int32_t, kManualRecPanes> slots_ {};
    std::array<std::array<bool, 64>, kManualRecServers> xmlFlags_ {};
};

// The list without the entries equal to `number`, in order ("2,5,7" less 5 is "2,7").
std::string RemoveChannelNumber(const std::string& list, int number);
// The list with `number` added at its end.
std::string AppendChannelNumber(const std::string& list, int number);
// Whether an entry of the list equals `number`.
bool ListHoldsChannel(const std::string& list, int number);

} // namespace viewer::live
