#pragma once
// Frames of real encoded video (and G.711 or G.726 audio) for the simulated recorder: clips made
// by ffmpeg once into a cache folder, split into frames, handed out paced at the frame
// rate and looping for as long as a channel streams.
#include "tools/simulator/media/PacketReader.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace simulator::media {

enum class VideoCodec { H264, Mpeg4, Mjpeg };

// "h264", "mpeg4", "mjpeg"; nullopt for any other name.
std::optional<VideoCodec> parseCodec(std::string_view name);
const char* codecName(VideoCodec codec);
// The kernel's stream type code of the codec (kernel/media/MediaFrames.h).
uint32_t streamTypeOf(VideoCodec codec);
// The decoder type a recorder names a single I-frame's codec by (256 MJPEG, 768 MPEG-4,
// 1024 H.264), as the kernel's decoder pool takes it.
uint16_t decoderTypeOf(VideoCodec codec);
// The audio a channel sends next to its video: G.711 mu-law, or G.726 at 16, 24, 32 or
// 40 kbit/s (ffmpeg's "g726", codes packed most significant bits first). All at 8 kHz
// mono in 20 ms blocks.
enum class AudioCodec { G711, G726_16, G726_24, G726_32, G726_40 };

// "g711"; "g726" (32 kbit/s) or "g726-16", "g726-24", "g726-32", "g726-40"; nullopt for
// any other name.
std::optional<AudioCodec> parseAudioCodec(std::string_view name);
const char* audioCodecName(AudioCodec codec);
// The kernel's audio stream type code (kernel/audio/codecs/AudioCodecs.h): 129 for G.711
// mu-law, 142/141/140/139 for G.726 at 16/24/32/40 kbit/s.
uint32_t audioStreamTypeOf(AudioCodec codec);
// Bytes of one 20 ms block.
std::size_t audioBlockBytes(AudioCodec codec);
// The G.711 mu-law stream type (129).
uint32_t audioStreamType();

// The test pattern of one channel: a solid colour known to tests, with a small bar that
// moves every frame so consecutive pictures differ.
struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};
// Channel 1.. -> red, green, blue, yellow, magenta, cyan, white, grey, then round again.
Rgb channelColour(int channel);
// Colours that tell up to kUniqueColours cameras apart, of several recorders too: index k
// (counted from 0, e.g. (recorder - 1) * cameras + camera - 1) -> a colour of a 5-level grid
// without the darkest, neighbouring indices far apart; round again after the last.
constexpr int kUniqueColours = 121;
Rgb uniqueColour(int index);
// The index whose colour lies nearest to `c` among the first `count` (a decoded picture's
// mean colour gives its camera back).
int nearestUniqueColour(Rgb c, int count = kUniqueColours);

struct ClipParams {
    VideoCodec codec = VideoCodec::H264;
    int width = 352;
    int height = 288;
    int fps = 25;
    int channel = 1; // picks the colour
    int colourIndex = -1; // >= 0: uniqueColour(colourIndex) instead of the channel's colour
    int seconds = 2; // length of the loop
    bool audio = false; // also make an audio track
    AudioCodec audioCodec = AudioCodec::G711;
    // H.264 and MPEG-4 with B-frames (the encoders' usual output: decoders then hold
    // pictures back for reordering); MJPEG has none.
    bool bFrames = false;
};

struct Frame {
    std::vector<uint8_t> bytes;
    bool key = false;
    bool audio = false;
    uint32_t streamType = 0;
};

struct Clip {
    ClipParams wanted;
    std::vector<Frame> video; // first one is a key frame
    std::vector<Frame> audio; // 20 ms blocks of wanted.audioCodec when wanted.audio
};

// Makes (or reuses) the clip under `cacheDir` with ffmpeg and reads its frames. nullopt
// and `error` when ffmpeg failed or the result holds no key frame.
std::optional<Clip> loadClip(
    const ClipParams& wanted, const std::filesystem::path& cacheDir, std::string* error = nullptr);

// The default cache folder: $DV_SIM_CACHE, else $XDG_CACHE_HOME/drumvane-sim, else
// ~/.cache/drumvane-sim.
std::filesystem::path defaultCacheDir();

// Hands out a clip's frames in order, looping, and says when each is due. Not thread-safe.
class FramePacer {
public:
    explicit FramePacer(const Clip& clip);
    // The next video frame and its time relative to the start; loops at the end.
    const Frame& nextVideo();
    // Audio blocks due up to the current video frame's time.
    std::vector<const Frame*> audioUpTo(std::chrono::milliseconds t);
    std::chrono::milliseconds frameTime() const { return frameTime_; }
    // When the frame returned last is due, counted from the first one.
    std::chrono::milliseconds dueAt() const;
    // Jumps to the next key frame (the one returned next is a key frame).
    void seekKey();
    uint64_t videoCount() const { return served_; }

private:
    const Clip& clip_;
    std::size_t pos_ = 0;
    std::size_t audioPos_ = 0;
    uint64_t served_ = 0;
    uint64_t audioServed_ = 0;
    std::chrono::milliseconds frameTime_;
};

} // namespace simulator::media
