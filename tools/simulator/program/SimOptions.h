#pragma once
// The simulator program's settings: from command-line options and an optional config
// file of "name = value" lines that use the same names as the options.
#include "tools/simulator/devicehttp/SessionVideo.h"
#include "tools/simulator/recorder/Recorder.h"

#include <optional>
#include <string>
#include <vector>

namespace simulator::program {

struct SimOptions {
    int recorders = 1; // on consecutive loopback addresses from `address`
    std::string address = "127.0.0.1";
    uint16_t port = 0; // transfer channel; 0: the system chooses
    uint16_t httpPort = 0;
    uint16_t sessionPort = 0;
    bool ssdp = false; // answer device searches on loopback
    bool setupPages = false; // the pages the set-up program detects a recorder with
    std::string camerasFile; // the cameras on the recorders' own network (with --setup-pages)
    uint16_t ssdpPort = 0;
    int channels = 4;
    std::vector<media::VideoCodec> codecs { media::VideoCodec::H264 }; // per channel, the last repeats
    int width = 352;
    int height = 288;
    int fps = 25;
    bool bFrames = false; // H.264 and MPEG-4 with B-frames
    bool uniqueColours = false; // every camera of every recorder a colour of its own
    bool liveLog = false; // print each live stream's start and stop
    int capability = 2; // the capability query's answer: 0, 1 or 2
    bool audio = false;
    std::vector<media::AudioCodec> audioCodecs { media::AudioCodec::G711 }; // per channel, the last repeats
    std::string user = "admin";
    std::string password = "admin";
    std::string name = "Recorder";
    std::string mediaCache; // empty: the default cache folder
    recorder::Faults faults;
    bool archiveEmpty = false; // no recordings at all instead of the default archive
    archive::ArchiveFaults archiveFaults;
    devicehttp::SessionFaults sessionFaults; // of the protocol sessions and their live video
    int dropEverySeconds = 0; // 0: never
    std::string eventSchedule; // a file of timed events to push (EventSchedule.h); empty: none
    int instance = 0; // internal: this process plays recorder n (1-based)
    bool help = false;
};

struct ParseResult {
    std::optional<SimOptions> options;
    std::string error;
};

// Options in order; a "--config FILE" is read where it stands, so later options win.
ParseResult parseOptions(const std::vector<std::string>& args);
// The lines of a config file as option arguments ("name = value" -> "--name", "value";
// a bare "name" -> "--name"); '#' starts a comment.
std::optional<std::vector<std::string>> readConfigFile(const std::string& path, std::string* error);

// The address of recorder `index` (0-based) counted on from `first`; nullopt when it
// would leave 127.0.0.0/8 or `first` is not loopback.
std::optional<std::string> recorderAddress(const std::string& first, int index);

// The recorder's options for one instance.
recorder::Options recorderOptions(const SimOptions& o, const std::string& address);

const char* helpText();

} // namespace simulator::program
