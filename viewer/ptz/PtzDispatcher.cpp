/*
 * Turns PTZ actions from panes and the pad into requests to a recorder, and binds the kernel's
 * joystick to the channel being steered. GetPTZ_Act first calls SetJoystick, which reads the
 * channel's server table entry, fills a JoystickBinding, binds it and returns the view text. That
 * text and the window's lens state go into a PtzTarget, PlanPtzAction builds the plan, and the
 * plan is either posted as XML or sent as a command. WheelZoom reuses GetPTZ_Act for each notch,
 * and a single-shot timer stops the zoom on wheelChannel_ after the last notch.
 */
#include "viewer/ptz/PtzDispatcher.h"

#include "common/db/Globals.h"
#include "common/devicecmd/PtzCommandMap.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/log/Module_Log.h"
#include "platform/quillon/Quillon.h"
#include "viewer/device/DeviceRecords.h"
#include "viewer/device/ParameterMain.h"

#include <QTimer>

#include <charconv>
#include <stdexcept>

namespace viewer::ptz {

namespace {

constexpr int32_t kDualLensBrand = 20;
constexpr int kViewQueryCommand = 10;

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

struct Place {
    size_t server, channel;
};

// Splits a channel code into its server row and its slot among 64, so code 130 gives server 2,
// slot 2. A negative code, or one past the last server, throws out_of_range, which the callers'
// catch blocks log.
Place placeOf(int32_t channelCode)
{
    if (channelCode < 0 || channelCode / 64 >= Module_DB_Access::kMaxKDT)
        throw std::out_of_range("channel code " + std::to_string(channelCode));
    return { static_cast<size_t>(channelCode / 64), static_cast<size_t>(channelCode % 64) };
}

// Null while the lens list has no current item (index -1) or the index is past the list's end.
const std::string* selected(const PtzWindowView& view)
{
    if (view.lensSelected < 0 || static_cast<size_t>(view.lensSelected) >= view.lensEntries.size())
        return nullptr;
    return &view.lensEntries[static_cast<size_t>(view.lensSelected)];
}

} // namespace

// The whole text must be one integer: "4" gives 4, while "", "4x" or " 4" give none.
std::optional<int32_t> PanTiltDirections(const std::string& range)
{
    int32_t n = 0;
    const auto r = std::from_chars(range.data(), range.data() + range.size(), n);
    if (range.empty() || r.ec != std::errc() || r.ptr != range.data() + range.size())
        return std::nullopt;
    return n;
}

PtzDispatcher::PtzDispatcher(platform::quillon::Quillon& control, PtzJoystickKernel& joystick,
    std::function<void(int32_t)> showInformation, QObject* parent)
    : QObject(parent)
    , control_(control)
    , joystick_(joystick)
    , showInformation_(std::move(showInformation))
    , wheelRelease_(new QTimer(this))
{
    wheelRelease_->setObjectName("wheelRelease");
    // The timer is single shot and each notch in WheelZoom restarts it, so the stop fires once,
    // kWheelReleaseMs after the last notch. The timer is a child of this object and is deleted
    // with it.
    wheelRelease_->setSingleShot(true);
    wheelRelease_->setInterval(kWheelReleaseMs);
    connect(wheelRelease_, &QTimer::timeout, this, [this] {
        // Only the zoom of the notches stops: a press held on a pane keeps its pan.
        Module_Parameter_Main::StopContinuousPTZKinds(control_, wheelChannel_, { false, true, false, false });
    });
}

// Runs the view query command on the channel's sub channel and returns the result text, or an
// empty string when no handle is given. The handle is released only after its result has been
// read.
std::string PtzDispatcher::viewQuery(int32_t server, int32_t channel)
{
    const auto& k = Module_DB_Access::KDTList()[static_cast<size_t>(server)];
    const int handle = control_.ExecuteCommand(q(k.sKDT_IP), k.iKDT_HttpPort, q(k.sKDT_UserName),
        q(k.sKDT_Password), 1, kViewQueryCommand, k.iSub_ChannelID[static_cast<size_t>(channel)], 1, -1);
    if (handle < 0)
        return {};
    const std::string view = control_.GetCommandResult(handle, 1).toStdString();
    control_.ReleaseRequest(0, handle);
    return view;
}

// Any failure inside, such as an out-of-range code, is logged and leaves the joystick unbound; the
// view text gathered up to then is still returned.
std::string PtzDispatcher::SetJoystick(int32_t channelCode, const PtzWindowView& view)
{
    static const char* kLabel = "Form_MainViewer - SetJoystick";
    std::string viewText;
    try {
        const auto [s, c] = placeOf(channelCode);
        const auto& k = Module_DB_Access::KDTList()[s];
        JoystickBinding b;
        b.channel = channelCode;
        // XML families take the view text stored for the channel. The other families ask the
        // recorder only for the dual-lens brand, and not when the window asks to skip the query.
        if (Module_XML::IsXmlFamily(k.sKDT_DeviceType)) {
            b.kdtType = 1;
            viewText = Module_DB_Access::KDTProList()[s].sCH_Pro_LensMode[c];
        } else {
            if (k.iSub_CH_Brand[c] == kDualLensBrand && !view.skipViewQuery)
                viewText = viewQuery(static_cast<int32_t>(s), static_cast<int32_t>(c));
            b.kdtType = 0;
        }
        if (const auto n = PanTiltDirections(k.sCH_PTZ_PanTilt_Range[c])) {
            b.moveDirCap = *n;
        } else {
            // Not the previous channel's setting: a stick in all eight directions.
            b.moveDirCap = 8;
            Module_Log::LogError(
                kLabel, "pan-tilt range \"" + k.sCH_PTZ_PanTilt_Range[c] + "\" is no number: 8");
        }
        // Moves are continuous only when the capability is exactly 1; any other value gives
        // stepwise moves.
        b.moveType = k.iCH_PTZ_MoveContCap[c] == 1 ? 1 : 0;
        if (k.iSub_CH_Brand[c] == kDualLensBrand) {
            b.displayMode = std::make_pair(
                std::to_string(view.pictureWidth) + "x" + std::to_string(view.pictureHeight), viewText);
            const std::string* lens = selected(view);
            // The target is 1 only when the selected lens reads "L"; an "R", any other text or no
            // selection all give 2.
            b.mobotixTarget = lens && *lens == "L" ? 1 : 2;
        }
        // Fisheye fields are set only for a channel that lists fisheye modes while the window
        // lists lenses. They come from the first mode whose word equals the window's current mode,
        // and with no match they keep their defaults.
        if (!k.sSub_CH_MD_FishEyeModeList[c].empty() && !view.lensEntries.empty()) {
            for (const auto& mode : view.fisheyeModes) {
                if (mode.word != view.fisheyeMode)
                    continue;
                const std::string* lens = selected(view);
                int32_t number = 0;
                if (lens)
                    std::from_chars(lens->data(), lens->data() + lens->size(), number);
                b.fisheyeMode = mode.word;
                b.fisheyeLens = number - 1;
                b.panCap = mode.pan ? 1 : 0;
                b.tiltCap = mode.tilt ? 1 : 0;
                b.zoomCap = mode.zoom ? 1 : 0;
                break;
            }
        }
        // Bind receives the whole binding at once, after every field is set.
        joystick_.Bind(b);
    } catch (const std::exception& e) {
        Module_Log::LogError(kLabel, e.what());
    }
    return viewText;
}

void PtzDispatcher::ReleaseJoystick()
{
    joystick_.Release();
}

// Does nothing for channel -1. Every action first rebinds the joystick through SetJoystick, so the
// joystick follows the channel steered last, and the view text it returns goes into the plan.
void PtzDispatcher::GetPTZ_Act(int16_t index, int32_t channelCode, int16_t speed, const PtzWindowView& view)
{
    if (channelCode == -1)
        return;
    try {
        const auto [s, c] = placeOf(channelCode);
        const auto& k = Module_DB_Access::KDTList()[s];
        devicecmd::PtzTarget t;
        t.xmlRoute = Module_XML::IsXmlFamily(k.sKDT_DeviceType);
        // An XML recorder marked unreachable gets no request; the window only shows the
        // not-connected text, and only when a callback was given.
        if (t.xmlRoute && !k.bKDT_Reachable) {
            if (showInformation_)
                showInformation_(kTextNotConnected);
            return;
        }
        t.viewText = SetJoystick(channelCode, view);
        t.channelIndex = static_cast<int16_t>(c);
        t.dualLens = k.iSub_CH_Brand[c] == kDualLensBrand;
        t.fisheye = !k.sSub_CH_MD_FishEyeModeList[c].empty();
        t.continuousCaps = { k.iCH_PTZ_MoveContCap[c], k.iCH_PTZ_ZoomContCap[c], k.iCH_PTZ_FocusContCap[c],
            k.iCH_PTZ_IrisContCap[c] };
        t.lensEntries = view.lensEntries;
        t.lensSelected = view.lensSelected;
        t.pictureWidth = view.pictureWidth;
        t.pictureHeight = view.pictureHeight;
        auto& flags = viewer::device::ContinuousPtzFlags();
        // The shared continuous flags are handed to the planner by reference; a plan whose send is
        // false ends the action here.
        const devicecmd::PtzPlan plan = devicecmd::PlanPtzAction(index, speed, t, flags);
        if (!plan.send)
            return;
        // Each handle is let go once sent: the control still sends it, and a busy pad never
        // fills the control's handle table.
        if (t.xmlRoute) {
            const int handle = control_.PostXML(q(k.sKDT_IP), k.iKDT_HttpPort, q(k.sKDT_UserName),
                q(k.sKDT_Password), 1, q(plan.xmlBody), 0, 0);
            if (handle >= 0)
                control_.ReleaseRequest(1, handle);
            return;
        }
        // On the command route a negative handle throws, and the catch below logs it, so nothing
        // is sent.
        const int handle = control_.CreateCommand(0);
        if (handle < 0)
            throw std::runtime_error("no command handle: " + std::to_string(handle));
        // Each planned parameter is set on the handle before the single send of the PTZ command
        // code to the channel's sub channel.
        for (const auto& [code, value] : plan.params)
            control_.SetCommandParam(handle, code, q(value));
        control_.SendCommand(handle, q(k.sKDT_IP), k.iKDT_HttpPort, q(k.sKDT_UserName), q(k.sKDT_Password), 1,
            k.iSub_ChannelID[c], devicecmd::kPtzCommandCode, 0);
        control_.ReleaseRequest(0, handle);
    } catch (const std::exception& e) {
        Module_Log::LogError("Form_MainViewer - GetPTZ_Act", e.what());
    }
}

void PtzDispatcher::StopContinuousPTZ(int32_t channelCode)
{
    Module_Parameter_Main::StopContinuousPTZ(control_, channelCode);
}

// Each notch sends one zoom: an amount below 1 zooms in, and 1 or more zooms out.
void PtzDispatcher::WheelZoom(int32_t channelCode, int amount, int16_t speed, const PtzWindowView& view)
{
    if (channelCode == -1)
        return;
    // A notch on another channel while the timer still runs stops the earlier channel's zoom at
    // once; otherwise restarting the timer below would leave that zoom without a stop.
    if (wheelRelease_->isActive() && wheelChannel_ != channelCode)
        Module_Parameter_Main::StopContinuousPTZKinds(control_, wheelChannel_, { false, true, false, false });
    GetPTZ_Act(amount < 1 ? devicecmd::PtzZoomIn : devicecmd::PtzZoomOut, channelCode, speed, view);
    wheelChannel_ = channelCode;
    wheelRelease_->start();
}

} // namespace viewer::ptz
