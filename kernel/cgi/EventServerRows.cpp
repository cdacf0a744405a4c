// The brand rows of the event-server set-up. Each row composes the path of its current
// step and judges the camera's reply; the driver sends the requests.
#include "kernel/cgi/EventServerRows.h"
#include "kernel/cgi/EventServerRowKit.h"

#include <vector>

namespace kernel::cgi {
namespace {

using namespace ios;

// ---- AXIS (2) ----

constexpr const char* kAxisParam = "/axis-cgi/admin/param.cgi";

// Only set-ups reset their step; output runs start in mode 1. Input set-up, input removal, output
// and motion set-up return 0; every other kind returns 1.
int32_t axisOpen(IOSettingHandle& h, int32_t kind, int32_t queryKind)
{
    h.kind = kind;
    h.queryKind = queryKind;
    switch (kind) {
    case kIosInputSetup:
        h.inputStep = 0;
        return 0;
    case kIosInputRemove:
        return 0;
    case kIosOutput:
        h.outputMode = 1;
        return 0;
    case kIosMotionSetup:
        h.motionStep = 0;
        return 0;
    default:
        return 1;
    }
}

// Motion query: add a motion window, list or remove it, add an event, list or remove it, read the
// product number. Inputs query: read the input count, add an event, list or remove it, read the
// product number. Other query kinds return 1.
int32_t axisComposeQuery(IOSettingHandle& h, std::string& path)
{
    const bool motion = h.queryKind == kIosQueryMotion;
    if (!motion && h.queryKind != kIosQueryInputs)
        return 1;
    // The motion query runs two steps of its own before the inputs query's event steps.
    const int step = motion ? h.queryStep : h.queryStep + 2;
    switch (step) {
    case 0:
        path = format("%s?action=add&group=Motion&template=motion", kAxisParam);
        break;
    case 1:
        // A window made by step 0 is removed again; when step 0 left -1, the motion group is
        // listed so the parse step can detect an existing M0.
        path = h.motionWindowNumber == -1
            ? format("%s?action=list&group=Motion", kAxisParam)
            : format("%s?action=remove&group=Motion.M%d", kAxisParam, h.motionWindowNumber);
        break;
    case 2:
        path = motion ? format("%s?action=add&group=Event&template=event", kAxisParam)
                      : format("%s?action=list&group=Input.NbrOfInputs", kAxisParam);
        break;
    case 3:
        path = motion
            ? (h.eventNumber == -1 ? format("%s?action=list&group=Event", kAxisParam)
                                   : format("%s?action=remove&group=Event.E%d", kAxisParam, h.eventNumber))
            : format("%s?action=add&group=Event&template=event", kAxisParam);
        break;
    case 4:
        path = motion
            ? format("%s?action=list&group=Brand.ProdNbr", kAxisParam)
            : (h.eventNumber == -1 ? format("%s?action=list&group=Event", kAxisParam)
                                   : format("%s?action=remove&group=Event.E%d", kAxisParam, h.eventNumber));
        break;
    case 5:
        path = format("%s?action=list&group=Brand.ProdNbr", kAxisParam);
        break;
    default:
        return 1;
    }
    return 0;
}

// Each step reads its reply, then advances queryStep and calls next; the last step (4 for motion,
// 5 for inputs) reports the capability instead and stops.
int32_t axisParseQuery(IOSettingHandle& h, std::string_view reply)
{
    const bool motion = h.queryKind == kIosQueryMotion;
    const int step = motion ? h.queryStep : h.queryStep + 2;
    const auto b = body(reply);
    // A missing body, or one beginning with "Error", sets the field to -1; a body without "<tag>n
    // OK" keeps the old value.
    auto numberOrRefused = [&](char tag, int32_t& field) {
        if (b && !refused(*b))
            field = numbered(*b, tag).value_or(field);
        else
            field = -1;
    };
    switch (step) {
    case 0:
        numberOrRefused('M', h.motionWindowNumber);
        break;
    case 1:
        // After a refused add, an M0 already in the listing counts as window 0; steps 3 and 4 do
        // the same for event E0.
        if (h.motionWindowNumber == -1 && holds(reply, "root.Motion.M0.Name"))
            h.motionWindowNumber = 0;
        break;
    case 2:
        if (motion)
            numberOrRefused('E', h.eventNumber);
        else
            h.inputsFound = static_cast<int16_t>(numberAfter(reply, "Input.NbrOfInputs=").value_or(0));
        break;
    case 3:
        if (motion) {
            if (h.eventNumber == -1 && holds(reply, "root.Event.E0.Name"))
                h.eventNumber = 0;
        } else {
            numberOrRefused('E', h.eventNumber);
        }
        break;
    case 4:
        if (!motion) {
            if (h.eventNumber == -1 && holds(reply, "root.Event.E0.Name"))
                h.eventNumber = 0;
            break;
        }
        [[fallthrough]];
    // Motion is supported when both a window and an event were found. Inputs need a non-zero count
    // and an event; the trigger mask is 3 on model 207, else 7.
    case 5: {
        IOSettingCapability cap;
        cap.queryKind = h.queryKind;
        const bool model207 = holds(reply, "Brand.ProdNbr=207");
        if (motion) {
            cap.supported = h.motionWindowNumber != -1 && h.eventNumber != -1;
            cap.flag = model207;
        } else if (h.inputsFound != 0 && h.eventNumber != -1) {
            cap.supported = 1;
            cap.inputs = h.inputsFound;
            cap.triggerMask = model207 ? 3 : 7;
            cap.flag = model207;
        }
        result(h, 0, 0, &cap);
        return 0;
    }
    default:
        result(h, -1, 0);
        return 0;
    }
    ++h.queryStep;
    next(h);
    return 0;
}

std::string axisTrigger(int32_t trigger)
{
    // Trigger 1 gives "open", 2 or 4 "closed", any other value an empty text.
    return trigger == 1 ? "open" : (trigger == 2 || trigger == 4) ? "closed" : "";
}

std::string axisActions(const IOSettingHandle& h)
{
    // Uses the event and server numbers recorded by earlier parse steps, so it must come after
    // both were added.
    const int e = h.eventNumber;
    return format("%s?action=add&group=Event.E%d.Actions&template=httpaction&Event.E%d.Actions.A.Type=N"
                  "&Event.E%d.Actions.A.Server=H%u&Event.E%d.Actions.A.Message=%s",
        kAxisParam, e, e, e, h.httpServerNumber, e, text(h.message()).c_str());
}

std::string axisAddServer(const IOSettingHandle& h)
{
    return format(
        "%s?action=add&group=EventServers.HTTP&template=http_config&EventServers.HTTP.H.Address=http://%s/%s",
        kAxisParam, text(h.host()).c_str(), text(h.path()).c_str());
}

// Input set-up: read the product number, add the server, add the event, add its action, set
// Input.I's trigger (4), then IOPort.I's (6). Step 5 removes the server and is reached only
// through undoServer. Unknown steps or kinds return 1.
int32_t axisComposeJob(IOSettingHandle& h, std::string& path)
{
    switch (h.kind) {
    case kIosInputSetup:
        switch (h.inputStep) {
        case 0:
            path = format("%s?action=list&group=Brand.ProdNbr", kAxisParam);
            return 0;
        case 1:
            path = axisAddServer(h);
            return 0;
        case 2:
            // modelFlag comes from step 0. Other models get a four-character pattern with '2' for
            // trigger 4 and '1' for triggers 1 or 2 at the input's place, e.g. input 2 with
            // trigger 4 gives "xx2x"; an input outside 0-3 or another trigger leaves "xxxx".
            if (h.modelFlag) {
                path
                    = format("%s?action=add&group=Event&template=event&Event.E.Type=T&Event.E.SWInput=IO%d:/",
                        kAxisParam, h.input());
            } else {
                std::string pattern = "xxxx";
                if (h.input() >= 0 && h.input() < 4
                    && (h.trigger() == 1 || h.trigger() == 2 || h.trigger() == 4))
                    pattern[static_cast<std::size_t>(h.input())] = h.trigger() == 4 ? '2' : '1';
                path = format("%s?action=add&group=Event&template=event&Event.E.Type=T&Event.E.HWInputs=%s",
                    kAxisParam, pattern.c_str());
            }
            return 0;
        case 3:
            path = axisActions(h);
            return 0;
        case 4:
            path = format("%s?action=update&Input.I%d.Trig=%s", kAxisParam, h.input(),
                axisTrigger(h.trigger()).c_str());
            return 0;
        case 6:
            path = format("%s?action=update&IOPort.I%d.Input.Trig=%s", kAxisParam, h.input(),
                axisTrigger(h.trigger()).c_str());
            return 0;
        case 5:
            path = removeServer(kAxisParam, h);
            return 0;
        default:
            return 1;
        }
    case kIosInputRemove:
    case kIosMotionRemove:
        path = removeEventAndServer(kAxisParam, h);
        return 0;
    case kIosOutput: {
        // Word 0 is the output index, word 1 the state. Mode 2 addresses the output 1-based; mode
        // 1 accepts only state 0 ("closed") or 1 ("open") and returns -3 otherwise.
        const int32_t output = h.params.word(0);
        const int32_t state = h.params.word(1);
        if (h.outputMode == 2) {
            path = format("/axis-cgi/io/output.cgi?action=%d:/", output + 1);
            return 0;
        }
        if (state != 0 && state != 1)
            return -3;
        path = format(
            "%s?action=update&Output.O%d.Active=%s", kAxisParam, output, state == 0 ? "closed" : "open");
        return 0;
    }
    case kIosMotionSetup:
        // Motion set-up: read the product number, add the server, list window M0, add an event
        // triggered by that window, add its action; step 5 removes the server after a refusal.
        switch (h.motionStep) {
        case 0:
            path = format("%s?action=list&group=Brand.ProdNbr", kAxisParam);
            return 0;
        case 1:
            path = axisAddServer(h);
            return 0;
        case 2:
            path = format("%s?action=list&group=Motion.M0", kAxisParam);
            return 0;
        case 3:
            path = format("%s?action=add&group=Event&template=event&Event.E.Type=T&Event.E.SWInput=M%d:/",
                kAxisParam, h.motionWindowNumber);
            return 0;
        case 4:
            path = axisActions(h);
            return 0;
        case 5:
            path = removeServer(kAxisParam, h);
            return 0;
        default:
            return 1;
        }
    default:
        return 1;
    }
}

int32_t axisParseJob(IOSettingHandle& h, std::string_view reply)
{
    // Any reply without "200 OK" ends the run with -1, whatever the step, and nothing made so far
    // is removed.
    if (!holds(reply, "200 OK")) {
        result(h, -1, 0);
        return 0;
    }
    const auto b = body(reply);
    // Dereferences the body, so callers check it first; a body without "A<n> OK" keeps the
    // previous action number.
    auto readAction = [&] {
        h.actionNumber = static_cast<uint32_t>(numbered(*b, 'A').value_or(static_cast<int>(h.actionNumber)));
    };
    // Step 2 follows even when no "H<n> OK" is found, keeping the old server number. serverCreated
    // lets a later refusal remove the server; a refused add reports -8 for "err=-8", else -1.
    auto addServer = [&](int32_t& step) {
        if (!b) {
            result(h, -1, 0);
        } else if (!refused(*b)) {
            if (const auto n = numbered(*b, 'H')) {
                h.httpServerNumber = static_cast<uint32_t>(*n);
                h.serverCreated = true;
            }
            step = 2;
            next(h);
        } else {
            result(h, holds(*b, "err=-8") ? -8 : -1, 0);
        }
    };
    // On refusal the event number becomes -8 or -1; undoServer then either moves to step 5, whose
    // parse reports that number, or reports it at once, so the caller gets the code either way.
    auto addEvent = [&](int32_t& step, int32_t then) {
        if (!b) {
            result(h, -1, 0);
        } else if (!refused(*b)) {
            h.eventNumber = numbered(*b, 'E').value_or(h.eventNumber);
            step = then;
            next(h);
        } else {
            h.eventNumber = holds(*b, "err=-8") ? -8 : -1;
            undoServer(h, step);
        }
    };
    switch (h.kind) {
    case kIosInputSetup:
        switch (h.inputStep) {
        case 0:
            h.modelFlag = holds(reply, "Brand.ProdNbr=207");
            // Model 207 rejects trigger 4 before anything is created.
            if (h.modelFlag && h.trigger() == 4) {
                result(h, -1, 0);
                return 0;
            }
            h.inputStep = 1;
            next(h);
            return 0;
        case 1:
            addServer(h.inputStep);
            return 0;
        case 2:
            addEvent(h.inputStep, 3);
            return 0;
        case 3:
            if (!b) {
                result(h, -1, 0);
                return 0;
            }
            readAction();
            h.inputStep = 4;
            next(h);
            return 0;
        case 4:
            // The trigger update's body is not inspected beyond the 200 OK check.
            h.inputStep = 6;
            next(h);
            return 0;
        case 6:
            // Action in bits 0-7, event in 8-15, server in 16-23, the layout removeEventAndServer
            // unpacks from word 0; action 0, event 3, server 2 gives 0x020300.
            result(h, 0,
                (h.actionNumber & 0xFF) | (static_cast<uint32_t>(h.eventNumber) & 0xFF) << 8
                    | (h.httpServerNumber & 0xFF) << 16);
            return 0;
        case 5:
            result(h, h.eventNumber, 0);
            return 0;
        default:
            result(h, -1, 0);
            return 0;
        }
    case kIosInputRemove:
    case kIosMotionRemove:
        // Removals end at the first reply with 200 OK, without reading its body.
        result(h, 0, 0);
        return 0;
    case kIosOutput:
        // One request drives the output: the run ends here rather than asking again.
        if (h.outputMode == 1 && b && holds(*b, "Error"))
            result(h, -1, 0);
        else
            result(h, 0, 0);
        return 0;
    case kIosMotionSetup:
        switch (h.motionStep) {
        case 0:
            h.modelFlag = holds(reply, "Brand.ProdNbr=207");
            h.motionStep = 1;
            next(h);
            return 0;
        case 1:
            addServer(h.motionStep);
            return 0;
        case 2:
            if (!b) {
                result(h, -1, 0);
            } else if (holds(*b, "Error")) {
                // A refused window check sets both numbers to -8 for "err=-8", else -10, before
                // undoServer reports or removes the server.
                h.motionWindowNumber = h.eventNumber = holds(*b, "err=-8") ? -8 : -10;
                undoServer(h, h.motionStep);
            } else {
                h.motionWindowNumber = 0;
                h.motionStep = 3;
                next(h);
            }
            return 0;
        case 3:
            addEvent(h.motionStep, 4);
            return 0;
        case 4:
            if (!b) {
                result(h, -1, 0);
                return 0;
            }
            readAction();
            // Adds the window in bits 24-31; action 1, event 2, server 3, window 0 gives
            // 0x00030201.
            result(h, 0,
                (h.actionNumber & 0xFF) | (static_cast<uint32_t>(h.eventNumber) & 0xFF) << 8
                    | (h.httpServerNumber & 0xFF) << 16
                    | (static_cast<uint32_t>(h.motionWindowNumber) & 0xFF) << 24);
            return 0;
        case 5:
            result(h, h.eventNumber, 0);
            return 0;
        default:
            result(h, -1, 0);
            return 0;
        }
    default:
        result(h, -1, 0);
        return 0;
    }
}

} // namespace

std::span<const IOSettingBrandRow> ioSettingBrandTable()
{
    // Built once on first call (a function-local static); the AXIS row for brand 2 comes first,
    // then the rows from moreIOSettingRows, and the returned span stays valid for the life of the
    // process.
    static const std::vector<IOSettingBrandRow> rows = [] {
        std::vector<IOSettingBrandRow> all { { 2, axisOpen, axisParseQuery, axisComposeQuery, axisParseJob,
            axisComposeJob } };
        const auto more = ios::moreIOSettingRows();
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }();
    return rows;
}

} // namespace kernel::cgi
