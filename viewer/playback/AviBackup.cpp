/*
 * Keeps the playback window's AVI state: the channel chosen for a back-up, the start panel, a
 * ranged back-up started and stopped through the kernel, its result, and each of four panes' own
 * recordings. Every method reads or writes the shared AviState s_ together with the panel and
 * progress-bar flags. A back-up needs a channel from chooseChannel, then openStart, then convert;
 * it ends when stop runs or onResult reports an ending result. unload stops the back-up and then
 * every pane recording.
 */
#include "viewer/playback/AviBackup.h"

#include <charconv>
#include <system_error>

namespace viewer::playback {

std::string AviMessageText(const AviMessage& m, std::string_view languageText)
{
    // The language text counts only when m.text is nonzero: {229, "", false} gives just the
    // language text, while {0, fixed, false} gives just the fixed text.
    std::string out = m.text ? std::string(languageText) : std::string();
    if (m.lineBreak)
        out += "\r\n";
    return out + m.fixed;
}

std::optional<AviMessage> AviBackup::chooseChannel(const std::string& label)
{
    if (s_.bAVIStart)
        return AviMessage { kTextConverting, {}, false };
    int channel = 0;
    // The whole label must parse: "3" chooses channel 3, but "-", "", "3a", "0" and "65" return
    // nothing and keep the previous channel.
    const auto [end, ec] = std::from_chars(label.data(), label.data() + label.size(), channel);
    if (ec != std::errc {} || end != label.data() + label.size() || channel < 1 || channel > 64)
        return std::nullopt;
    s_.iAVIChannel = static_cast<int16_t>(channel);
    return std::nullopt;
}

void AviBackup::openStart(int64_t followTime)
{
    // The panel opens only if no back-up runs and a channel is chosen; each opening resets the
    // duration to the default and empties the bar.
    if (s_.bAVIStart || s_.iAVIChannel < 1)
        return;
    durationIndex_ = kDefaultAviDuration;
    s_.lAVIStartTime = followTime;
    startPanel_ = true;
    barFull_ = false;
}

std::optional<AviMessage> AviBackup::convert(int16_t nvrIndex, bool searchReady)
{
    // These conditions end the call quietly with no message: no search ready, the panel closed, a
    // back-up running, no kernel, a recorder index out of range, or no channel.
    if (!searchReady || !startPanel_ || s_.bAVIStart || !kernel_ || nvrIndex < 0
        || static_cast<size_t>(nvrIndex) >= recorders_.size() || s_.iAVIChannel < 1)
        return std::nullopt;
    const AviMessage error { 0, std::string(kConvertError), false };
    const auto seconds = DurationSeconds(kAviDurations[static_cast<size_t>(durationIndex_)]);
    if (!seconds || !BackupStartAllowed(s_.lAVIStartTime))
        return error;
    const auto folder = AviFolder(appFolder_, nvrIndex, s_.iAVIChannel);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return error;
    const auto& r = recorders_[static_cast<size_t>(nvrIndex)];
    BackupRequest q;
    // The channel is 1-based and the index 0-based: channel 3 gives index 2, which also picks the
    // camera from iSub_ChannelID.
    q.channelIndex = s_.iAVIChannel - 1;
    q.address = r.sKDT_IP;
    q.httpPort = r.iKDT_HttpPort;
    q.videoPort = r.iKDT_VideoPort;
    q.user = r.sKDT_UserName;
    q.password = r.sKDT_Password;
    q.camera = r.iSub_ChannelID[static_cast<size_t>(q.channelIndex)];
    q.begin = s_.lAVIStartTime;
    // A back-up covers the chosen duration from the start time; for example, start 1000000 with
    // 300 seconds gives end 1000300.
    q.end = s_.lAVIStartTime + *seconds;
    q.folder = folder.string();
    q.prefix = BackupPrefix(s_.iAVIChannel, s_.lAVIStartTime);
    q.maxMB = kAviMaxFileMB;
    barMaximum_ = *seconds;
    const int32_t id = kernel_->RDB_ConvertAVI_Start(q);
    // A negative id is a refusal: the state stays as it was and the start panel remains open.
    if (id < 0)
        return error;
    s_.lAVIConverterID = id;
    s_.bAVIStart = true;
    startPanel_ = false;
    return std::nullopt;
}

void AviBackup::stop()
{
    if (!s_.bAVIStart)
        return;
    if (kernel_)
        kernel_->RDB_ConvertAVI_Stop(s_.lAVIConverterID);
    // bAVIStart is cleared at once, without waiting for a result from the kernel.
    s_.bAVIStart = false;
}

AviMessage AviBackup::onResult(int32_t converterId, int32_t result)
{
    const AviResultEffect e = AviResult(s_, converterId, result);
    // Only a result that AviResult marks as ending clears bAVIStart; fillBar then marks the bar to
    // be drawn full.
    if (e.endsBackup) {
        s_.bAVIStart = false;
        if (e.fillBar)
            barFull_ = true;
    }
    return AviMessage { e.text, e.fixed, e.lineBreak };
}

bool AviBackup::toggleRecording(
    int pane, platform::tessaline::Tessaline& video, int16_t nvrIndex, int16_t channelNumber)
{
    if (pane < 0 || pane > 3 || !kernel_)
        return false;
    const auto i = static_cast<size_t>(pane);
    // A second toggle on a pane that is recording ends that recording.
    if (s_.bAVIRecord[i]) {
        paneDisconnected(pane, video);
        return true;
    }
    const auto folder = AviFolder(appFolder_, nvrIndex, channelNumber);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return false;
    if (kernel_->StartConvertToAVI(
            video, folder.string(), PaneRecordingName(nvrIndex, channelNumber), kPaneRecordingMaxMB)
        < 0)
        return false;
    s_.bAVIRecord[i] = true;
    s_.iAVIIconFrame[i] = 0;
    return true;
}

void AviBackup::paneDisconnected(int pane, platform::tessaline::Tessaline& video)
{
    const auto i = static_cast<size_t>(pane);
    if (pane < 0 || pane > 3 || !s_.bAVIRecord[i])
        return;
    if (kernel_)
        kernel_->StopConvertToAVI(video);
    s_.bAVIRecord[i] = false;
    s_.iAVIIconFrame[i] = 0;
}

void AviBackup::unload(const std::array<platform::tessaline::Tessaline*, 4>& panes)
{
    // The back-up stops first; after that, each pane with a video gets its recording ended.
    stop();
    for (int i = 0; i < 4; ++i) {
        if (panes[static_cast<size_t>(i)])
            paneDisconnected(i, *panes[static_cast<size_t>(i)]);
    }
}

} // namespace viewer::playback
