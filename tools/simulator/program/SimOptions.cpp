#include "tools/simulator/program/SimOptions.h"

#include <asio/ip/address_v4.hpp>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <functional>
#include <map>

namespace simulator::program {

namespace {

// Accepts only a whole decimal number within lo..hi; leading spaces, a plus sign, trailing text or
// an out-of-range value fail and leave out unchanged, so "25" gives 25 while "25fps" fails.
bool toInt(const std::string& s, long lo, long hi, long& out)
{
    long v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Strips spaces, tabs and carriage returns at both ends; a string of nothing else becomes empty.
std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

} // namespace

// Returns a static raw string literal, so the pointer stays valid for the whole run.
const char* helpText()
{
    return R"(recorder-sim: simulated recorders on loopback addresses, for tests and the demo.
Each recorder answers logins and remote-control commands on its transfer-channel port,
streams ffmpeg-made test video (a solid colour per channel with a moving bar), and serves
the device's HTTP, XML command and session side.

Usage: recorder-sim [options]
  --config FILE          read options from FILE: one "name = value" per line, names as
                         below without the dashes, '#' starts a comment
  --recorders N          number of recorders, 1-16 (default 1), on consecutive addresses
  --address A            address of the first recorder, 127.x.y.z only (default 127.0.0.1)
  --port P               transfer-channel port (default 0: the system chooses)
  --http-port P          HTTP port of the device side (default 0)
  --session-port P       protocol-session port of the device side (default 0)
  --ssdp                 answer device searches (on the recorder's loopback address)
  --ssdp-port P          port for device searches (default 0)
  --setup-pages          answer the set-up program's detection (login rights, capability,
                         channel list, video port) so prelune can add the recorder
  --cameras FILE         cameras on the recorder's network for camera detection and search
                         (with --setup-pages; the file format is in SimCameras.h)
  --channels N           cameras per recorder, 1-64 (default 4)
  --codec C[,C...]       h264, mpeg4 or mjpeg per channel; the last one repeats (default h264)
  --size WxH             picture size (default 352x288)
  --fps N                frames per second, 1-60 (default 25)
  --b-frames             H.264 and MPEG-4 with B-frames (as encoders make them by default)
  --unique-colours       each camera of each recorder a colour of its own (121 before they
                         repeat): colour (recorder - 1) * channels + camera - 1 of the
                         simulator's unique colours
  --live-log             print each live stream's start and stop:
                         live recorder N camera C start|stop T (T: monotonic ms)
  --capability N         answer to the client's capability query: 0, 1 or 2 (default 2)
  --audio                send audio with the video (G.711 mu-law unless --audio-codec)
  --audio-codec A[,A...] audio per channel, 8 kHz in 20 ms blocks; the last one repeats;
                         implies --audio: g711 (mu-law, default), g726 (32 kbit/s), or
                         g726-16, g726-24, g726-32, g726-40 (kbit/s)
  --user NAME            account of the recorder (default admin)
  --password TEXT        its password (default admin)
  --password-file FILE   read the password from the first line of FILE
  --name NAME            device name (default Recorder; the number is appended)
  --media-cache DIR      where the ffmpeg-made clips are kept (default ~/.cache/drumvane-sim
                         or $DV_SIM_CACHE)
  --fault F              refuse-logins, stall, garbage-frames or refuse-audio-post
                         (may be repeated)
  --archive default|empty
                         recordings of the last three days with an empty day and a gap at
                         :50-:59 every hour (default), or none
  --archive-fault F      stall-first-record, stall-segments, stall-events, stall-pictures
                         or refuse-groups (may be repeated)
  --group-limit N        play groups held at once before RET 2001 (default 4)
  --session-fault F      protocol sessions: refuse-login, no-ready-status, no-frames or
                         refuse-channel:N (may be repeated)
  --event-schedule FILE  push timed events: lines "<seconds> <recorder> <channel> <type>
                         <notify|link>" ('#' comments): on the protocol sessions or
                         the event links
  --drop-every S         close every client connection each S seconds
  --help                 this text

On start one line per recorder is printed:
  recorder N address A transfer-port P http-port P session-port P
The program runs until it gets SIGINT or SIGTERM. It never listens outside 127.0.0.0/8.
)";
}

// Each non-empty line becomes "--name", followed by the trimmed value when the line has an '=';
// "fps = 30" gives --fps 30 and "ssdp" gives --ssdp alone. Names and values are not checked here
// but in parseOptions. An unreadable file or a bad line returns nullopt and sets error when error
// is not null.
std::optional<std::vector<std::string>> readConfigFile(const std::string& path, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        if (error)
            *error = "cannot read config file " + path;
        return std::nullopt;
    }
    std::vector<std::string> args;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        // The comment is cut before trimming, so "fps = 30 # smooth" keeps just fps = 30.
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        line = trim(line);
        if (line.empty())
            continue;
        const auto eq = line.find('=');
        const std::string name = trim(line.substr(0, eq));
        // A line that starts with '=' or names config is refused, so a file cannot pull in another
        // file.
        if (name.empty() || name == "config") {
            if (error)
                *error = path + ":" + std::to_string(n) + ": bad line";
            return std::nullopt;
        }
        args.push_back("--" + name);
        // Without '=' only the name is pushed, so an option that takes a value would take the next
        // line's argument; for example "fps" followed by "ssdp" makes --fps read "--ssdp" and
        // fail.
        if (eq != std::string::npos)
            args.push_back(trim(line.substr(eq + 1)));
    }
    return args;
}

std::optional<std::string> recorderAddress(const std::string& first, int index)
{
    asio::error_code ec;
    const auto a = asio::ip::make_address_v4(first, ec);
    if (ec || !a.is_loopback() || index < 0)
        return std::nullopt;
    const uint32_t v = a.to_uint() + uint32_t(index);
    const asio::ip::address_v4 next(v);
    if (!next.is_loopback() || (v & 0xFF) == 0xFF)
        return std::nullopt;
    return next.to_string();
}

// Options are applied in order, so a later repeat wins for single-valued options, while --fault,
// --archive-fault and --session-fault add up; the first error stops parsing and returns only its
// message.
ParseResult parseOptions(const std::vector<std::string>& input)
{
    SimOptions o;
    // A copy, because --config grows the list while the loop walks it.
    std::vector<std::string> args = input;
    auto bad = [](std::string why) { return ParseResult { std::nullopt, std::move(why) }; };
    // Counts --config options; since config files cannot name config, only command-line ones
    // count, and a ninth is refused.
    std::size_t configs = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // opt is copied, not referenced, because inserting config arguments can reallocate args
        // and would leave a reference dangling.
        const std::string opt = args[i];
        // Takes the next argument as the option's value and moves i past it; it returns false when
        // the option is the last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        long n = 0;
        // Reads the value and accepts it only as a whole number in lo..hi, leaving it in n.
        auto number = [&](long lo, long hi) { return value(v) && toInt(v, lo, hi, n); };
        if (opt == "--help" || opt == "-h") {
            o.help = true;
        } else if (opt == "--config") {
            if (!value(v))
                return bad("--config needs a file");
            if (++configs > 8)
                return bad("too many config files");
            std::string error;
            auto more = readConfigFile(v, &error);
            if (!more)
                return bad(error);
            // The file's arguments go right after the file name and are parsed next, so options
            // before --config are overridden by the file, and those after it override the file.
            args.insert(args.begin() + long(i + 1), more->begin(), more->end());
        } else if (opt == "--recorders") {
            if (!number(1, 16))
                return bad("--recorders needs 1 to 16");
            o.recorders = int(n);
        } else if (opt == "--address") {
            if (!value(v) || !recorder::isLoopbackAddress(v))
                return bad("--address must be a loopback address (127.x.y.z), not '" + v + "'");
            o.address = v;
        } else if (opt == "--port" || opt == "--http-port" || opt == "--session-port"
            || opt == "--ssdp-port") {
            // The conditional expression below picks which of the four port fields gets the value.
            if (!number(0, 65535))
                return bad(opt + " needs a port number 0-65535");
            (opt == "--port"                  ? o.port
                    : opt == "--http-port"    ? o.httpPort
                    : opt == "--session-port" ? o.sessionPort
                                              : o.ssdpPort)
                = uint16_t(n);
        } else if (opt == "--ssdp") {
            o.ssdp = true;
        } else if (opt == "--setup-pages") {
            o.setupPages = true;
        } else if (opt == "--cameras") {
            if (!value(v) || v.empty())
                return bad("--cameras needs a file");
            o.camerasFile = v;
        } else if (opt == "--channels") {
            if (!number(1, 64))
                return bad("--channels needs 1 to 64");
            o.channels = int(n);
        } else if (opt == "--codec") {
            if (!value(v))
                return bad("--codec needs a codec");
            // Each --codec replaces the whole list rather than adding to it.
            o.codecs.clear();
            std::size_t at = 0;
            // Splits on commas up to the end: for "h264,mjpeg" the items are h264 (at 0, comma 4)
            // and mjpeg (at 5, end at 10), then at becomes 11 and the loop ends; any unknown item
            // fails the whole option.
            while (at <= v.size()) {
                const auto comma = std::min(v.find(',', at), v.size());
                const auto c = media::parseCodec(trim(v.substr(at, comma - at)));
                if (!c)
                    return bad("unknown codec in '" + v + "' (h264, mpeg4, mjpeg)");
                o.codecs.push_back(*c);
                at = comma + 1;
            }
        } else if (opt == "--size") {
            long w = 0, h = 0;
            // The value splits at its first 'x', and both sides must be even numbers 16-4096:
            // 640x480 passes, while 641x480 or 640x fails.
            const auto x = value(v) ? v.find('x') : std::string::npos;
            if (x == std::string::npos || !toInt(v.substr(0, x), 16, 4096, w)
                || !toInt(v.substr(x + 1), 16, 4096, h) || w % 2 || h % 2)
                return bad("--size needs WxH, even numbers 16-4096");
            o.width = int(w);
            o.height = int(h);
        } else if (opt == "--fps") {
            if (!number(1, 60))
                return bad("--fps needs 1 to 60");
            o.fps = int(n);
        } else if (opt == "--b-frames") {
            o.bFrames = true;
        } else if (opt == "--unique-colours") {
            o.uniqueColours = true;
        } else if (opt == "--live-log") {
            o.liveLog = true;
        } else if (opt == "--capability") {
            if (!number(0, 2))
                return bad("--capability needs 0, 1 or 2");
            o.capability = int(n);
        } else if (opt == "--audio") {
            o.audio = true;
        } else if (opt == "--audio-codec") {
            if (!value(v))
                return bad("--audio-codec needs a codec");
            o.audioCodecs.clear();
            std::size_t at = 0;
            while (at <= v.size()) {
                const auto comma = std::min(v.find(',', at), v.size());
                const auto c = media::parseAudioCodec(trim(v.substr(at, comma - at)));
                if (!c)
                    return bad("unknown audio codec in '" + v
                        + "' (g711, g726, g726-16, g726-24, g726-32, g726-40)");
                o.audioCodecs.push_back(*c);
                at = comma + 1;
            }
            // Giving an audio codec also turns audio on, as if --audio were set.
            o.audio = true;
        } else if (opt == "--user") {
            // The name is read straight into o.user, and an empty name is refused.
            if (!value(o.user) || o.user.empty())
                return bad("--user needs a name");
        } else if (opt == "--password") {
            // Unlike --user and --name, --password accepts an empty value.
            if (!value(o.password))
                return bad("--password needs a value");
        } else if (opt == "--password-file") {
            if (!value(v))
                return bad("--password-file needs a file");
            std::ifstream in(v);
            // Only the first line is read, then trimmed, so a trailing carriage return or spaces
            // do not end up in the password; an empty file fails.
            if (!in || !std::getline(in, o.password))
                return bad("cannot read the password file " + v);
            o.password = trim(o.password);
        } else if (opt == "--name") {
            if (!value(o.name) || o.name.empty())
                return bad("--name needs a name");
        } else if (opt == "--event-schedule") {
            if (!value(o.eventSchedule) || o.eventSchedule.empty())
                return bad("--event-schedule needs a file");
        } else if (opt == "--media-cache") {
            if (!value(o.mediaCache))
                return bad("--media-cache needs a folder");
        } else if (opt == "--fault") {
            if (!value(v))
                return bad("--fault needs a fault");
            if (v == "refuse-logins")
                o.faults.refuseLogins = true;
            else if (v == "stall")
                o.faults.stall = true;
            else if (v == "garbage-frames")
                o.faults.garbageFrames = true;
            else if (v == "refuse-audio-post")
                o.faults.refuseAudioPost = true;
            else
                return bad(
                    "unknown fault '" + v + "' (refuse-logins, stall, garbage-frames, refuse-audio-post)");
        } else if (opt == "--archive") {
            if (!value(v) || (v != "default" && v != "empty"))
                return bad("--archive needs default or empty");
            // --archive default sets archiveEmpty back to false, so the last --archive wins.
            o.archiveEmpty = v == "empty";
        } else if (opt == "--archive-fault") {
            if (!value(v))
                return bad("--archive-fault needs a fault");
            if (v == "stall-first-record")
                o.archiveFaults.stallFirstRecord = true;
            else if (v == "stall-segments")
                o.archiveFaults.stallSegments = true;
            else if (v == "stall-events")
                o.archiveFaults.stallEvents = true;
            else if (v == "stall-pictures")
                o.archiveFaults.stallPictures = true;
            else if (v == "refuse-groups")
                o.archiveFaults.refuseGroups = true;
            else
                return bad("unknown archive fault '" + v
                    + "' (stall-first-record, stall-segments, stall-events, stall-pictures, refuse-groups)");
        } else if (opt == "--session-fault") {
            // For refuse-channel, the text after the 15-character prefix must be a channel 1-64;
            // refuse-channel:7 adds channel 7, and each such fault adds one more channel.
            long channel = 0;
            if (!value(v))
                return bad("--session-fault needs a fault");
            if (v == "refuse-login")
                o.sessionFaults.refuseLogin = true;
            else if (v == "no-ready-status")
                o.sessionFaults.noReadyStatus = true;
            else if (v == "no-frames")
                o.sessionFaults.noFrames = true;
            else if (v.rfind("refuse-channel:", 0) == 0 && toInt(v.substr(15), 1, 64, channel))
                o.sessionFaults.refusedChannels.insert(int(channel));
            else
                return bad("unknown session fault '" + v
                    + "' (refuse-login, no-ready-status, no-frames, refuse-channel:1-64)");
        } else if (opt == "--group-limit") {
            // 0 is accepted here, unlike --drop-every and --instance, which start at 1.
            if (!number(0, 64))
                return bad("--group-limit needs a number, 0-64");
            o.archiveFaults.groupLimit = int(n);
        } else if (opt == "--drop-every") {
            if (!number(1, 86400))
                return bad("--drop-every needs seconds, 1-86400");
            o.dropEverySeconds = int(n);
        } else if (opt == "--instance") {
            // Numbers this process among the recorders; it is checked against --recorders after
            // the loop and chooses the colours in recorderOptions.
            if (!number(1, 16))
                return bad("--instance needs 1 to 16");
            o.instance = int(n);
        } else {
            // Any other argument, including a value without its option, is an error.
            return bad("unknown option '" + opt + "' (see --help)");
        }
    }
    if (!recorderAddress(o.address, o.recorders - 1))
        return bad("the recorders' addresses would leave 127.0.0.0/8");
    // For example --instance 3 with --recorders 2 is refused.
    if (o.instance > o.recorders)
        return bad("--instance is above --recorders");
    return ParseResult { o, {} };
}

recorder::Options recorderOptions(const SimOptions& o, const std::string& address)
{
    recorder::Options r;
    r.address = address;
    r.port = o.port;
    r.user = o.user;
    r.password = o.password;
    r.mediaCache = o.mediaCache;
    r.faults = o.faults;
    r.capability = o.capability;
    r.channels.clear();
    for (int i = 0; i < o.channels; ++i) {
        recorder::ChannelOptions c;
        // The last codec repeats: codecs h264,mjpeg with 4 channels give h264, mjpeg, mjpeg,
        // mjpeg. Indexing with size() - 1 relies on a non-empty list, which --codec always leaves
        // because its loop runs at least once and fails on any unknown item.
        c.codec = o.codecs[std::min<std::size_t>(std::size_t(i), o.codecs.size() - 1)];
        c.width = o.width;
        c.height = o.height;
        c.fps = o.fps;
        c.bFrames = o.bFrames;
        if (o.uniqueColours)
            c.colourIndex = (std::max(o.instance, 1) - 1) * o.channels + i;
        c.audio = o.audio;
        // Audio codecs repeat their last entry in the same way as the video codecs, and the same
        // non-empty rule holds for --audio-codec.
        c.audioCodec = o.audioCodecs[std::min<std::size_t>(std::size_t(i), o.audioCodecs.size() - 1)];
        r.channels.push_back(c);
    }
    // The program serves outside clients only: no in-process client sessions beyond one.
    r.clientSessions = 1;
    r.clientUpSessions = 0;
    r.sessions = 32;
    return r;
}

} // namespace simulator::program
