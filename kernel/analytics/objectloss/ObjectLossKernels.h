#pragma once
// Watches up to three rectangles of a channel for an object that disappears (or appears):
// a coarse grey sample grid per rectangle, a 32-bin histogram of its local edge patterns,
// a learned reference histogram, and a count of the frames that stray too far from it.
#include <array>
#include <cstdint>
#include <vector>

namespace kernel::analytics::objectloss {

inline constexpr int kRegions = 3;
inline constexpr int kBins = 32;
inline constexpr std::size_t kInitialSamples = 2500;

struct ObjectLossRegion {
    bool active = false;
    bool paused = false; // set after an alarm: analysis skipped
    bool autoSensitivity = true;
    int32_t regionIndex = 0;
    int32_t frameCount = 0;
    double left = 0, top = 0, right = 0, bottom = 0; // fractions of the picture
    int32_t startX = 0, startY = 0, endX = 0, endY = 0;
    int32_t shiftX = 0, shiftY = 0;
    int32_t columns = 0, rows = 0, sampleCount = 0;
    int32_t alarmCount = 0;
    int32_t quietCount = 0;
    int32_t sensitivity = 50;
    int32_t threshold = 0;
    std::array<int16_t, kBins> histogram {};
    std::array<int32_t, kBins> reference {}; // summed over the learning frames, then the mean
    std::array<int16_t, kBins> maxDeviation {};
    int32_t updateDelay = 300, updateShift = 5, updateWeight = 31, updateRound = 16;
};

struct ObjectLossChannel {
    bool open = false;
    int32_t index = 0;
    int32_t width = 0, height = 0;
    int32_t flipRows = 0;
    int32_t rowBytes = 0;
    std::vector<uint8_t> samples; // shared by the regions in turn
    std::array<ObjectLossRegion, kRegions> regions {};
};

// The channels of one engine, 0 to count - 1.
class ObjectLossTable {
public:
    explicit ObjectLossTable(int channels)
        : channels_(std::size_t(channels))
    {
    }
    ObjectLossChannel* channel(int c)
    {
        return c >= 0 && c < int(channels_.size()) ? &channels_[c] : nullptr;
    }
    int size() const { return int(channels_.size()); }

private:
    std::vector<ObjectLossChannel> channels_;
};

bool itl_ol_open(ObjectLossTable& t, int channel, int32_t width, int32_t height, int32_t flipRows);
bool itl_ol_close(ObjectLossTable& t, int channel);
bool itl_ol_resize(ObjectLossTable& t, int channel, int32_t width, int32_t height);
bool itl_ol_define_region(
    ObjectLossTable& t, double left, double top, double right, double bottom, int channel, int region);
void itl_ol_clear_region(ObjectLossTable& t, int channel, int region);
struct PixelRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
bool itl_ol_region_rect(ObjectLossTable& t, int channel, int region, PixelRect& rect);
void itl_ol_set_auto_sensitivity(ObjectLossTable& t, int channel, int region, bool on);
int32_t itl_ol_region_sensitivity(ObjectLossTable& t, int channel, int region);
void itl_ol_set_sensitivity(ObjectLossRegion& r, int32_t sensitivity);
// Picture of the channel's size; false as soon as one region's step fails.
bool itl_ol_analyse(ObjectLossTable& t, int channel, const uint8_t* picture);

// The threshold fraction of a sensitivity and its inverse (multiples of 5).
double itl_ol_fraction(int32_t sensitivity);
int32_t itl_ol_sensitivity_from(double fraction);

} // namespace kernel::analytics::objectloss
