// A full-screen window's panes: captions and status texts, the pattern display, the
// channel and split menus' effects, and the mouse on a pane.
#include "viewer/fullscreen/Form_FullScreen.h"

#include "common/db/Globals.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/splitlayout/SplitMode.h"
#include "common/viewformats/ChannelCodeList.h"
#include "common/views/ViewGlobals.h"
#include "platform/tessaline/Tessaline.h"
#include "viewer/fullscreen/FullScreenPtz.h"
#include "viewer/live/LiveKernel.h"
#include "viewer/live/PaneAssignment.h"
#include "viewer/service/SessionGlobals.h"

#include <exception>

namespace viewer::fullscreen {

namespace {

constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
// The same -1 components that clear a border in markDetection; passed as the second colour of a
// caption.
constexpr Rgb kNoColour { -1, -1, -1 };
constexpr Rgb kBlack { 0, 0, 0 };

// Pane numbers come from signals and menus, so every handler checks them first.
bool validPane(int pane)
{
    return pane >= 0 && pane < kFullScreenPanes;
}

bool configured(int32_t code)
{
    return viewer::live::ChannelConfigured(Module_DB_Access::KDTList(), code);
}

QString caption(int32_t code)
{
    return QString::fromStdString(ChannelCaption(Module_DB_Access::KDTList(), code));
}

} // namespace

void Form_FullScreen::connectPaneEvents(platform::tessaline::Tessaline& v)
{
    using platform::tessaline::Tessaline;
    // Mouse positions arrive in twips; dividing by 15 gives pixels for placing the menu.
    connect(&v, &Tessaline::MouseDown, this, [this, &v](int pane, int button, int, float x, float y) {
        Video_MouseDown(
            pane, button, x, y, v.mapToGlobal(QPoint(static_cast<int>(x / 15), static_cast<int>(y / 15))));
    });
    connect(&v, &Tessaline::MouseUp, this, [this](int pane, int, int, float, float) { Video_MouseUp(pane); });
    connect(&v, &Tessaline::OnMouseWheelEvent, this,
        [this](int pane, int, int, short turn, float, float) { Video_MouseWheel(pane, turn); });
    connect(&v, &Tessaline::OnConnectionStatus, this,
        [this](int pane, int, int status) { onConnectionStatus(pane, status); });
    connect(&v, &Tessaline::OnVideoLoss, this, [this](int pane, int) { onVideoLoss(pane); });
    connect(&v, &Tessaline::OnVideoReturn, this, [this](int pane, int) { onVideoReturn(pane); });
    // A detection start draws the border; the following detection event clears it again.
    connect(&v, &Tessaline::OnIMDetectStart, this,
        [this](int pane, int, int, int) { markDetection(pane, true); });
    connect(&v, &Tessaline::OnIMDetect, this,
        [this](int pane, int, int, int, int, int, int) { markDetection(pane, false); });
}

// ---- On-screen text ----

void Form_FullScreen::OSDOnOff(int32_t code, bool on)
{
    // A negative code switches every channel's flag, and a code beyond the array is ignored.
    if (code < 0)
        osdFlags_.fill(on);
    else if (static_cast<size_t>(code) < osdFlags_.size())
        osdFlags_[static_cast<size_t>(code)] = on;
}

bool Form_FullScreen::AllOsdOn() const
{
    // True only when no channel's caption is off.
    for (bool f : osdFlags_)
        if (!f)
            return false;
    return true;
}

void Form_FullScreen::osdColorSizeSet(int pane, int16_t size, Rgb colour, Rgb second)
{
    auto* v = video_[static_cast<size_t>(pane)];
    // An unknown size index leaves the size alone, but the colour is applied in every case.
    if (const auto px = OsdSizeOf(size))
        v->set_lOsdSize(*px);
    v->SetOsdColor(colour.red, colour.green, colour.blue, second.red, second.green, second.blue);
}

void Form_FullScreen::paneNumberLook(int pane)
{
    auto* v = video_[static_cast<size_t>(pane)];
    v->set_lOsdPosition(platform::tessaline::OsdCenter);
    // Shows the 1-based pane number, so pane 0 shows 1.
    v->set_sOsdString(QString::number(pane + 1));
    osdColorSizeSet(pane, saved().OSD_Size[static_cast<size_t>(pane)], kEmptyPaneText, kBlack);
}

void Form_FullScreen::UpdateOSDonInSingleVideo(int pane)
{
    if (!validPane(pane))
        return;
    const auto p = static_cast<size_t>(pane);
    // Reads the channel from the saved row, not from the pane, so it reflects what the slot
    // stores.
    const int32_t code = saved().Channel[p];
    auto* v = video_[p];
    if (code < 0) {
        paneNumberLook(pane);
        return;
    }
    if (!FlagOf(osdFlags_, code)) {
        v->set_sOsdString({});
        return;
    }
    v->set_lOsdPosition(platform::tessaline::OsdTopLeft);
    v->set_sOsdString(caption(code));
    // Colour and size are applied only when the colour index resolves; an unknown colour leaves
    // both as they were.
    if (const auto colour = OsdColorOf(saved().OSD_Color[p]))
        osdColorSizeSet(pane, saved().OSD_Size[p], *colour, kNoColour);
}

void Form_FullScreen::UpdateOSDonVideo()
{
    for (int i = 0; i < kFullScreenPanes; ++i)
        UpdateOSDonInSingleVideo(i);
}

void Form_FullScreen::CheckOSD(int pane)
{
    if (!validPane(pane))
        return;
    const auto p = static_cast<size_t>(pane);
    auto* v = video_[p];
    // Works from the pane's current channel. Unlike UpdateOSDonInSingleVideo, the size is applied
    // even when the colour index is unknown.
    const int32_t code = v->lCurrentChannel();
    if (code < 0)
        return;
    if (!FlagOf(osdFlags_, code)) {
        v->set_sOsdString({});
        return;
    }
    if (const auto px = OsdSizeOf(saved().OSD_Size[p]))
        v->set_lOsdSize(*px);
    if (const auto colour = OsdColorOf(saved().OSD_Color[p]))
        v->SetOsdColor(colour->red, colour->green, colour->blue, -1, -1, -1);
    v->set_lOsdPosition(platform::tessaline::OsdTopLeft);
    v->set_sOsdString(caption(code));
}

void Form_FullScreen::printOsd(int pane, const QString& on, const QString& off)
{
    auto* v = video_[static_cast<size_t>(pane)];
    const int32_t code = v->lCurrentChannel();
    // An empty pane keeps whatever text it shows.
    if (code < 0)
        return;
    v->set_sOsdString(FlagOf(osdFlags_, code) ? on : off);
}

void Form_FullScreen::setAlarmOsdStyle(int pane)
{
    auto* v = video_[static_cast<size_t>(pane)];
    v->set_lOsdPosition(platform::tessaline::OsdCenter);
    // The text size follows the pane height, so small panes get smaller status text.
    v->set_lOsdSize(StatusSize(v->height()));
    v->SetOsdColor(kStatusText.red, kStatusText.green, kStatusText.blue, -1, -1, -1);
    v->SetBorderColor(-1, -1, -1);
}

void Form_FullScreen::onConnectionStatus(int pane, int status)
{
    if (!validPane(pane))
        return;
    const int32_t code = video_[static_cast<size_t>(pane)]->lCurrentChannel();
    // Status texts are shown only for channels whose caption is on.
    if (!FlagOf(osdFlags_, code))
        return;
    switch (status) {
    // Statuses 1 and 5 put the normal caption back, and any other status changes nothing.
    case 1:
    case 5:
        UpdateOSDonInSingleVideo(pane);
        break;
    case 2:
    case 3:
    case 4:
        // Statuses 2 to 4 map to language texts 112 to 114; for example, status 3 shows text 113.
        video_[static_cast<size_t>(pane)]->set_sOsdString(Module_PublicFunction::GetLangText(110 + status));
        setAlarmOsdStyle(pane);
        break;
    default:
        break;
    }
}

void Form_FullScreen::onVideoLoss(int pane)
{
    if (!validPane(pane))
        return;
    auto* v = video_[static_cast<size_t>(pane)];
    // Shown whether or not the caption is on. Text 114 is also the one that status 4 shows.
    v->set_sOsdString(Module_PublicFunction::GetLangText(114));
    v->set_lOsdPosition(platform::tessaline::OsdCenter);
    v->set_lOsdSize(StatusSize(v->height()));
    v->set_bOsdStatusStyle(true);
    v->SetOsdColor(kStatusText.red, kStatusText.green, kStatusText.blue, -1, -1, -1);
}

void Form_FullScreen::onVideoReturn(int pane)
{
    if (!validPane(pane))
        return;
    video_[static_cast<size_t>(pane)]->set_sOsdString({});
    // Once the loss text is cleared, CheckOSD brings the caption back if its flag is on.
    CheckOSD(pane);
}

void Form_FullScreen::markDetection(int pane, bool on)
{
    if (!validPane(pane))
        return;
    auto* v = video_[static_cast<size_t>(pane)];
    // A pane with no channel never gets a detection border.
    if (v->lCurrentChannel() == -1)
        return;
    if (on)
        v->SetBorderColor(255, 0, 0);
    else
        v->SetBorderColor(-1, -1, -1);
}

void Form_FullScreen::SwitchChannelOsd(int pane, bool on)
{
    if (!validPane(pane))
        return;
    const auto p = static_cast<size_t>(pane);
    auto* v = video_[p];
    const int32_t code = v->lCurrentChannel();
    // The flag belongs to the channel, so other panes of that channel follow on their next
    // refresh. On an empty pane the code is -1, which switches every channel's flag.
    OSDOnOff(code, on);
    if (!on) {
        v->set_sOsdString({});
        return;
    }
    v->set_lOsdPosition(platform::tessaline::OsdTopLeft);
    v->set_sOsdString(code < 0 ? QString() : caption(code));
    if (const auto px = OsdSizeOf(saved().OSD_Size[p]))
        v->set_lOsdSize(*px);
    if (const auto colour = OsdColorOf(saved().OSD_Color[p]))
        v->SetOsdColor(colour->red, colour->green, colour->blue, -1, -1, -1);
}

void Form_FullScreen::SetPaneOsdSize(int pane, int16_t index)
{
    if (!validPane(pane))
        return;
    // The index is stored in the slot's row first, so it is kept even when it does not resolve to
    // a size.
    saved().OSD_Size[static_cast<size_t>(pane)] = index;
    if (const auto px = OsdSizeOf(index))
        video_[static_cast<size_t>(pane)]->set_lOsdSize(*px);
}

void Form_FullScreen::SetPaneOsdColor(int pane, int16_t index)
{
    if (!validPane(pane))
        return;
    // Stored in the row whether or not it resolves; only a known index changes the pane.
    saved().OSD_Color[static_cast<size_t>(pane)] = index;
    if (const auto colour = OsdColorOf(index))
        video_[static_cast<size_t>(pane)]->SetOsdColor(colour->red, colour->green, colour->blue, -1, -1, -1);
}

// ---- Layout and channels from the menu ----

void Form_FullScreen::ChangeSplitMode(int split)
{
    // A value that is not a split keeps split_, but the row is still written and the channel list
    // rebuilt from the current split.
    if (common::splitlayout::IsSplitMode(split)) {
        changePosition(split);
        split_ = split;
    }
    saved().iSplit = static_cast<int16_t>(split_);
    BuildChannelList(saved().Channel, split_, configured);
}

void Form_FullScreen::InitialVideo()
{
    // Pane numbers are drawn first, then captions are switched off and the stored split is
    // reapplied, before VideoConnect queues the panes again.
    try {
        for (int i = 0; i < kFullScreenPanes; ++i)
            paneNumberLook(i);
        osdFlags_.fill(false);
        ChangeSplitMode(OpenSplit(saved().iSplit));
        VideoConnect();
    } catch (const std::exception& e) {
        Module_Log::LogError("Form_FullScreen - InitialVideo", e.what());
    }
}

void Form_FullScreen::PutChannel(int pane, int32_t code)
{
    // Codes run from 0 to 16 * 64 - 1, one block of 64 channels per recorder.
    if (!validPane(pane) || code < 0 || code >= 16 * 64)
        return;
    const auto p = static_cast<size_t>(pane);
    auto* v = video_[p];
    v->set_sOsdString({});
    if (auto* k = context_.kernel ? context_.kernel() : nullptr)
        k->Disconnect(*v);
    v->CleanVideo();
    // A channel that is not permitted is still written to the row but never queued, so it is not
    // connected.
    if (!context_.permitted || context_.permitted(code)) {
        // The pane keeps the tries left from its last queuing, at least one.
        paneState().bConnected[p] = false;
        paneState().lChannel[p] = code;
    }
    saved().Channel[p] = code;
    v->set_lOsdSize(12);
    v->SetOsdColor(255, 0, 0, -1, -1, -1);
    v->set_lOsdPosition(platform::tessaline::OsdTopLeft);
    // Colour index 0 and size index 1 go to the row to match the red 12-point look set above.
    saved().OSD_Color[p] = 0;
    saved().OSD_Size[p] = 1;
    UpdateOSDonInSingleVideo(pane);
}

void Form_FullScreen::PatternVideo_Connect(const std::string& name)
{
    int split = 0;
    common::viewformats::ChannelCodeParse codes;
    // Every match overwrites the last, so the last pattern of that name wins.
    for (const auto& pattern : Module_DB_Access::PatternList())
        if (pattern.sName == name) {
            split = pattern.iSplit;
            codes = common::viewformats::ParseChannelCodeList(pattern.sCHSequence);
            saved().iSplit = pattern.iSplit;
        }
    auto& state = paneState();
    for (size_t i = 0; i < video_.size(); ++i) {
        auto* v = video_[i];
        v->set_lOsdSize(12);
        v->SetOsdColor(255, 0, 0, -1, -1, -1);
        v->set_lOsdPosition(platform::tessaline::OsdTopLeft);
        v->set_sOsdString({});
        v->SetBorderColor(-1, -1, -1);
        saved().OSD_Color[i] = 0;
        saved().OSD_Size[i] = 1;
        // All pane state is reset, so only the pattern's channels are queued afterwards.
        state.lChannel[i] = -1;
        state.iConnectTry[i] = 0;
        state.bConnected[i] = false;
    }
    changePosition(split);
    auto* k = context_.kernel ? context_.kernel() : nullptr;
    for (size_t i = 0; i < video_.size(); ++i) {
        auto* v = video_[i];
        v->set_sOsdString({});
        if (k)
            k->Disconnect(*v);
        v->CleanVideo();
        // Panes beyond the split or beyond the parsed entries stay empty.
        if (static_cast<int>(i) >= split || i >= codes.entries)
            continue;
        const int32_t code = codes.codes[i];
        saved().Channel[i] = code;
        // The pane takes the code even when it is unknown, but only configured and permitted
        // channels are queued.
        v->set_lCurrentChannel(code);
        if (code < 0 || !configured(code))
            continue;
        if (!context_.permitted || context_.permitted(code))
            state.lChannel[i] = code;
        printOsd(static_cast<int>(i), caption(code), {});
    }
}

// ---- Mouse ----

void Form_FullScreen::Video_MouseDown(
    int pane, int button, double xTwips, double yTwips, const QPoint& globalPos)
{
    if (!validPane(pane))
        return;
    auto* v = video_[static_cast<size_t>(pane)];
    if (button == kLeftButton) {
        const int32_t code = v->lCurrentChannel();
        // An empty pane is not a channel to ask rights for.
        if (code < 0 || code >= 16 * 64)
            return;
        if (context_.ptzPermitted && !context_.ptzPermitted(code))
            return;
        if (SEQMode() > 0)
            return;
        const auto& kdt = Module_DB_Access::KDTList()[static_cast<size_t>(code / 64)];
        const auto c = static_cast<size_t>(code % 64);
        if (!kdt.bSub_CH_PTZ[c] || kdt.bSub_CH_DigitalPTZ[c])
            return;
        // The channel is selected and other panes leave PTZ mode before the PTZ control is
        // checked, so the selection stands even without one.
        lPTZChannel_ = code;
        v->SetBorderColor(0, 0, 255);
        for (auto* other : video_)
            if (other != v) {
                other->set_bPtzMode(false);
                other->SetBorderColor(-1, -1, -1);
            }
        v->set_bPtzMode(true);
        PtzStep step;
        if (!context_.ptz)
            return;
        context_.ptz->Select(code);
        // A move is sent only when PtzClickStep derives a step from the click position.
        if (PtzClickStep(v->width(), v->height(), xTwips, yTwips, step))
            context_.ptz->Move(code, step.action, step.speed);
    } else if (button == kRightButton) {
        // Right clicks are ignored in the close state; otherwise every PTZ selection is cleared
        // before the menu opens.
        if (viewer::service::CloseState())
            return;
        lPTZChannel_ = -1;
        for (auto* other : video_) {
            other->set_bPtzMode(false);
            other->SetBorderColor(-1, -1, -1);
        }
        if (context_.showMenu)
            context_.showMenu(*this, pane, globalPos);
    }
}

void Form_FullScreen::Video_MouseUp(int pane)
{
    // Stop is sent for the pane's channel on every button release, whether or not PTZ was
    // selected.
    if (validPane(pane) && context_.ptz)
        context_.ptz->Stop(video_[static_cast<size_t>(pane)]->lCurrentChannel());
}

void Form_FullScreen::Video_MouseWheel(int /*pane*/, int16_t turn)
{
    // Zooms the selected PTZ channel whichever pane is scrolled; a turn of 0 or less passes true.
    if (lPTZChannel_ != -1 && context_.ptz)
        context_.ptz->Zoom(lPTZChannel_, turn <= 0);
}

} // namespace viewer::fullscreen
