/*
 * Dispatches a late-bound call, picked by dispatch id and invoke kind, onto the matching typed
 * member of the _DDrumvane interface. Args walks the argument span in order, converting each entry
 * to the type the member wants and noting missing, surplus or mismatched entries. Each case reads
 * all its arguments into locals, asks Args for a verdict, and only then calls the member. The
 * member's return value goes into a local DispArg that is moved into the caller's result slot only
 * on success, so a rejected dispatch leaves the slot untouched.
 */
#include "kernel/control/DrumvaneDispatch.h"

#include <string>

namespace kernel::control {
namespace {

using drumvane_nb::DispArg;
using drumvane_nb::DisplaySink;
using drumvane_nb::DrawSurface;
using drumvane_nb::InvokeKind;

// Reads the arguments in order with the conversions an automation caller expects
// (a BOOL from a long and back, an empty value as a null object).
class Args {
public:
    // Holds a view of the caller's arguments, so the caller's array must outlive this reader and
    // every string view that s() returns.
    explicit Args(std::span<const DispArg> args)
        : args_(args)
    {
    }

    // A bool converts to 1 or 0, and a missing argument yields 0 while next() marks it missing; an
    // empty value or any other type marks bad_. So passing true where a long is expected gives 1
    // and the verdict stays ok.
    int32_t l()
    {
        const DispArg* a = next();
        if (!a)
            return 0;
        if (auto v = std::get_if<int32_t>(a))
            return *v;
        if (auto b = std::get_if<bool>(a))
            return *b ? 1 : 0;
        bad_ = true;
        return 0;
    }
    // A long converts by being nonzero, so 5 gives true and 0 gives false; any other type, an
    // empty value included, marks bad_.
    bool b()
    {
        const DispArg* a = next();
        if (!a)
            return false;
        if (auto v = std::get_if<bool>(a))
            return *v;
        if (auto n = std::get_if<int32_t>(a))
            return *n != 0;
        bad_ = true;
        return false;
    }
    std::string_view s()
    {
        const DispArg* a = next();
        // Unlike l() and b(), an empty value is accepted here as an empty string rather than
        // counted as a type mismatch.
        if (!a || std::holds_alternative<std::monostate>(*a))
            return {};
        if (auto v = std::get_if<std::string>(a))
            return *v;
        bad_ = true;
        return {};
    }
    DisplaySink* d()
    {
        const DispArg* a = next();
        // An empty value stands for a null object and is accepted; only a present value of some
        // other type is a mismatch.
        if (!a || std::holds_alternative<std::monostate>(*a))
            return nullptr;
        if (auto v = std::get_if<DisplaySink*>(a))
            return *v;
        bad_ = true;
        return nullptr;
    }
    DrawSurface* h()
    {
        const DispArg* a = next();
        // Same rule as d(): an empty value gives a null surface without marking bad_.
        if (!a || std::holds_alternative<std::monostate>(*a))
            return nullptr;
        if (auto v = std::get_if<DrawSurface*>(a))
            return *v;
        bad_ = true;
        return nullptr;
    }

    // Checked before the member runs: every argument read, none missing, none of a wrong type.
    int32_t verdict() const
    {
        // The count check wins over a type error. With two arguments and a member reading three,
        // used_ ends at 3 and missing_ is set, so the result is kDispBadParamCount even if an
        // earlier argument had the wrong type. Reading only two of three arguments also fails,
        // since used_ stays at 2.
        if (missing_ || used_ != args_.size())
            return drumvane_nb::kDispBadParamCount;
        return bad_ ? drumvane_nb::kDispTypeMismatch : drumvane_nb::kDispOk;
    }

private:
    const DispArg* next()
    {
        // A read past the end still advances used_, so after any over-read used_ exceeds the span
        // size and the count check fails.
        if (used_ >= args_.size()) {
            missing_ = true;
            ++used_;
            return nullptr;
        }
        return &args_[used_++];
    }

    std::span<const DispArg> args_;
    std::size_t used_ = 0;
    // Set on any read past the end of the arguments.
    bool missing_ = false;
    // Set when an argument is present but of a type the read cannot convert.
    bool bad_ = false;
};

} // namespace

// Returns a kDisp code. result may be null; the member still runs and its return value is dropped.
int32_t DrumvaneInvoke(drumvane_nb::_DDrumvane& c, int32_t dispid, InvokeKind kind,
    std::span<const DispArg> args, DispArg* result)
{
    using namespace drumvane_nb;
    Args a(args);
    DispArg out;
    // Any kind other than these three fails every case with kDispMemberNotFound, since each case
    // requires method, get or put.
    const bool method = kind == InvokeKind::Method;
    const bool get = kind == InvokeKind::PropertyGet;
    const bool put = kind == InvokeKind::PropertyPut;

    // Each case reads its arguments into locals first, then calls only when they all fit.
#define DV_CALL(expr)                                                                                        \
    do {                                                                                                     \
        if (int32_t v = a.verdict(); v != kDispOk)                                                           \
            return v;                                                                                        \
        expr;                                                                                                \
    } while (0)

    // Method cases reject other kinds before reading any argument, so a property call on a method
    // id consumes nothing.
    switch (dispid) {
    case DISPID_Connect: {
        if (!method)
            return kDispMemberNotFound;
        // Arguments are read in declared order, so the caller must pass exactly ten in this order;
        // a string where the channel long belongs marks a type mismatch and Connect is not called.
        const int32_t ch = a.l();
        DisplaySink* d = a.d();
        const std::string_view url = a.s();
        const int32_t http = a.l(), vtc = a.l();
        const std::string_view user = a.s(), pw = a.s();
        const int32_t cam = a.l(), type = a.l(), ud = a.l();
        DV_CALL(out = c.Connect(ch, d, url, http, vtc, user, pw, cam, type, ud));
        break;
    }
    case DISPID_Disconnect: {
        if (!method)
            return kDispMemberNotFound;
        DisplaySink* d = a.d();
        DV_CALL(c.Disconnect(d));
        break;
    }
    case DISPID_GetStatus:
    case DISPID_GetVideoFrameRate:
    case DISPID_GetVideoBitrate:
    case DISPID_GetVideoWidth:
    case DISPID_GetVideoHeight:
    case DISPID_GetCurrentPlayTime:
    case DISPID_GetConnectionNumber:
    case DISPID_GetDisplaySourceType: {
        if (!method)
            return kDispMemberNotFound;
        DisplaySink* d = a.d();
        // The verdict is checked by hand here because the call is chosen by the inner switch below
        // rather than wrapped in DV_CALL.
        if (int32_t v = a.verdict(); v != kDispOk)
            return v;
        switch (dispid) {
        case DISPID_GetStatus:
            out = c.GetStatus(d);
            break;
        case DISPID_GetVideoFrameRate:
            out = c.GetVideoFrameRate(d);
            break;
        case DISPID_GetVideoBitrate:
            out = c.GetVideoBitrate(d);
            break;
        case DISPID_GetVideoWidth:
            out = c.GetVideoWidth(d);
            break;
        case DISPID_GetVideoHeight:
            out = c.GetVideoHeight(d);
            break;
        case DISPID_GetCurrentPlayTime:
            out = c.GetCurrentPlayTime(d);
            break;
        case DISPID_GetConnectionNumber:
            out = c.GetConnectionNumber(d);
            break;
        // Reached only for DISPID_GetDisplaySourceType, since the outer case list admits just
        // these eight ids.
        default:
            out = c.GetDisplaySourceType(d);
            break;
        }
        break;
    }
    case DISPID_SetIM_MotionParam: {
        if (!method)
            return kDispMemberNotFound;
        const int32_t ch = a.l(), md = a.l(), disp = a.l(), noise = a.l(), motion = a.l(), freq = a.l(),
                      frames = a.l(), interval = a.l();
        DV_CALL(out = c.SetIM_MotionParam(ch, md, disp, noise, motion, freq, frames, interval));
        break;
    }
    case DISPID_IM_ROI: {
        // Read before the kind test, so a Method kind still ends in kDispMemberNotFound. Row and
        // column index the region for both get and put; put then reads the new value as a fourth
        // argument, so a get takes three arguments and a put takes four.
        const int32_t ch = a.l(), row = a.l(), col = a.l();
        if (get) {
            DV_CALL(out = c.get_IM_ROI(ch, row, col));
        } else if (put) {
            const int32_t value = a.l();
            DV_CALL(c.put_IM_ROI(ch, row, col, value));
        } else {
            return kDispMemberNotFound;
        }
        break;
    }
    case DISPID_CommitIM_ROI: {
        if (!method)
            return kDispMemberNotFound;
        const int32_t ch = a.l();
        DV_CALL(c.CommitIM_ROI(ch));
        break;
    }
    case DISPID_StartIM_Detection: {
        if (!method)
            return kDispMemberNotFound;
        const int32_t im = a.l(), ch = a.l();
        const std::string_view url = a.s();
        const int32_t http = a.l(), vtc = a.l();
        const std::string_view user = a.s(), pw = a.s();
        const int32_t cam = a.l(), type = a.l(), ud = a.l(), imType = a.l();
        DV_CALL(out = c.StartIM_Detection(im, ch, url, http, vtc, user, pw, cam, type, ud, imType));
        break;
    }
    case DISPID_StopIM_Detection: {
        if (!method)
            return kDispMemberNotFound;
        const int32_t ch = a.l(), type = a.l();
        DV_CALL(c.StopIM_Detection(ch, type));
        break;
    }
    case DISPID_Snapshot: {
        if (!method)
            return kDispMemberNotFound;
        DisplaySink* d = a.d();
        // The draw surface follows the display sink; either may be an empty value, passed on as a
        // null pointer.
        DrawSurface* dc = a.h();
        const int32_t w = a.l(), hgt = a.l();
        DV_CALL(out = c.Snapshot(d, dc, w, hgt));
        break;
    }
    case DISPID_SetVolume: {
        if (!method)
            return kDispMemberNotFound;
        DisplaySink* d = a.d();
        const int32_t v = a.l();
        DV_CALL(c.SetVolume(d, v));
        break;
    }
    case DISPID_SetAudioEnable:
    case DISPID_SetAudioPostEnable: {
        if (!method)
            return kDispMemberNotFound;
        DisplaySink* d = a.d();
        // A long is accepted here as well, nonzero meaning on.
        const bool on = a.b();
        DV_CALL(
            out = dispid == DISPID_SetAudioEnable ? c.SetAudioEnable(d, on) : c.SetAudioPostEnable(d, on));
        break;
    }
    case DISPID_GetCurrentAudioChannel:
    case DISPID_GetFreeConnectionNumber:
    case DISPID_GetRPMCount:
    case DISPID_GetRPMTry2RemoveCount: {
        if (!method)
            return kDispMemberNotFound;
        // These members take no arguments, so any argument passed makes the verdict
        // kDispBadParamCount.
        if (int32_t v = a.verdict(); v != kDispOk)
            return v;
        if (dispid == DISPID_GetCurrentAudioChannel)
            out = c.GetCurrentAudioChannel();
        else if (dispid == DISPID_GetFreeConnectionNumber)
            out = c.GetFreeConnectionNumber();
        else if (dispid == DISPID_GetRPMCount)
            out = c.GetRPMCount();
        else
            out = c.GetRPMTry2RemoveCount();
        break;
    }
    case DISPID_SetDisplaySourceType: {
        if (!method)
            return kDispMemberNotFound;
        DisplaySink* d = a.d();
        const int32_t t = a.l();
        DV_CALL(out = c.SetDisplaySourceType(d, t));
        break;
    }
    case DISPID_GetEventPicture: {
        if (!method)
            return kDispMemberNotFound;
        const int32_t ch = a.l();
        DrawSurface* dc = a.h();
        const int32_t w = a.l(), hgt = a.l();
        const std::string_view url = a.s();
        const int32_t vtc = a.l();
        const std::string_view user = a.s(), pw = a.s();
        const int32_t cam = a.l(), ts = a.l();
        DV_CALL(out = c.GetEventPicture(ch, dc, w, hgt, url, vtc, user, pw, cam, ts));
        break;
    }
    case DISPID_MediaChStatus: {
        // The channel comes first for both get and put; put takes the new status as a second
        // argument.
        const int32_t ch = a.l();
        if (get) {
            DV_CALL(out = c.get_MediaChStatus(ch));
        } else if (put) {
            const int32_t v = a.l();
            DV_CALL(c.put_MediaChStatus(ch, v));
        } else {
            return kDispMemberNotFound;
        }
        break;
    }
    case DISPID_Shutdown:
    case DISPID_IM_Release: {
        if (!method)
            return kDispMemberNotFound;
        // Both members take no arguments and return nothing, so out keeps its default value and
        // that is what the caller's result receives.
        DV_CALL(dispid == DISPID_Shutdown ? c.Shutdown() : c.IM_Release());
        break;
    }
    case DISPID_SnapshotToFile: {
        if (!method)
            return kDispMemberNotFound;
        const int32_t id = a.l();
        DisplaySink* d = a.d();
        const std::string_view path = a.s(), name = a.s();
        const int32_t type = a.l(), count = a.l(), interval = a.l();
        DV_CALL(out = c.SnapshotToFile(id, d, path, name, type, count, interval));
        break;
    }
    case DISPID_SnapshotToFilebyCh: {
        if (!method)
            return kDispMemberNotFound;
        const int32_t id = a.l(), ch = a.l();
        const std::string_view path = a.s(), name = a.s();
        const int32_t type = a.l(), count = a.l(), interval = a.l();
        DV_CALL(out = c.SnapshotToFilebyCh(id, ch, path, name, type, count, interval));
        break;
    }
    case DISPID_GetEventPictureToFile: {
        if (!method)
            return kDispMemberNotFound;
        const int32_t id = a.l();
        const std::string_view url = a.s();
        const int32_t vtc = a.l();
        const std::string_view user = a.s(), pw = a.s();
        const int32_t cam = a.l(), ts = a.l();
        const std::string_view path = a.s(), name = a.s();
        const int32_t server = a.l();
        DV_CALL(out = c.GetEventPictureToFile(id, url, vtc, user, pw, cam, ts, path, name, server));
        break;
    }
    case DISPID_StartConvertToAVI: {
        if (!method)
            return kDispMemberNotFound;
        DisplaySink* d = a.d();
        const std::string_view path = a.s(), name = a.s();
        const int32_t mb = a.l();
        DV_CALL(out = c.StartConvertToAVI(d, path, name, mb));
        break;
    }
    case DISPID_StopConvertToAVI: {
        if (!method)
            return kDispMemberNotFound;
        DisplaySink* d = a.d();
        DV_CALL(c.StopConvertToAVI(d));
        break;
    }
    case DISPID_RDB_ConvertAVI_Start: {
        if (!method)
            return kDispMemberNotFound;
        const int32_t ch = a.l();
        const std::string_view url = a.s();
        const int32_t http = a.l(), vtc = a.l();
        const std::string_view user = a.s(), pw = a.s();
        const int32_t cam = a.l(), start = a.l(), end = a.l();
        const std::string_view path = a.s(), name = a.s();
        const int32_t mb = a.l(), mode = a.l();
        // Thirteen arguments in all; start and end are read as longs between the camera and the
        // output path.
        DV_CALL(out
            = c.RDB_ConvertAVI_Start(ch, url, http, vtc, user, pw, cam, start, end, path, name, mb, mode));
        break;
    }
    case DISPID_RDB_ConvertAVI_Stop: {
        if (!method)
            return kDispMemberNotFound;
        const int32_t id = a.l();
        DV_CALL(out = c.RDB_ConvertAVI_Stop(id));
        break;
    }
    case DISPID_RDB_ConvertAVI_Status: {
        if (!method)
            return kDispMemberNotFound;
        const int32_t id = a.l(), mode = a.l();
        DV_CALL(out = c.RDB_ConvertAVI_Status(id, mode));
        break;
    }
    case DISPID_TransTime: {
        if (!method)
            return kDispMemberNotFound;
        const int32_t ts = a.l(), tz = a.l(), dst = a.l(), type = a.l();
        DV_CALL(out = c.TransTime(ts, tz, dst, type));
        break;
    }
    case DISPID_InDST: {
        if (!method)
            return kDispMemberNotFound;
        const int32_t ts = a.l(), tz = a.l();
        DV_CALL(out = c.InDST(ts, tz));
        break;
    }
    case DISPID_IM_Initial: {
        if (!method)
            return kDispMemberNotFound;
        const std::string_view path = a.s(), limits = a.s();
        DV_CALL(out = c.IM_Initial(path, limits));
        break;
    }
    case DISPID_IM_ResetAlarm: {
        if (!method)
            return kDispMemberNotFound;
        const int32_t ch = a.l(), type = a.l(), roi = a.l();
        DV_CALL(out = c.IM_ResetAlarm(ch, type, roi));
        break;
    }
    case DISPID_GetMDROICol:
    case DISPID_GetMDROIRow: {
        if (!method)
            return kDispMemberNotFound;
        const int32_t w = a.l(), hgt = a.l();
        // Both take width and height and differ only in the member called.
        DV_CALL(out = dispid == DISPID_GetMDROICol ? c.GetMDROICol(w, hgt) : c.GetMDROIRow(w, hgt));
        break;
    }
    case DISPID_ConnectEventNotify: {
        if (!method)
            return kDispMemberNotFound;
        const std::string_view ip = a.s();
        const int32_t port = a.l();
        const std::string_view user = a.s(), pw = a.s();
        DV_CALL(out = c.ConnectEventNotify(ip, port, user, pw));
        break;
    }
    case DISPID_SetFishEyeParam: {
        if (!method)
            return kDispMemberNotFound;
        const std::string_view mode = a.s();
        const int32_t ch = a.l(), pan = a.l(), tilt = a.l(), zoom = a.l();
        DV_CALL(out = c.SetFishEyeParam(mode, ch, pan, tilt, zoom));
        break;
    }
    case DISPID_SetMobotixDisplayMode: {
        if (!method)
            return kDispMemberNotFound;
        const std::string_view res = a.s(), pos = a.s();
        DV_CALL(out = c.SetMobotixDisplayMode(res, pos));
        break;
    }
    case DISPID_FrameRateNotifyInterval:
    case DISPID_lCh_JoystickCtrl:
    case DISPID_JoystickMoveType:
    case DISPID_JoyStickKDTType:
    case DISPID_JoystickMoveDirCap:
    case DISPID_JoysticMobotixTarget: {
        // Property gets take no arguments, so passing any makes the verdict kDispBadParamCount
        // before a getter runs.
        if (get) {
            if (int32_t v = a.verdict(); v != kDispOk)
                return v;
            switch (dispid) {
            case DISPID_FrameRateNotifyInterval:
                out = c.get_FrameRateNotifyInterval();
                break;
            case DISPID_lCh_JoystickCtrl:
                out = c.get_lCh_JoystickCtrl();
                break;
            case DISPID_JoystickMoveType:
                out = c.get_JoystickMoveType();
                break;
            case DISPID_JoyStickKDTType:
                out = c.get_JoyStickKDTType();
                break;
            case DISPID_JoystickMoveDirCap:
                out = c.get_JoystickMoveDirCap();
                break;
            default:
                out = c.get_JoysticMobotixTarget();
                break;
            }
        } else if (put) {
            // Every put here takes one long; a bool is accepted and stored as 1 or 0 by Args::l().
            const int32_t v = a.l();
            if (int32_t r = a.verdict(); r != kDispOk)
                return r;
            switch (dispid) {
            case DISPID_FrameRateNotifyInterval:
                c.put_FrameRateNotifyInterval(v);
                break;
            case DISPID_lCh_JoystickCtrl:
                c.put_lCh_JoystickCtrl(v);
                break;
            case DISPID_JoystickMoveType:
                c.put_JoystickMoveType(v);
                break;
            case DISPID_JoyStickKDTType:
                c.put_JoyStickKDTType(v);
                break;
            case DISPID_JoystickMoveDirCap:
                c.put_JoystickMoveDirCap(v);
                break;
            default:
                c.put_JoysticMobotixTarget(v);
                break;
            }
        } else {
            return kDispMemberNotFound;
        }
        break;
    }
    case DISPID_SingleAudioChannel: {
        if (get) {
            DV_CALL(out = c.get_SingleAudioChannel());
        } else if (put) {
            // The put converts a long to bool, so a value of 2 stores true.
            const bool v = a.b();
            DV_CALL(c.put_SingleAudioChannel(v));
        } else {
            return kDispMemberNotFound;
        }
        break;
    }
    default:
        // Unknown ids are rejected before any argument is read.
        return kDispMemberNotFound;
    }
#undef DV_CALL
    // Reached only after a member ran; void members leave out default-constructed, and that value
    // is still moved into result.
    if (result)
        *result = std::move(out);
    return kDispOk;
}

} // namespace kernel::control
