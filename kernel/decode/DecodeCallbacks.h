#pragma once
// Consumers of a video decode module. Every callback runs on a decode thread with the
// module's lock held. The motion, analytics and snapshot consumers get the module's buffer
// of packed blue-green-red rows (3 x width bytes each, top row first), valid only until the
// module's next pass; the module converts into it only while one of them is set. The
// display gets the decoded picture itself, shared, converted by whoever paints it.
#include "drumvane_nb/DisplayPicture.h"

#include <cstdint>
#include <memory>

namespace kernel::decode {

// user value, picture, compressed frame size, picture time (s, UTC), width, height
using MotionFrameCallback = void (*)(
    void* user, const uint8_t* picture, uint32_t frameSize, int64_t seconds, int32_t width, int32_t height);
// user value, picture, compressed frame size, picture time (s, UTC) and its ms, width, height
using ItlFrameCallback = void (*)(void* user, const uint8_t* picture, uint32_t frameSize, int64_t seconds,
    int32_t milliseconds, int32_t width, int32_t height);
// user value, picture
using DisplayCallback
    = void (*)(void* user, const std::shared_ptr<const drumvane_nb::DisplayPicture>& picture);
// picture, width, height, user value
using SnapshotCallback = void (*)(const uint8_t* picture, int32_t width, int32_t height, void* user);
// user value, frame, size, width, height, stream type, key flag, time stamp s and ms.
// `frame` is the composed bytes of a video frame, or the MediaAudioFrame record itself
// for an audio or data frame (size, width, height, type and key flag then 0).
using RawFrameCallback = int (*)(void* user, const void* frame, uint32_t size, int32_t width, int32_t height,
    uint32_t streamType, uint8_t keyFrame, uint32_t seconds, uint32_t milliseconds);
// width, height, user value
using VideoInfoCallback = void (*)(int32_t width, int32_t height, void* user);
// new stream type, user value
using CodecChangeCallback = void (*)(uint32_t streamType, void* user);

// Bits of the picture consumers in a pass's consumer mask.
inline constexpr unsigned kConsumerMotion = 1;
inline constexpr unsigned kConsumerItl = 2;
inline constexpr unsigned kConsumerDisplay = 4;
inline constexpr unsigned kConsumerSnapshot = 8;

} // namespace kernel::decode
