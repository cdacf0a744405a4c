#pragma once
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

} // namespace dv::test
