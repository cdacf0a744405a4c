/*
 * Makes test media by running ffmpeg through runProcess and caches each result in the build
 * folder's media-cache directory under its file name, so a later call with the same name returns
 * the existing file. makeVideo and rawPictures derive a cache name from their parameters and pass
 * the arguments to makeClip. probeVideoSize asks ffprobe for the dimensions, and readBytes loads a
 * file into memory.
 */
#include "tests/support/MediaFixtures.h"

#include "tests/support/ProcessRunner.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace dv::test {

MediaClip makeClip(const std::string& name, const std::vector<std::string>& ffmpegArgs)
{
    const std::filesystem::path dir = std::filesystem::path(binaryDir()) / "media-cache";
    std::filesystem::create_directories(dir);
    MediaClip clip { dir / name, {} };
    // A non-empty cached file is reused as is, and its log is then empty.
    if (std::filesystem::exists(clip.file) && std::filesystem::file_size(clip.file) > 0)
        return clip;
    // Write beside the target and rename, so a parallel test never reads half a file.
    const std::filesystem::path part = dir / (std::to_string(::getpid()) + "." + name);
    std::vector<std::string> argv { "ffmpeg", "-hide_banner", "-loglevel", "error", "-y" };
    argv.insert(argv.end(), ffmpegArgs.begin(), ffmpegArgs.end());
    argv.push_back(part.string());
    const ProcessResult r = runProcess(argv);
    clip.log = r.output;
    // On failure the partial output is deleted and the file path emptied, but ffmpeg's output
    // stays in the log.
    if (r.exitCode != 0) {
        std::filesystem::remove(part);
        clip.file.clear();
        return clip;
    }
    std::filesystem::rename(part, clip.file);
    return clip;
}

MediaClip makeVideo(const std::string& codec, int width, int height, int fps, int frames,
    const std::vector<std::string>& extraArgs)
{
    // An unlisted codec falls back to a .bin file in the rawvideo format.
    std::string ext = ".bin";
    std::string format = "rawvideo";
    if (codec == "libx264") {
        ext = ".h264";
        format = "h264";
    } else if (codec == "mpeg4") {
        ext = ".m4v";
        format = "m4v";
    } else if (codec == "mjpeg") {
        ext = ".mjpeg";
        format = "mjpeg";
    }
    // For example, makeVideo("libx264", 320, 240, 25, 10, {"-g", "5"}) gives
    // "libx264_320x240_25_10_g5" plus ".h264", because each non-alphanumeric character of the
    // extra arguments becomes '_'.
    std::string name = codec + "_" + std::to_string(width) + "x" + std::to_string(height) + "_"
        + std::to_string(fps) + "_" + std::to_string(frames);
    for (const auto& a : extraArgs)
        for (char c : a)
            name += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    std::vector<std::string> args { "-f", "lavfi", "-i",
        "testsrc=size=" + std::to_string(width) + "x" + std::to_string(height)
            + ":rate=" + std::to_string(fps),
        "-frames:v", std::to_string(frames), "-c:v", codec, "-pix_fmt",
        codec == "mjpeg" ? "yuvj420p" : "yuv420p" };
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // Placed after the extra arguments so the format applies to the output path that makeClip
    // appends.
    args.insert(args.end(), { "-f", format });
    return makeClip(name + ext, args);
}

std::vector<uint8_t> readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // An unreadable file gives an empty stream and so an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ProbedSize probeVideoSize(const std::filesystem::path& file)
{
    // csv=p=0:s=x prints just "320x240" for a 320 by 240 stream.
    const ProcessResult r = runProcess({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
        "stream=width,height", "-of", "csv=p=0:s=x", file.string() });
    ProbedSize size;
    size.log = r.output;
    std::istringstream in(r.output);
    char x = 0;
    // A failed run, an unparsable answer or a separator other than 'x' all give 0 x 0.
    if (r.exitCode != 0 || !(in >> size.width >> x >> size.height) || x != 'x')
        size.width = size.height = 0;
    return size;
}

MediaClip rawPictures(const MediaClip& clip, const std::string& pixFmt)
{
    // A failed clip is passed on unchanged, keeping its log.
    if (clip.file.empty())
        return clip;
    // passthrough hands on each decoded frame as it is, with no frames duplicated or dropped to
    // fit a rate.
    return makeClip(clip.file.filename().string() + "." + pixFmt + ".raw",
        { "-i", clip.file.string(), "-fps_mode", "passthrough", "-pix_fmt", pixFmt, "-f", "rawvideo" });
}

} // namespace dv::test
