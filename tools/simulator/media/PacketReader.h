#pragma once
// Compressed frames of a media file, split by the codec library's own demuxer and parser:
// the simulated recorder's frames, and what decoder tests and benchmarks feed.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace simulator::media {

struct Packet {
    std::vector<uint8_t> bytes;
    bool key = false;
};

// Every packet of the first stream; empty when the file cannot be opened.
std::vector<Packet> readPackets(const std::filesystem::path& file);

} // namespace simulator::media
