/*
 * Makes and serves the simulator's test clips. loadClip checks the parameters and builds an ffmpeg
 * lavfi graph: a solid channel or unique colour with a black bar moving across it. It encodes that
 * once per parameter set into a cache file named after those parameters, splits the file into
 * frames with readPackets, and trims it to start at a key frame; with audio it also makes a
 * per-channel sine tone in G.711 or G.726 cut into 20 ms blocks. FramePacer loops over a Clip's
 * frames, derives each frame's due time from the count served, and releases audio blocks up to a
 * given time.
 */
#include "tools/simulator/media/MediaSource.h"

#include "kernel/audio/codecs/AudioCodecs.h"
#include "kernel/decode/DecoderPool.h"
#include "kernel/media/MediaFrames.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so ffmpeg inherits this process's environment, PATH included.
extern char** environ;

namespace simulator::media {

namespace fs = std::filesystem;

namespace {

// Length of one audio block; audioUpTo spaces blocks by it, matching the 160 samples at 8 kHz that
// audioBlockBytes sizes.
constexpr auto kAudioBlockTime = std::chrono::milliseconds(20);

// Runs ffmpeg without a shell; the arguments are never re-parsed.
bool runFfmpeg(const std::vector<std::string>& args, std::string* error)
{
    // Fixed leading options: only errors are printed, stdin is never read, and an existing output
    // file is overwritten.
    std::vector<std::string> argv { "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y" };
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    // posix_spawnp searches PATH for "ffmpeg"; a nonzero rc means the process could not be started
    // at all.
    const int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (error)
            *error = "cannot run ffmpeg";
        return false;
    }
    int status = 0;
    // waitpid is retried only when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // A death by signal or any nonzero exit code counts as failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (error)
            *error = "ffmpeg failed making a clip";
        return false;
    }
    return true;
}

std::string hexColour(Rgb c)
{
    char buf[16];
    // For example {255, 128, 0} gives "0xFF8000", the form ffmpeg's color source takes.
    std::snprintf(buf, sizeof buf, "0x%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

// Makes `file` unless it is there; written beside it and renamed so a parallel maker
// never reads half a file.
bool makeOnce(const fs::path& file, std::vector<std::string> args, std::string* error)
{
    std::error_code ec;
    // An existing non-empty file is reused as is; an empty one is made again.
    if (fs::exists(file, ec) && fs::file_size(file, ec) > 0)
        return true;
    // The temporary name starts with the process id, so two processes making the same clip in one
    // folder write different files, and the rename stays within one directory.
    const fs::path part
        = file.parent_path() / (std::to_string(::getpid()) + ".part." + file.filename().string());
    // The output path must come last, after every option the caller gave.
    args.push_back(part.string());
    if (!runFfmpeg(args, error)) {
        fs::remove(part, ec);
        return false;
    }
    // The rename replaces `file` if another maker finished first, so readers only ever see a
    // finished clip.
    fs::rename(part, file, ec);
    if (ec) {
        if (error)
            *error = "cannot store clip: " + ec.message();
        return false;
    }
    return true;
}

std::vector<uint8_t> readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file; a file that cannot be opened gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

std::optional<VideoCodec> parseCodec(std::string_view name)
{
    if (name == "h264")
        return VideoCodec::H264;
    if (name == "mpeg4")
        return VideoCodec::Mpeg4;
    if (name == "mjpeg")
        return VideoCodec::Mjpeg;
    return std::nullopt;
}

const char* codecName(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::H264:
        return "h264";
    case VideoCodec::Mpeg4:
        return "mpeg4";
    case VideoCodec::Mjpeg:
        return "mjpeg";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

uint16_t decoderTypeOf(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::H264:
        return kernel::decode::kDecoderH264;
    case VideoCodec::Mpeg4:
        return kernel::decode::kDecoderMpeg4;
    case VideoCodec::Mjpeg:
        return kernel::decode::kDecoderMjpeg;
    }
    return 0;
}

uint32_t streamTypeOf(VideoCodec codec)
{
    namespace st = kernel::media::stream_type;
    switch (codec) {
    case VideoCodec::H264:
        return st::kH264;
    case VideoCodec::Mpeg4:
        return st::kMpeg4;
    case VideoCodec::Mjpeg:
        return st::kJpeg;
    }
    return 0;
}

uint32_t audioStreamType()
{
    return uint32_t(kernel::audio::codecs::audio_type::kUlaw);
}

std::optional<AudioCodec> parseAudioCodec(std::string_view name)
{
    if (name == "g711")
        return AudioCodec::G711;
    // A bare "g726" means 32 kbit/s.
    if (name == "g726" || name == "g726-32")
        return AudioCodec::G726_32;
    if (name == "g726-16")
        return AudioCodec::G726_16;
    if (name == "g726-24")
        return AudioCodec::G726_24;
    if (name == "g726-40")
        return AudioCodec::G726_40;
    return std::nullopt;
}

const char* audioCodecName(AudioCodec codec)
{
    switch (codec) {
    case AudioCodec::G711:
        return "g711";
    case AudioCodec::G726_16:
        return "g726-16";
    case AudioCodec::G726_24:
        return "g726-24";
    case AudioCodec::G726_32:
        return "g726-32";
    case AudioCodec::G726_40:
        return "g726-40";
    }
    return "?";
}

namespace {

// Bits per sample: 8 for G.711, the code width for G.726.
int audioBits(AudioCodec codec)
{
    switch (codec) {
    case AudioCodec::G711:
        return 8;
    case AudioCodec::G726_16:
        return 2;
    case AudioCodec::G726_24:
        return 3;
    case AudioCodec::G726_32:
        return 4;
    case AudioCodec::G726_40:
        return 5;
    }
    return 8;
}

} // namespace

uint32_t audioStreamTypeOf(AudioCodec codec)
{
    namespace at = kernel::audio::codecs::audio_type;
    switch (codec) {
    case AudioCodec::G711:
        return uint32_t(at::kUlaw);
    case AudioCodec::G726_16:
        return uint32_t(at::kG726_16Msb);
    case AudioCodec::G726_24:
        return uint32_t(at::kG726_24Msb);
    case AudioCodec::G726_32:
        return uint32_t(at::kG726_32Msb);
    case AudioCodec::G726_40:
        return uint32_t(at::kG726_40Msb);
    }
    return 0;
}

// 160 samples of 20 ms at 8 kHz; whole G.726 packing groups (8 codes) at every width.
std::size_t audioBlockBytes(AudioCodec codec)
{
    // For example G.726 at 24 kbit/s gives 160 * 3 / 8 = 60 bytes and G.711 gives 160.
    return std::size_t(160 * audioBits(codec) / 8);
}

Rgb channelColour(int channel)
{
    static constexpr Rgb kColours[] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 0 },
        { 255, 0, 255 }, { 0, 255, 255 }, { 255, 255, 255 }, { 128, 128, 128 } };
    const int n = int(std::size(kColours));
    // The double modulo keeps the index in 0..7 for zero or negative channels too: channel 9 gives
    // red again, channel 0 gives grey.
    const int i = ((channel - 1) % n + n) % n;
    return kColours[i];
}

namespace {

// The grid's colours whose components add up to at least 128: dark ones would be taken for
// the moving black bar.
std::vector<Rgb> uniqueGrid()
{
    // 125 combinations; the sum test drops black and the three colours with one 64 component,
    // leaving the 121 that the static_assert below expects.
    static constexpr uint8_t kLevels[] = { 0, 64, 128, 192, 255 };
    std::vector<Rgb> grid;
    for (uint8_t r : kLevels)
        for (uint8_t g : kLevels)
            for (uint8_t b : kLevels)
                if (r + g + b >= 128)
                    grid.push_back({ r, g, b });
    return grid;
}

} // namespace

Rgb uniqueColour(int index)
{
    // Built once on first use; function-local static initialisation is thread-safe.
    static const std::vector<Rgb> grid = uniqueGrid();
    static_assert(kUniqueColours == 121);
    const int n = kUniqueColours;
    // 47 is prime to 121: consecutive cameras land far apart on the grid.
    const int i = ((index % n + n) % n) * 47 % n;
    return grid[std::size_t(i)];
}

int nearestUniqueColour(Rgb c, int count)
{
    // Stays -1 when `count` is zero or negative.
    int best = -1;
    long bestDistance = 0;
    // Only a strictly smaller squared distance replaces the best, so a tie keeps the lower index.
    for (int k = 0; k < std::min(count, kUniqueColours); ++k) {
        const Rgb u = uniqueColour(k);
        const long dr = long(c.r) - u.r, dg = long(c.g) - u.g, db = long(c.b) - u.b;
        const long d = dr * dr + dg * dg + db * db;
        if (best < 0 || d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

fs::path defaultCacheDir()
{
    // Lookup order: an explicit cache folder, then the XDG cache home, then the home folder, each
    // only when set and non-empty.
    if (const char* d = std::getenv("DV_SIM_CACHE"); d && *d)
        return d;
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x)
        return fs::path(x) / "drumvane-sim";
    if (const char* h = std::getenv("HOME"); h && *h)
        return fs::path(h) / ".cache" / "drumvane-sim";
    return fs::temp_directory_path() / "drumvane-sim";
}

std::optional<Clip> loadClip(const ClipParams& wanted, const fs::path& cacheDir, std::string* error)
{
    // Only the first reason is kept: a message already written by makeOnce or runFfmpeg is not
    // overwritten.
    auto fail = [&](const std::string& why) -> std::optional<Clip> {
        if (error && error->empty())
            *error = why;
        return std::nullopt;
    };
    // Even sizes, which the 4:2:0 pixel formats used below need.
    if (wanted.width < 16 || wanted.height < 16 || wanted.width > 4096 || wanted.height > 4096
        || wanted.width % 2 || wanted.height % 2)
        return fail("picture size must be even, 16..4096");
    if (wanted.fps < 1 || wanted.fps > 60 || wanted.seconds < 1 || wanted.seconds > 60)
        return fail("frame rate must be 1..60 and the loop 1..60 s");
    std::error_code ec;
    // Succeeds when the folder already exists.
    fs::create_directories(cacheDir, ec);
    if (ec)
        return fail("cannot make the media cache " + cacheDir.string() + ": " + ec.message());

    const bool unique = wanted.colourIndex >= 0;
    const Rgb c = unique ? uniqueColour(wanted.colourIndex) : channelColour(wanted.channel);
    const std::string size = std::to_string(wanted.width) + "x" + std::to_string(wanted.height);
    const std::string rate = std::to_string(wanted.fps);
    const int frames = wanted.fps * wanted.seconds;
    // Bar width is width / 22, at least 2 and rounded down to even: 352 gives 16, and 160 gives 7,
    // then 6.
    const int bar = std::max(2, wanted.width / 22) & ~1;
    // The bar moves half its width per frame and wraps before it leaves the picture: at 160 wide,
    // step 3 and W-w = 154, so frame 19 puts it at x = 57.
    const std::string graph = "color=c=" + hexColour(c) + ":size=" + size + ":rate=" + rate
        + "[bg];color=c=black:size=" + std::to_string(bar) + "x" + std::to_string(wanted.height) + ":rate="
        + rate + "[bar];[bg][bar]overlay=x='mod(n*" + std::to_string(bar / 2) + ",W-w)':y=0:shortest=1";
    // The color sources never end, so -frames:v caps the clip at fps * seconds frames, for example
    // 10 * 2 = 20.
    std::vector<std::string> args { "-f", "lavfi", "-i", graph, "-frames:v", std::to_string(frames) };
    std::string ext;
    switch (wanted.codec) {
    case VideoCodec::H264:
        // With B-frames: libx264's own default (3, pyramid); without: none at all.
        args.insert(args.end(),
            { "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", rate, "-sc_threshold", "0", "-x264-params",
                "repeat-headers=1", "-f", "h264" });
        if (!wanted.bFrames)
            args.insert(args.end() - 2, { "-bf", "0" });
        ext = ".h264";
        break;
    case VideoCodec::Mpeg4:
        args.insert(args.end(),
            { "-c:v", "mpeg4", "-pix_fmt", "yuv420p", "-g", rate, "-bf", wanted.bFrames ? "2" : "0", "-q:v",
                "5", "-bsf:v", "dump_extra", "-f", "m4v" });
        ext = ".m4v";
        break;
    case VideoCodec::Mjpeg:
        args.insert(args.end(), { "-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-q:v", "5", "-f", "mjpeg" });
        ext = ".mjpeg";
        break;
    }
    // The B-frame flag is dropped for MJPEG, so its cache name never gets "_bf".
    const bool bFrames = wanted.bFrames && wanted.codec != VideoCodec::Mjpeg;
    // The name holds every parameter that changes the video, for example
    // "ch3_h264_160x120_10_2.h264", so different clips never share a file.
    const fs::path videoFile = cacheDir
        / (std::string("ch") + std::to_string(wanted.channel) + "_" + codecName(wanted.codec) + "_" + size
            + "_" + rate + "_" + std::to_string(wanted.seconds) + (bFrames ? "_bf" : "")
            + (unique ? "_u" + std::to_string(wanted.colourIndex % kUniqueColours) : "") + ext);
    if (!makeOnce(videoFile, args, error))
        return fail("cannot make " + videoFile.string());

    Clip clip;
    clip.wanted = wanted;
    const uint32_t type = streamTypeOf(wanted.codec);
    for (auto& p : readPackets(videoFile))
        clip.video.push_back(Frame { std::move(p.bytes), p.key, false, type });
    // Start at a key frame so the loop's seam is a clean entry point.
    while (!clip.video.empty() && !clip.video.front().key)
        clip.video.erase(clip.video.begin());
    if (clip.video.empty())
        return fail("clip " + videoFile.string() + " holds no key frame");

    if (wanted.audio) {
        const AudioCodec ac = wanted.audioCodec;
        const bool g711 = ac == AudioCodec::G711;
        // The audio name depends only on channel, length and codec, so clips that differ only in
        // their video share one tone file.
        const std::string stem
            = "tone_" + std::to_string(wanted.channel) + "_" + std::to_string(wanted.seconds);
        const fs::path audioFile
            = cacheDir / (g711 ? stem + ".ul" : stem + "_" + audioCodecName(ac) + ".g726");
        // Channel 1 gives 300 Hz, channel 8 gives 1000 Hz, and channel 9 gives 300 Hz again.
        const std::string tone = "sine=frequency=" + std::to_string(300 + 100 * ((wanted.channel - 1) % 8))
            + ":sample_rate=8000:duration=" + std::to_string(wanted.seconds);
        std::vector<std::string> aargs { "-f", "lavfi", "-i", tone, "-ac", "1", "-ar", "8000" };
        if (g711)
            aargs.insert(aargs.end(), { "-c:a", "pcm_mulaw", "-f", "mulaw" });
        else
            aargs.insert(
                aargs.end(), { "-c:a", "g726", "-b:a", std::to_string(audioBits(ac) * 8000), "-f", "g726" });
        if (!makeOnce(audioFile, aargs, error))
            return fail("cannot make " + audioFile.string());
        const auto bytes = readAll(audioFile);
        const std::size_t block = audioBlockBytes(ac);
        const uint32_t type = audioStreamTypeOf(ac);
        // Only whole blocks are cut, and a trailing partial block is dropped; 2 s of G.711 is
        // 16000 bytes, which gives 100 blocks.
        for (std::size_t at = 0; at + block <= bytes.size(); at += block)
            clip.audio.push_back(
                Frame { { bytes.begin() + long(at), bytes.begin() + long(at + block) }, true, true, type });
        if (clip.audio.empty())
            return fail("audio clip " + audioFile.string() + " is empty");
    }
    return clip;
}

// frameTime_ is rounded down (25 fps gives 40 ms, 30 fps gives 33 ms); max(1, fps) avoids a
// division by zero.
FramePacer::FramePacer(const Clip& clip)
    : clip_(clip)
    , frameTime_(std::chrono::milliseconds(1000 / std::max(1, clip.wanted.fps)))
{
}

const Frame& FramePacer::nextVideo()
{
    // Relies on the video list being non-empty, which loadClip ensures.
    const Frame& f = clip_.video[pos_];
    pos_ = (pos_ + 1) % clip_.video.size();
    ++served_;
    return f;
}

std::chrono::milliseconds FramePacer::dueAt() const
{
    if (served_ == 0)
        return std::chrono::milliseconds(0);
    // Exact per frame over the long run (no drift from a rounded frame time).
    return std::chrono::milliseconds((served_ - 1) * 1000 / uint64_t(std::max(1, clip_.wanted.fps)));
}

std::vector<const Frame*> FramePacer::audioUpTo(std::chrono::milliseconds t)
{
    std::vector<const Frame*> out;
    if (clip_.audio.empty())
        return out;
    // Continues from the last block served and releases every block that starts at or before t:
    // for t = 100 that is the blocks at 0, 20, …, 100, six in all; the same t again releases none.
    while (std::chrono::milliseconds(int64_t(audioServed_) * kAudioBlockTime.count()) <= t) {
        out.push_back(&clip_.audio[audioPos_]);
        audioPos_ = (audioPos_ + 1) % clip_.audio.size();
        ++audioServed_;
    }
    return out;
}

void FramePacer::seekKey()
{
    // Stays put when the current frame is already a key frame; the loop ends because the first
    // frame is a key frame.
    while (!clip_.video[pos_].key)
        pos_ = (pos_ + 1) % clip_.video.size();
}

} // namespace simulator::media
