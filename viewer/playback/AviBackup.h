#pragma once
// The playback window's AVI output carried out through the kernel: the back-up of a recorded
// stretch of one channel (START/Convert/STOP) and the panes' own recordings. Results come
// back from the kernel by converter id; a back-up ends only on its own result.
#include "viewer/playback/PlaybackAvi.h"
#include "viewer/playback/PlaybackKernel.h"

#include "common/db/Globals.h"

#include <filesystem>

namespace viewer::playback {

// A message for the operator: a language text, or fixed text.
struct AviMessage {
    int text = 0;
    std::string fixed;
    bool lineBreak = false;
};

// The message's words: the language text (given), a line break, then the fixed text.
std::string AviMessageText(const AviMessage& m, std::string_view languageText);

class AviBackup {
public:
    AviBackup(
        PlaybackKernel* kernel, const Module_DB_Access::KDTArray& recorders, std::filesystem::path appFolder)
        : kernel_(kernel)
        , recorders_(recorders)
        , appFolder_(std::move(appFolder))
    {
    }

    const AviState& state() const { return s_; }
    int durationIndex() const { return durationIndex_; }
    bool startPanelOpen() const { return startPanel_; }
    int barMaximum() const { return barMaximum_; }
    bool barFull() const { return barFull_; }

    // A channel label: refused (text 229) while a back-up runs; "-" or empty is ignored.
    std::optional<AviMessage> chooseChannel(const std::string& label);
    // START while none runs opens the start panel at the followed time with "5m" chosen.
    void openStart(int64_t followTime);
    void setDuration(int index) { durationIndex_ = index; }
    // The return click: the start panel closes; a running back-up goes on.
    void closeStartPanel() { startPanel_ = false; }
    // Convert: only while no query runs. Creates the folder first; a refusal, or a start
    // before 2000, gives "Convert Error !" and keeps the panel open.
    std::optional<AviMessage> convert(int16_t nvrIndex, bool searchReady);
    // STOP after the operator's Yes.
    void stop();
    // A kernel result; the message to show (the window shows it, or only logs it when closed).
    AviMessage onResult(int32_t converterId, int32_t result);

    // A pane's own recording: starts, or ends one that runs.
    bool toggleRecording(
        int pane, platform::tessaline::Tessaline& video, int16_t nvrIndex, int16_t channelNumber);
    // The pane's connection ends: its recording ends with it.
    void paneDisconnected(int pane, platform::tessaline::Tessaline& video);
    int iconTick(int pane) { return AviIconTick(s_, pane); }
    // The window closes: the back-up and every pane recording stop.
    void unload(const std::array<platform::tessaline::Tessaline*, 4>& panes);

private:
    PlaybackKernel* kernel_;
    const Module_DB_Access::KDTArray& recorders_;
    std::filesystem::path appFolder_;
    AviState s_;
    int durationIndex_ = kDefaultAviDuration;
    bool startPanel_ = false;
    int barMaximum_ = 0;
    bool barFull_ = false;
};

} // namespace viewer::playback
