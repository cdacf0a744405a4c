/*
 * Helpers for the playback window's AVI back-up and pane recordings, with no widgets. They turn a
 * duration entry into seconds, build the folder and file-name prefix passed to the kernel, step a
 * pane's AVI icon frame, and decide what a kernel AVI result does. AviIconTick is the only one
 * that changes an AviState; AviResult reads it to tell the back-up's own result from others.
 */
#include "viewer/playback/PlaybackAvi.h"

#include "viewer/playback/PlaybackRequests.h"

#include <charconv>
#include <cstdio>

namespace viewer::playback {

std::optional<int> DurationSeconds(std::string_view entry)
{
    // Fewer than two characters leaves no digits once the final character is cut.
    if (entry.size() < 2)
        return std::nullopt;
    int minutes = 0;
    // The last character is cut and the rest must parse wholly as a positive decimal: "10m" gives
    // "10" and so 600, while "m", "0m" or "1xm" give nullopt.
    const auto body = entry.substr(0, entry.size() - 1);
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), minutes);
    if (ec != std::errc {} || end != body.data() + body.size() || minutes <= 0)
        return std::nullopt;
    return minutes * 60;
}

std::filesystem::path AviFolder(const std::filesystem::path& appFolder, int16_t nvrIndex, int16_t channel)
{
    // The recorder is numbered from 1, so index 0 gives KDT1. The trailing empty part makes the
    // path end in a separator.
    return appFolder / "AVI" / ("KDT" + std::to_string(nvrIndex + 1)) / ("CH" + std::to_string(channel)) / "";
}

std::string BackupPrefix(int16_t channel, int64_t startTime)
{
    // A time LocalFields cannot split falls back to the fixed fields given here, so the prefix is
    // always formed.
    const auto f = LocalFields(startTime).value_or(common::time::DateTimeFields { 1970, 1, 1, 0, 0, 0 });
    char out[64];
    std::snprintf(out, sizeof out, "CH%d_%04d%02d%02d_%02d%02d%02d-Created_", channel, f.year, f.month, f.day,
        f.hour, f.minute, f.second);
    return out;
}

std::string PaneRecordingName(int16_t nvrIndex, int16_t channel)
{
    return "Rec_KDT" + std::to_string(nvrIndex + 1) + "_CH" + std::to_string(channel);
}

bool BackupStartAllowed(int64_t startTime)
{
    return startTime >= 946684800; // 2000-01-01 00:00:00 UTC
}

std::string CutCaption(const std::string& text)
{
    // Eight or more characters keep six plus "..", so "ABCDEFGH" gives "ABCDEF..". Seven stay
    // whole.
    return text.size() > 7 ? text.substr(0, 6) + ".." : text;
}

int AviIconTick(AviState& s, int pane)
{
    if (pane < 0 || pane > 3)
        return 36;
    auto& frame = s.iAVIIconFrame[static_cast<size_t>(pane)];
    if (!s.bAVIRecord[static_cast<size_t>(pane)])
        return 36;
    // The frame steps 0, 1, 2, 3 and wraps, so a recording pane shows 36, 37, 38, 39, 36 and so
    // on. A pane that is not recording keeps its frame where it stopped.
    const int picture = 36 + frame;
    frame = frame == 3 ? 0 : static_cast<int16_t>(frame + 1);
    return picture;
}

AviResultEffect AviResult(const AviState& s, int32_t converterId, int32_t result)
{
    AviResultEffect e;
    // A result ends the back-up when no back-up runs, or when its id is the running converter's.
    e.endsBackup = !s.bAVIStart || converterId == s.lAVIConverterID;
    // Results 257 to 262 fill the bar. Every other result falls to the failure text below.
    e.fillBar = result >= 257 && result <= 262;
    switch (result) {
    case 257:
    case 258:
    case 259:
        e.text = kTextAviComplete;
        e.lineBreak = true;
        e.fixed = "FileName";
        break;
    case 260:
        e.fixed = "Disk Full !  FileName";
        break;
    case 261:
        e.fixed = "Video Format Change !  \r\nFileName";
        break;
    case 262:
        e.fixed = "Video Size Change !  FileName";
        break;
    default:
        e.text = kTextAviFailed;
        break;
    }
    return e;
}

} // namespace viewer::playback
