// The live grid's reactions to its display controls (status, pictures, mouse) and to
// drops onto its panes, the device tree and the split panel.
#include "viewer/live/LiveGrid.h"

#include "common/db/Globals.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/splitlayout/SplitMode.h"
#include "viewer/live/DeviceTree.h"
#include "viewer/live/PanePictures.h"
#include "viewer/live/PaneTitle.h"

#include <cmath>
#include <exception>

namespace viewer::live {

namespace {

// Language text ids, passed to GetLangText and ShowInformation.
constexpr int kTextEventTrigger = 112;
constexpr int kTextVideoLoss = 114;
constexpr int kTextSeqRefusal = 137;
// A pane drag starts once the pointer has moved this far (twips) from the press.
constexpr float kDragThreshold_twips = 50;

// Pane state-light colours set by the handlers below.
const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGrey(128, 128, 128);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);

// Runs one event handler and logs any std::exception with the handler's label and message, so the
// handler returns normally; other thrown types are not caught.
template <class Fn> void Step(const char* label, Fn&& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        Module_Log::LogError(label, e.what());
    }
}

// Pane counts for split-panel buttons 0 to 8. For example, button 3 gives a 9-pane split.
constexpr std::array<int16_t, 9> kButtonSplits = { 1, 4, 6, 9, 13, 16, 25, 36, 64 };

} // namespace

void LiveGrid::Video_OnConnectionStatus(int p, int32_t v)
{
    // Statuses on a pane with no channel are ignored. For any other pane the OSD size is
    // recomputed first, even for status codes not listed below.
    Step("Form_MainViewer - Video_OnConnectionStatus", [&] {
        auto& video = Video(p);
        if (video.lCurrentChannel() == kNoChannel)
            return;
        video.set_lOsdSize(osdSize(p));
        // Status -1 dims the OSD and blackens the light. 1 and 5 clear the OSD text and turn the
        // light blue. 2 shows the event-trigger text. 3 greys the light. 4 shows the video-loss
        // text in red and leaves the light unchanged.
        switch (v) {
        case -1:
            video.SetOsdColor(30, 30, 30, -1, -1, -1);
            pane(p).setStateLight(kBlack);
            break;
        case 1:
        case 5:
            video.set_sOsdString(QString());
            pane(p).setStateLight(kBlue);
            break;
        case 2:
            video.set_sOsdString(Module_PublicFunction::GetLangText(kTextEventTrigger));
            break;
        case 3:
            pane(p).setStateLight(kGrey);
            break;
        case 4:
            video.SetOsdColor(255, 0, 0, -1, -1, -1);
            video.set_sOsdString(Module_PublicFunction::GetLangText(kTextVideoLoss));
            break;
        default:
            break;
        }
    });
}

void LiveGrid::Video_OnVideoLoss(int p)
{
    // Shows the loss text in red and turns the light yellow. Video_OnVideoReturn undoes this with
    // an empty OSD and a blue light.
    Step("Form_MainViewer - Video_OnVideoLoss", [&] {
        auto& video = Video(p);
        if (video.lCurrentChannel() == kNoChannel)
            return;
        video.SetOsdColor(255, 0, 0, -1, -1, -1);
        video.set_lOsdSize(osdSize(p));
        video.set_sOsdString(Module_PublicFunction::GetLangText(kTextVideoLoss));
        pane(p).setStateLight(kYellow);
    });
}

void LiveGrid::Video_OnVideoReturn(int p)
{
    Step("Form_MainViewer - Video_OnVideoReturn", [&] {
        auto& video = Video(p);
        if (video.lCurrentChannel() == kNoChannel)
            return;
        video.set_lOsdSize(osdSize(p));
        video.set_sOsdString(QString());
        pane(p).setStateLight(kBlue);
    });
}

// Start of detection turns the light red; this event turns it back to blue. Empty panes are
// skipped.
void LiveGrid::Video_OnIMDetect(int p)
{
    if (Video(p).lCurrentChannel() != kNoChannel)
        pane(p).setStateLight(kBlue);
}

void LiveGrid::Video_OnIMDetectStart(int p)
{
    if (Video(p).lCurrentChannel() != kNoChannel)
        pane(p).setStateLight(kRed);
}

// The press arms a drag; on a PTZ channel it also steers, through the PTZ panel.
void LiveGrid::Video_MouseDown(int p, int button, float x, float y)
{
    // Only a left-button press (1) on an assigned pane outside sequence mode does anything.
    if (layout_.seqEnter() || Video(p).lCurrentChannel() == kNoChannel || button != 1)
        return;
    const int32_t k = Video(p).lCurrentChannel();
    // The channel code splits into a recorder index and a slot on that recorder. KDTList().at
    // throws if the index is past the list's end.
    const auto& kdt = Module_DB_Access::KDTList().at(static_cast<size_t>(k / kChannelsPerServer));
    const auto slot = static_cast<size_t>(k % kChannelsPerServer);
    const bool digital = kdt.bSub_CH_DigitalPTZ[slot];
    // A drag is armed only if the pane's Tag is not "1", the grid is not a single pane and the
    // channel is not a digital-PTZ one. Otherwise dragArmed(-1) disarms it. The press position is
    // kept only for non-digital channels.
    const bool draggable = Video(p).Tag() != QStringLiteral("1") && layout_.currentSplit() != 1 && !digital;
    layout_.dragArmed(draggable ? p : -1, digital ? std::nullopt : std::optional(std::pair(x, y)));
    // Steering needs right 1 (PTZ) and a channel with PTZ that is not digital. The pane size is
    // passed in twips so it matches x and y.
    if (!may(k, 1) || digital || !kdt.bSub_CH_PTZ[slot])
        return;
    ports_.Ptz().PanePress(p, k, Video(p).width() * static_cast<double>(kTwipsPerPixel),
        Video(p).height() * static_cast<double>(kTwipsPerPixel), x, y);
}

void LiveGrid::Video_MouseWheel(int16_t amount)
{
    ports_.Ptz().PaneWheel(amount);
}

void LiveGrid::Video_MouseUp(int p)
{
    // The pane's channel code is passed as it stands, even when the pane is empty.
    ports_.Ptz().StopContinuousPTZ(Video(p).lCurrentChannel());
}

void LiveGrid::Video_DblClick(int p)
{
    Step("Form_MainViewer - Video_DblClick", [&] {
        if (layout_.seqEnter())
            return;
        // A double-click on the single view goes back to the split saved in returnSplit, unless
        // that split is also 1.
        if (layout_.currentSplit() == 1) {
            if (layout_.returnSplit() == 1)
                return;
            int32_t start = 0;
            ChangeSplitMode(3, true, start, layout_.returnSplit());
            return;
        }
        const int32_t k = Video(p).lCurrentChannel();
        if (k < 0)
            return;
        // The channels of the current split are captured before ChangeSplitMode replaces them.
        // They are handed to the layout state so they can be restored later.
        const std::string kept = keptChannels();
        int32_t start = k;
        ChangeSplitMode(0, false, start, 1);
        layout_.singleViewEntered(kept);
    });
}

void LiveGrid::Video_MouseMove(int p, int button, float x, float y)
{
    Step("Form_MainViewer - Video_MouseMove", [&] {
        if (layout_.seqEnter() || button != 1)
            return;
        // A move over any pane other than the armed one disarms the drag.
        if (p != layout_.dragPane()) {
            layout_.dragDisarmed();
            return;
        }
        // The drag starts once either axis reaches 50 twips. For example, a press at (100, 100)
        // and a move to (120, 160) gives dy = 60, so the drag starts.
        if (std::fabs(x - layout_.downX()) < kDragThreshold_twips
            && std::fabs(y - layout_.downY()) < kDragThreshold_twips)
            return;
        ports_.Ptz().ClosePTZ();
        emit paneDragStarted(p);
    });
}

void LiveGrid::Video_DragOver(int, QObject* source)
{
    // Only a display control named "Video" gets the pane drag icon (picture 4).
    if (auto* v = qobject_cast<platform::tessaline::Tessaline*>(source);
        v && v->objectName() == QStringLiteral("Video"))
        v->setDragIcon(DevicePicture(4));
}

int LiveGrid::ownPane(QObject* source) const
{
    // Matches by identity, so a control from another grid gives -1.
    for (int i = 0; i < kPaneCount; ++i)
        if (&pane(i).Video() == source)
            return i;
    return -1;
}

void LiveGrid::Video_DragDrop(int target, QObject* source)
{
    Step("Form_MainViewer - Video_DragDrop", [&] {
        if (layout_.seqEnter() || !source)
            return;
        // Only this grid's own panes and its own device tree are sources.
        if (source->objectName() == QStringLiteral("Video")) {
            const int s = ownPane(source);
            if (s >= 0)
                dropPane(target, s);
        } else if (source->objectName() == QStringLiteral("TreeDeviceList") && source == tree_) {
            dropTreeNode(target);
        }
    });
}

// Swaps the channels of panes T and S; dropping a pane on itself does nothing.
void LiveGrid::dropPane(int T, int S)
{
    if (T == S)
        return;
    // Both codes are read before the loop below disconnects and blanks the panes. For example, if
    // T shows 5 and S is empty, S takes 5 and T is cleared and unassigned.
    const int32_t t = Video(T).lCurrentChannel();
    const int32_t s = Video(S).lCurrentChannel();
    // Release and blank both before either takes the other's channel.
    for (int p : { T, S })
        if (Video(p).lCurrentChannel() != kNoChannel && kernel())
            kernel()->Disconnect(Video(p));
    Video(T).CleanVideo();
    Video(S).CleanVideo();
    for (int p : { T, S }) {
        Video(p).SetOsdColor(30, 30, 30, -1, -1, -1);
        numberPane(p);
    }
    const auto take = [&](int p, int32_t c) {
        // A negative code empties the pane. A channel without the live right (0) is not assigned,
        // and the pane is left blank and numbered.
        if (c < 0) {
            refreshIcons(p);
            clearPane(p);
            unassignPane(p);
        } else if (may(c, 0)) {
            assignPane(p, c);
            refreshIcons(p);
        }
    };
    take(S, t);
    take(T, s);
    ports_.Ptz().PTZIConChange();
}

void LiveGrid::dropTreeNode(int T)
{
    if (!tree_)
        return;
    // The drop's meaning comes from the tree's Tag.
    tree_->Drag(2);
    const TreeKey key = ParseTreeKey(tree_->Tag.toStdString());
    const auto& list = Module_DB_Access::KDTList();
    switch (key.kind) {
    // The tree root chooses every recorder and shows 16 panes from channel 0.
    case TreeKey::Root: {
        layout_.allRecordersChosen();
        int32_t start = 0;
        ChangeSplitMode(0, true, start, 16);
        break;
    }
    case TreeKey::Server: {
        const int r = key.number;
        // Recorder numbers at or beyond kServerCount are ignored. A recorder with an empty address
        // is still recorded as chosen, but the grid is not changed.
        if (r >= kServerCount)
            return;
        layout_.recorderChosen(r);
        const auto& kdt = list[static_cast<size_t>(r)];
        if (kdt.sKDT_IP.empty())
            return;
        const int32_t first = FirstConfiguredChannel(list, r);
        layout_.recorderChannelsCounted(
            first != kNoChannel ? std::optional(first) : std::nullopt, ConfiguredChannelCount(kdt));
        // The split is sized from the recorder's configured channel count and starts at its first
        // configured channel.
        int32_t start = layout_.selectedKdtFirstChannel();
        ChangeSplitMode(
            0, true, start, static_cast<int16_t>(SplitForChannelCount(layout_.selectedKdtChannelCount())));
        break;
    }
    case TreeKey::Channel: {
        const int32_t c = key.number;
        if (!ChannelConfigured(list, c))
            return;
        // A single channel replaces only the target pane. The old stream is released first, and
        // the pane stays unassigned if the user lacks the live right.
        clearPane(T);
        if (Video(T).lCurrentChannel() != kNoChannel && kernel())
            kernel()->Disconnect(Video(T));
        Video(T).CleanVideo();
        Video(T).SetOsdColor(30, 30, 30, -1, -1, -1);
        numberPane(T);
        if (!may(c, 0)) {
            unassignPane(T);
            return;
        }
        assignPane(T, c);
        refreshIcons(T);
        ports_.Ptz().PTZIConChange();
        break;
    }
    case TreeKey::None:
        break;
    }
}

void LiveGrid::dropPaneOnTree(int p)
{
    Step("Form_MainViewer - TreeDeviceList_DragDrop", [&] {
        // Out-of-range or empty panes are ignored.
        if (p < 0 || p >= kPaneCount || Video(p).lCurrentChannel() == kNoChannel)
            return;
        pane(p).showIcons(false);
        pane(p).setStateLight(kBlack);
        Video(p).set_bPtzMode(false);
        if (kernel())
            kernel()->Disconnect(Video(p));
        // The kernel lets go of the control; an unbound control is emptied here as well.
        Video(p).set_lCurrentChannel(kNoChannel);
        Video(p).CleanVideo();
        Video(p).SetOsdColor(30, 30, 30, -1, -1, -1);
        Video(p).set_sOsdString(QString::number(p + 1));
        // The OSD number size is the control's height in twips divided by 130.
        Video(p).set_lOsdSize(static_cast<int>(pane(p).childTwips(Video(p)).height()) / 130);
        // The connect state is also set to no channel.
        state_.assign(p, kNoChannel);
        pane(p).lbVideoTitle().setText(QString());
    });
}

void LiveGrid::ImageSplit_Click(int b)
{
    Step("Form_MainViewer - ImageSplit_Click", [&] {
        if (b < 0 || b >= static_cast<int>(kButtonSplits.size()))
            return;
        const int16_t S = kButtonSplits[static_cast<size_t>(b)];
        // A nullopt result from the layout state leaves the grid as it is.
        const std::optional<int32_t> first = layout_.splitButtonPressed(S);
        if (!first)
            return;
        // The layout state has already been told about the button press before sequence mode
        // refuses the change.
        if (layout_.seqEnter()) {
            ports_.Information().ShowInformation(kTextSeqRefusal);
            return;
        }
        int32_t start = *first;
        ChangeSplitMode(0, true, start, S);
        layout_.pagingSettled();
    });
}

} // namespace viewer::live
