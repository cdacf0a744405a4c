#pragma once
// Picture size of one compressed video frame, read from its headers without decoding:
// the JPEG frame header, the MPEG-4 video object layer header or the H.264 sequence
// parameter set. Pure functions over the caller's bytes; nothing is allocated and no
// byte past the end of `data` is read.
#include <cstdint>
#include <span>

namespace kernel::framesize {

// MediaStreamType values of the video frames the parsers understand.
inline constexpr int32_t kStreamJpeg = 257;
inline constexpr int32_t kStreamMpeg4 = 259;
inline constexpr int32_t kStreamH264 = 260;

// Results of the parsers that report one.
inline constexpr int kSizeFound = 0;
inline constexpr int kSizeNotFound = 1;

// 0 for the types 257, 259 and 260, whatever that type's parser found (a caller that needs
// a defined size sets the outputs to 0 first); 1 for any other type, outputs untouched.
int ParseFrameSize(int32_t streamType, std::span<const uint8_t> data, int32_t& width, int32_t& height);

// 0 and the size of the first baseline (C0) or progressive (C2) frame header; 1 when the
// data does not start with FF D8, holds no such header, or ends inside it (outputs untouched).
int ParseJpegSize(std::span<const uint8_t> data, int32_t& width, int32_t& height);

// Always writes the outputs: the size of the first video object layer header, 0 x 0 when
// there is none. A header cut short leaves what was read before the cut (width, then height).
void ParseMpeg4VolSize(std::span<const uint8_t> data, int32_t& width, int32_t& height);

// Looks only at the first NAL unit. 0 when it was examined: its size when it is a complete
// sequence parameter set, 0 x 0 for any other unit type. 1 with the outputs untouched when
// the data holds no start code, the first unit is empty, or the parameter set ends early.
int ParseH264SpsSize(std::span<const uint8_t> data, int32_t& width, int32_t& height);

} // namespace kernel::framesize
