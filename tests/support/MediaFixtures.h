#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dv::test {

// Media made by the real ffmpeg, cached in the build folder so each clip is made once.
// `name` is the cache file name (its extension picks the container), `ffmpegArgs` the
// arguments between "-y" and the output path. Returns the file, or an empty path when
// ffmpeg failed (the test should then fail with the returned log).
struct MediaClip {
    std::filesystem::path file;
    std::string log;
};
MediaClip makeClip(const std::string& name, const std::vector<std::string>& ffmpegArgs);

// A test pattern of `frames` frames at `width` x `height` and `fps`, encoded with `codec`
// ("libx264", "mpeg4", "mjpeg") into a raw elementary stream (.h264, .m4v, .mjpeg).
MediaClip makeVideo(const std::string& codec, int width, int height, int fps, int frames,
    const std::vector<std::string>& extraArgs = {});

// The whole file as bytes (empty when it cannot be read).
std::vector<uint8_t> readBytes(const std::filesystem::path& file);

// Width and height of the first video stream as ffprobe reports them (0 x 0 and the log
// when ffprobe failed).
struct ProbedSize {
    int width = 0;
    int height = 0;
    std::string log;
};
ProbedSize probeVideoSize(const std::filesystem::path& file);

// Every picture of `clip` decoded by the real ffmpeg into raw pictures of `pixFmt`
// ("bgr24", "gray", ...), one after another; cached like the clips themselves.
MediaClip rawPictures(const MediaClip& clip, const std::string& pixFmt);

} // namespace dv::test
