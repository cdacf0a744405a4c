#pragma once
// The recorder's media messages on a data channel: a frame header, the video or audio
// information block and the frame's bytes.
#include "tools/simulator/media/MediaSource.h"
#include "tools/simulator/recorder/Recorder.h"

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace simulator::recorder::detail {

// `garbage` keeps the headers but fills the body with random bytes; `stamp` (recorded
// video) replaces the wall time with the archive time the frame shows.
std::vector<uint8_t> videoMessage(uint16_t channelId, uint16_t seq, const media::Frame& f,
    const ChannelOptions& c, bool garbage, std::mt19937& rng, std::optional<int64_t> stamp = std::nullopt);
std::vector<uint8_t> audioMessage(uint16_t channelId, uint16_t seq, const media::Frame& f);

} // namespace simulator::recorder::detail
