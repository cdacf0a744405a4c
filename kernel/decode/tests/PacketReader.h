#pragma once
// Compressed frames of a media file, split by the codec library's own demuxer and parser,
// for feeding the decoders in tests and benchmarks.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace kernel::decode::testing {

struct Packet {
    std::vector<uint8_t> bytes;
    bool key = false;
};

// Every packet of the first stream; empty when the file cannot be opened.
std::vector<Packet> readPackets(const std::filesystem::path& file);

} // namespace kernel::decode::testing
