// Refilling the channel page's stream lists for a camera with 64 resolution entries, on both
// recorder families. A refill runs on every pick in a list, so it should stay well under 20 ms.
#include "setup/nvr/profiles/CgiStreamFill.h"
#include "setup/nvr/profiles/XmlStreamFill.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

namespace db = Module_DB_Access;
using namespace setup::nvr::profiles;

constexpr int kEntries = 64;

std::string entryList()
{
    std::string list;
    // Entries grow by 16 x 9 each: i = 0 gives "320x240||alt" and i = 63 gives "1328x807||alt",
    // all joined by commas.
    for (int i = 0; i < kEntries; ++i)
        list += (i ? "," : "") + std::to_string(320 + 16 * i) + "x" + std::to_string(240 + 9 * i) + "||alt";
    return list;
}

void BM_ShowCameraInfo64(benchmark::State& state)
{
    // Both records live on the heap and are read through the channel below, so they must outlive
    // the loop.
    auto kdt = std::make_unique<db::KDTInfo>();
    auto pro = std::make_unique<db::KDTProInfo>();
    kdt->sCH_FMTList[0] = "jpeg,mpeg4,h264";
    kdt->sSub_CH_VideoFormat[0] = "h264";
    auto& s = pro->CH_Pro_Streams[0];
    // Stream 0 gets the same 64-entry list in each of its three slots, with 64-long range vectors
    // to match.
    for (int slot = 0; slot < 3; ++slot) {
        s.sCH_Pro_ResolutionList[static_cast<size_t>(slot)] = entryList();
        s.FPSRange[static_cast<size_t>(slot)]
            = { std::vector<int16_t>(kEntries, 5), std::vector<int16_t>(kEntries, 0) };
        s.BPSRange[static_cast<size_t>(slot)]
            = { std::vector<int16_t>(kEntries, 8), std::vector<int16_t>(kEntries, 1) };
        s.iCH_Pro_QualityLower[static_cast<size_t>(slot)] = 1;
        s.iCH_Pro_QualityUpper[static_cast<size_t>(slot)] = 100;
        s.bCH_Pro_RateControlCap[static_cast<size_t>(slot)] = true;
    }
    StreamLists lists;
    const XmlChannel channel { *kdt, *pro, 0 };
    for (auto _ : state) {
        // The same lists object is refilled on every iteration, with false passed as the third
        // argument each time.
        ShowCameraInfo(lists, channel, false);
        benchmark::DoNotOptimize(lists.detail[kBitrate].items.data());
    }
}
BENCHMARK(BM_ShowCameraInfo64)->Unit(benchmark::kMicrosecond);

void BM_DisplayCameraSetting64(benchmark::State& state)
{
    DetectCamInfo r;
    r.ipaddr = "10.0.0.9";
    r.videoformatlist = "256,768,1024";
    r.videoformatstate = "H.264";
    const std::string group = entryList();
    // Three groups of 64 entries joined by semicolons, the same number of groups as the range
    // strings below.
    r.resolutionlist = group + ";" + group + ";" + group;
    // The chosen resolution is the list's last entry, the one for i = 63 in entryList.
    r.resolutionstate = "1328x807||alt";
    r.fpsrange = r.bitraterange = "0,5,1;0,5,1;0,5,1";
    r.qualityrange = "1,100,1;1,100,1;1,100,1";
    r.ratectrlrange = "0,1,1;0,1,1;0,1,1";
    r.fpsstate = r.bitratestate = r.qualitystate = r.ratectrlstate = "1";
    std::vector<DetectCamInfo> records { r };
    StreamLists lists;
    // The channel holds the one-record vector, and DisplayCameraSetting is called with index 0,
    // the only record.
    CgiChannel channel { records, "KDT", 1, false };
    for (auto _ : state) {
        DisplayCameraSetting(lists, channel, 0);
        benchmark::DoNotOptimize(lists.resolution.items.data());
    }
}
BENCHMARK(BM_DisplayCameraSetting64)->Unit(benchmark::kMicrosecond);

} // namespace
