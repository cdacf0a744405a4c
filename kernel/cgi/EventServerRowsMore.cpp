// The event-server rows of the brands besides brand 2. Clean-up runs that remove a
// camera's servers and events by number are refused: they would take away objects this
// system did not make.
#include "kernel/cgi/EventServerRowKit.h"
#include "kernel/cgi/EventServerRows.h"

namespace kernel::cgi::ios {
namespace {

// Starts a capability that carries only the handle's query kind; every other field keeps the
// IOSettingCapability default, so each parser below sets only what its reply shows.
IOSettingCapability capability(const IOSettingHandle& h)
{
    IOSettingCapability c;
    c.queryKind = h.queryKind;
    return c;
}

// Reports a capability through result with status 0 and value 0. The query parsers here call it as
// their final act, so a query ends once this runs.
void record(IOSettingHandle& h, const IOSettingCapability& c)
{
    result(h, 0, 0, &c);
}

// The one request of a query: by query kind; 1 for another kind.
int32_t queryPath(const IOSettingHandle& h, std::string& path, std::string inputs, std::string motion)
{
    // Only the inputs and motion kinds get a path. On any other kind, path is left untouched and 1
    // is returned. Both strings arrive by value so that the chosen one can be moved into path.
    if (h.queryKind == kIosQueryInputs)
        path = std::move(inputs);
    else if (h.queryKind == kIosQueryMotion)
        path = std::move(motion);
    else
        return 1;
    return 0;
}

// An inputs answer that states the count after `key`: supported when it is not 0.
IOSettingCapability inputCount(
    const IOSettingHandle& h, std::string_view reply, std::string_view key, int32_t mask)
{
    // Example: reply "Input.NbrOfInputs=2" with key "Input.NbrOfInputs=" gives inputs 2 and
    // supported true. When the key is absent, numberAfter gives nothing, inputs falls back to 0
    // and supported is false. The count is narrowed to int16_t.
    IOSettingCapability c = capability(h);
    c.triggerMask = mask;
    c.inputs = static_cast<int16_t>(numberAfter(reply, key).value_or(0));
    c.supported = c.inputs != 0;
    return c;
}

// Kind and query kind are stored before the acceptance check, so even a refused open leaves them
// on the handle. A refusal returns 1 and skips the step set-up.
int32_t openAs(IOSettingHandle& h, int32_t kind, int32_t queryKind, bool accepted, int32_t firstStep = 0)
{
    h.kind = kind;
    h.queryKind = queryKind;
    if (!accepted)
        return 1;
    // Input removal shares inputStep with input setup, so both start from firstStep. Kinds other
    // than these three keep whatever step values the handle already held.
    if (kind == kIosInputSetup || kind == kIosInputRemove)
        h.inputStep = firstStep;
    if (kind == kIosMotionSetup)
        h.motionStep = firstStep;
    return 0;
}

// ---- Canon (13) and ACTi (9) share their open ----

int32_t canonOpen(IOSettingHandle& h, int32_t kind, int32_t queryKind)
{
    // Canon and ACTi refuse only the output kind. Every other kind is accepted, and setups start
    // at step 0.
    return openAs(h, kind, queryKind, kind != kIosOutput);
}

// Every Canon request begins with this admin path; the parameters of each request are appended
// after its query string.
constexpr const char* kCanonSet = "/admin/-set-?lg=en&pa=h&pt=4";

int32_t canonComposeQuery(IOSettingHandle& h, std::string& path)
{
    // Both queries write zero values: inputs clear sp00, and motion clears oj30-0 and oj31-0. The
    // status in the reply then tells whether the camera took them.
    return queryPath(h, path, format("%s&sp00=0", kCanonSet), format("%s&oj30-0=0&oj31-0=0", kCanonSet));
}

int32_t canonParseQuery(IOSettingHandle& h, std::string_view reply)
{
    IOSettingCapability c = capability(h);
    // One "Status=0" check decides support for both query kinds.
    const bool ok = holds(reply, "Status=0");
    // For inputs, triggerMask 3 is reported even when the reply fails. Only a successful reply
    // fixes inputs at 2 and sets flag; the count is never read from the reply.
    if (h.queryKind == kIosQueryInputs) {
        c.triggerMask = 3;
        if (ok) {
            c.supported = 1;
            c.inputs = 2;
            c.flag = 1;
        }
    } else if (ok) {
        c.supported = 1;
        c.flag = 1;
    }
    record(h, c);
    return 0;
}

std::string canonInputOff()
{
    // Clears the input notification parameters for both sp3x groups and for sp91 indices 0 and 1.
    // switchOff receives it as the input-side request.
    return format("%s&sp00=0&sp30-0=0&sp30-1=0&sp31-0=0&sp31-1=0&sp91-0=0&sp91-1=0", kCanonSet);
}
std::string canonMotionOff()
{
    return format("%s&oj30-0=0&oj31-0=0&oj32-0=0&oj91-0=0", kCanonSet);
}

int32_t canonComposeJob(IOSettingHandle& h, std::string& path)
{
    switch (h.kind) {
    case kIosInputSetup:
        // The sp3%d digit comes from the trigger: trigger 2 gives sp31, and any other trigger
        // gives sp30. The input number fills both the sp3x index and the sp91 index. Example:
        // trigger 2 with input 1 gives "&sp31-1=1&sp91-1=1". Host, path and message go through
        // text before insertion.
        path = format("%s&ja03=2&jc01-0=1&jc02-0=http://%s/%s?Message=%s&sp00=1&sp3%d-%d=1&sp91-%d=1",
            kCanonSet, text(h.host()).c_str(), text(h.path()).c_str(), text(h.message()).c_str(),
            h.trigger() == 2 ? 1 : 0, h.input(), h.input());
        return 0;
    case kIosMotionSetup:
        path = format("%s&ja03=2&jc01-0=1&jc02-0=http://%s/%s?Message=%s&oa00=1&oj30-0=1&oj91-0=1", kCanonSet,
            text(h.host()).c_str(), text(h.path()).c_str(), text(h.message()).c_str());
        return 0;
    default:
        // Every other kind goes to switchOff with the input-off and motion-off strings. A false
        // return maps to 1, so no request is sent.
        return switchOff(h, path, canonInputOff(), canonMotionOff()) ? 0 : 1;
    }
}

int32_t canonParseJob(IOSettingHandle& h, std::string_view reply)
{
    // A Canon job step succeeds when the reply holds "Status=0". The three numbers are this row's
    // step settings for steppedJob, and the ACTi row passes the same set.
    return steppedJob(h, holds(reply, "Status=0"), 0, 0, 1);
}

// ---- HUNT (8) ----

bool huntOk(std::string_view reply)
{
    // Either capitalisation of the "200 OK" status counts as success for HUNT.
    return holds(reply, "200 OK") || holds(reply, "200 Ok");
}

int32_t huntOpen(IOSettingHandle& h, int32_t kind, int32_t queryKind)
{
    // Only kinds from kIosInputSetup through kIosMotionSetup are accepted, and setups start at
    // step 0.
    return openAs(h, kind, queryKind, kind >= kIosInputSetup && kind <= kIosMotionSetup);
}

int32_t huntComposeQuery(IOSettingHandle& h, std::string& path)
{
    // The query takes two requests: step 0 asks the notify page of the kind, and step 1 asks the
    // camera-type page (inputs) or the motion page. An unknown kind returns 1 before any path is
    // written.
    const bool inputs = h.queryKind == kIosQueryInputs;
    if (!inputs && h.queryKind != kIosQueryMotion)
        return 1;
    if (h.queryStep == 0)
        path = inputs ? "/InputTriggerHttpNotify.cgi" : "/MotionDetectionHttpNotify.cgi";
    else
        path = inputs ? "/GetCameraType.cgi" : "/GetMotionDetect.cgi";
    return 0;
}

int32_t huntParseQuery(IOSettingHandle& h, std::string_view reply)
{
    // The first reply is not read at all. It only moves queryStep to 1, and next then issues the
    // second request that huntComposeQuery builds for step 1.
    if (h.queryStep == 0) {
        h.queryStep = 1;
        return next(h), 0;
    }
    IOSettingCapability c = capability(h);
    if (h.queryKind == kIosQueryInputs) {
        c.triggerMask = 3;
        // The input count is read only when the reply is OK and names IO_InputNum. Otherwise
        // supported keeps its default, while triggerMask 3 is still reported.
        if (huntOk(reply) && holds(reply, "IO_InputNum")) {
            c.inputs = static_cast<int16_t>(numberAfter(reply, "IO_InputNum=").value_or(0));
            c.supported = c.inputs != 0;
        }
    } else {
        // Motion support rests only on the status line of the second reply.
        c.supported = huntOk(reply);
    }
    record(h, c);
    return 0;
}

int32_t huntComposeJob(IOSettingHandle& h, std::string& path)
{
    switch (h.kind) {
    case kIosInputSetup:
        // Step 0 sets the sensor mode of the 1-based input: trigger 1 gives sensor 1, and any
        // other trigger gives 0. The later step registers the HTTP notify URL. Example: input 0
        // with trigger 1 gives "/SetGPIO.cgi?Input1_Sensor=1".
        path = h.inputStep == 0
            ? format("/SetGPIO.cgi?Input%d_Sensor=%d", h.input() + 1, h.trigger() == 1 ? 1 : 0)
            : format("/InputTriggerHttpNotify.cgi?I_NotifyEn=1&HttpUrl=http://%s/%s", text(h.host()).c_str(),
                text(h.path()).c_str());
        return 0;
    case kIosMotionSetup:
        // Step 0 enables motion detection and window 1. The later step registers the motion notify
        // URL.
        path = h.motionStep == 0 ? std::string("/SetMotionDetect.cgi?md_enable=1&md1_ena=1")
                                 : format("/MotionDetectionHttpNotify.cgi?M_NotifyEn=1&HttpUrl=http://%s/%s",
                                     text(h.host()).c_str(), text(h.path()).c_str());
        return 0;
    case kIosInputRemove:
        // Input removal only switches input notification off. Motion removal and every other kind
        // fall to default and return 1.
        path = "/InputTriggerHttpNotify.cgi?I_NotifyEn=0";
        return 0;
    default:
        return 1;
    }
}

int32_t huntParseJob(IOSettingHandle& h, std::string_view reply)
{
    // HUNT success is either spelling of the status line. steppedJob receives that outcome
    // together with this row's step settings, which match composeJob's two setup steps, 0 and 1.
    return steppedJob(h, huntOk(reply), 1, 1, 0);
}

// ---- PCC (3) and PCC264 (29) ----

struct PccTask {
    // task is the ImageTransfer Kind number, trigger is the Trigger parameter, and condition is
    // TCondition. A value of 0 in task and trigger means no task was picked.
    int task = 0;
    int trigger = 0;
    int condition = 0;
};

// The image-transfer task of an input and trigger condition; `closing` picks the second
// task of condition 4.
PccTask pccTask(int input, int trigger, bool closing)
{
    // Only inputs 0 and 1 are mapped. Any other input yields an all-zero task, including condition
    // 0.
    if (input < 0 || input > 1)
        return {};
    // Input 0 uses tasks 2 and 3 with condition 1; input 1 uses tasks 4 and 5 with condition 3.
    const int base = input == 0 ? 2 : 4;
    const int tcondition = input == 0 ? 1 : 3;
    // Trigger 1, or trigger 4 on its first pass, selects the base task with Trigger 2. Example:
    // input 1, trigger 4, closing false gives {4, 2, 3}.
    if (trigger == 1 || (trigger == 4 && !closing))
        return { base, 2, tcondition };
    // Trigger 2, or the closing pass of trigger 4, selects the following task with Trigger 3.
    // Example: input 0, trigger 4, closing true gives {3, 3, 1}.
    if (trigger == 2 || (trigger == 4 && closing))
        return { base + 1, 3, tcondition };
    // Any other trigger keeps the input's condition but leaves task and trigger at 0.
    return { 0, 0, tcondition };
}

// Fixed pre-image, post-image and mode parameters, appended to every ImageTransfer Set request of
// this row.
constexpr const char* kPccTail = "PostEnable=1&PostIntervalPer=1000&PostIntervalNum=1&PostNum=1&PreEnable=1"
                                 "&PreIntervalPer=1000&PreIntervalNum=1&PreNum=1&TMode=16&MMode=128";

int32_t pccOpen(IOSettingHandle& h, int32_t kind, int32_t queryKind)
{
    // PCC setups start at step 1. pccParseJob relies on this, because a trigger-4 job moves from
    // step 1 to step 2 for its closing task.
    return openAs(h, kind, queryKind, kind >= kIosInputSetup && kind <= kIosMotionSetup, 1);
}

int32_t pccComposeQuery(IOSettingHandle& h, std::string& path)
{
    if (h.queryKind == kIosQueryInputs) {
        // For inputs, steps 0 and 1 probe sensor Kind 1 and Kind 2, and step 2 reads the
        // ImageTransfer settings. For motion, step 0 probes MotionDetect and step 1 reads
        // ImageTransfer.
        path = h.queryStep < 2 ? format("/Get?Func=Sensor&Kind=%d", h.queryStep + 1)
                               : "/Get?Func=ImageTransfer&Kind=1";
        return 0;
    }
    if (h.queryKind == kIosQueryMotion) {
        path = h.queryStep == 0 ? "/Get?Func=MotionDetect&Kind=1" : "/Get?Func=ImageTransfer&Kind=1";
        return 0;
    }
    return 1;
}

int32_t pccParseQuery(IOSettingHandle& h, std::string_view reply)
{
    const bool inputs = h.queryKind == kIosQueryInputs;
    const int last = inputs ? 2 : 1;
    // The probing steps only note what they find and advance. The capability is reported from the
    // ImageTransfer reply at the last step.
    if (h.queryStep < last) {
        // inputsFound becomes queryStep + 1 on each sensor reply that holds "Data:", so it ends at
        // the highest sensor that answered. Data on Kind 1 only gives 1; Data on Kind 2 gives 2.
        if (inputs && holds(reply, "Data:"))
            h.inputsFound = static_cast<int16_t>(h.queryStep + 1);
        // A motion probe reply holding "Thresh" sets motionFound on the handle.
        if (!inputs && holds(reply, "Thresh"))
            h.motionFound = 1;
        ++h.queryStep;
        return next(h), 0;
    }
    IOSettingCapability c = capability(h);
    // At the final step, support comes only from "TaskEnable" in the ImageTransfer reply, for both
    // kinds. For inputs, the count gathered during probing is reported with triggerMask 7.
    c.supported = holds(reply, "TaskEnable");
    if (inputs) {
        c.inputs = h.inputsFound;
        c.triggerMask = 7;
    }
    record(h, c);
    return 0;
}

int32_t pccComposeJob(IOSettingHandle& h, std::string& path)
{
    switch (h.kind) {
    case kIosInputSetup:
    case kIosInputRemove: {
        const bool setup = h.kind == kIosInputSetup;
        // Removal takes the input and trigger from packed word 0 instead of the setup parameters.
        // The trigger sits in bits 0-7 and the input in bits 8-15, which is the layout pccParseJob
        // reports after a setup. Example: 0x0104 gives input 1 and trigger 4.
        const auto v = static_cast<uint32_t>(h.params.word(0));
        const int input = setup ? h.input() : static_cast<int>((v >> 8) & 0xFF);
        const int trigger = setup ? h.trigger() : static_cast<int>(v & 0xFF);
        // The trigger is kept on the handle so that pccParseJob can tell a trigger-4 job needs its
        // second, closing request.
        h.triggerCopy = trigger;
        // inputStep 2 marks the closing pass. A trigger-4 job therefore sends two Set requests,
        // each naming a different task.
        const PccTask t = pccTask(input, trigger, h.inputStep == 2);
        // TaskEnable is 1 for setup and 0 for removal. Removal writes fixed text into the URL
        // host, path and message fields.
        path = format(
            "/Set?Func=ImageTransfer&Kind=%d&TaskEnable=%d&TCondition=%d&Trigger=%d&%s&MHttpUrl=http://%s/%s"
            "?Message=%s",
            t.task, setup ? 1 : 0, t.condition, t.trigger, kPccTail, setup ? text(h.host()).c_str() : "xxx",
            setup ? text(h.path()).c_str() : "yyy", setup ? text(h.message()).c_str() : "zzz");
        return 0;
    }
    case kIosOutput: {
        const int32_t output = h.params.word(0);
        const int32_t state = h.params.word(1);
        // Only output 0 with state 0 or 1 is accepted; anything else returns 1 without a path.
        if (output != 0 || (state != 0 && state != 1))
            return 1;
        path = format("Set?Func=Doutput&Kind=1&Data=%d", state);
        return 0;
    }
    case kIosMotionSetup:
        // Motion always uses task 1 with TCondition 4, and sends no Trigger parameter.
        path = format(
            "/Set?Func=ImageTransfer&Kind=%d&TaskEnable=%d&TCondition=%d&%s&MHttpUrl=http://%s/%s?Message=%s",
            1, 1, 4, kPccTail, text(h.host()).c_str(), text(h.path()).c_str(), text(h.message()).c_str());
        return 0;
    default:
        return 1;
    }
}

int32_t pccParseJob(IOSettingHandle& h, std::string_view reply)
{
    // Any reply without "Return:0" ends the job with status -1.
    if (!holds(reply, "Return:0"))
        return result(h, -1, 0), 0;
    // Once the first of the two trigger-4 requests succeeds, the step moves to 2 and next sends
    // the closing task.
    if ((h.kind == kIosInputSetup || h.kind == kIosInputRemove) && h.triggerCopy == 4 && h.inputStep == 1) {
        h.inputStep = 2;
        return next(h), 0;
    }
    if (h.kind == kIosInputSetup) {
        // Reported in the form its removal reads: trigger in bits 0-7, input in bits 8-15.
        result(
            h, 0, static_cast<uint32_t>(h.trigger() & 0xFF) | static_cast<uint32_t>(h.input() & 0xFF) << 8);
        return 0;
    }
    // Motion setup reports value 1, and input removal and output report 0.
    result(h, 0, h.kind == kIosMotionSetup ? 1 : 0);
    return 0;
}

// ---- PSS (7) ----

int32_t pssOpen(IOSettingHandle& h, int32_t kind, int32_t queryKind)
{
    // PSS accepts kinds from kIosInputSetup through kIosMotionSetup, and setups start at step 1.
    return openAs(h, kind, queryKind, kind >= kIosInputSetup && kind <= kIosMotionSetup, 1);
}

int32_t pssComposeQuery(IOSettingHandle& h, std::string& path)
{
    if (h.queryKind != kIosQueryInputs && h.queryKind != kIosQueryMotion)
        return 1;
    // Both query kinds read the same info file; only pssParseQuery's check of the reply differs by
    // kind.
    path = "/cgi-bin/getinfo?FILE=1";
    return 0;
}

int32_t pssParseQuery(IOSettingHandle& h, std::string_view reply)
{
    IOSettingCapability c = capability(h);
    c.flag = 1;
    const auto at = reply.find("NAME=");
    // Support needs a NAME= entry with something after it on the same line. An empty value that
    // ends in CR or LF, or NAME= at the very end of the reply, leaves supported unset. flag is set
    // either way.
    if (at != std::string_view::npos && at + 5 < reply.size() && reply[at + 5] != '\r'
        && reply[at + 5] != '\n') {
        c.supported = 1;
        if (h.queryKind == kIosQueryInputs) {
            c.inputs = 1;
            c.triggerMask = 7;
        }
    }
    record(h, c);
    return 0;
}

int32_t pssComposeJob(IOSettingHandle& h, std::string& path)
{
    const bool motion = h.kind == kIosMotionSetup;
    // Motion and input setups keep separate step counters; removal reads neither.
    const int step = motion ? h.motionStep : h.inputStep;
    if (h.kind == kIosInputRemove) {
        path = "/cgi-bin/jpeg_alarm?trm_alarm=0";
        return 0;
    }
    if (h.kind != kIosInputSetup && !motion)
        return 1;
    switch (step) {
    case 1:
        // Step 1 switches on the alarm type of the job, trm for inputs or vmd for motion, and
        // always turns cmd off.
        path = format(
            "/cgi-bin/jpeg_alarm?trm_alarm=%d&vmd_alarm=%d&cmd_alarm=0", motion ? 0 : 1, motion ? 1 : 0);
        return 0;
    case 2:
        // Step 2 reads the info file again; pssParseJob never looks at the reply.
        path = "/cgi-bin/getinfo?FILE=1";
        return 0;
    case 3:
        path = "/cgi-bin/set_vmdarea?state1=enable&area_sens=high&area1_state=enable&area2_state=disable"
               "&area3_state=disable&area4_state=disable";
        return 0;
    // Step 4 picks Mmode from the job. Motion is always 128. For inputs, trigger 1 gives 64,
    // trigger 2 gives 32, trigger 4 gives 96, and any other trigger gives 0.
    case 4: {
        const int t = h.trigger();
        const int mode = motion ? 128 : t == 1 ? 64 : t == 2 ? 32 : t == 4 ? 96 : 0;
        path = format("/cgi-bin/set?Func=ImageTransfer&Mmode=%d&MhttpUrl=http://%s/%s?Message=%s", mode,
            text(h.host()).c_str(), text(h.path()).c_str(), text(h.message()).c_str());
        return 0;
    }
    default:
        return 1;
    }
}

int32_t pssParseJob(IOSettingHandle& h, std::string_view)
{
    // Binds to the counter of the running job so that it can be advanced in place.
    int32_t& step = h.kind == kIosMotionSetup ? h.motionStep : h.inputStep;
    // The reply is never read. Removal finishes after its one request, and a setup finishes once
    // its step-4 request has been answered.
    if (h.kind == kIosInputRemove || step >= 4)
        return result(h, 0, 0), 0;
    // Motion walks steps 1, 2, 3 and 4. Input setup jumps from step 1 straight to step 4, so it
    // never sends the info or area requests.
    step = h.kind == kIosMotionSetup ? step + 1 : 4;
    next(h);
    return 0;
}

// ---- Vivotek (15) ----

int32_t vivotekOpen(IOSettingHandle& h, int32_t kind, int32_t queryKind)
{
    // Vivotek accepts input and motion setup and removal only, starting each at step 0.
    const bool accepted = kind == kIosInputSetup || kind == kIosInputRemove || kind == kIosMotionSetup
        || kind == kIosMotionRemove;
    return openAs(h, kind, queryKind, accepted);
}

int32_t vivotekComposeQuery(IOSettingHandle& h, std::string& path)
{
    // The inputs query reads the digital input capability. The motion query writes
    // motion_c0_enable=0, and vivotekParseQuery looks for that value echoed back.
    return queryPath(h, path, "/cgi-bin/admin/getparam.cgi?capability_ndi",
        "/cgi-bin/admin/setparam.cgi?motion_c0_enable=0");
}

int32_t vivotekParseQuery(IOSettingHandle& h, std::string_view reply)
{
    IOSettingCapability c = capability(h);
    if (h.queryKind == kIosQueryInputs) {
        c.triggerMask = 4;
        // The count follows the quote after capability_ndi. Any number found, including 0, marks
        // support, and triggerMask 4 is reported either way.
        if (const auto n = numberAfter(reply, "capability_ndi='")) {
            c.inputs = static_cast<int16_t>(*n);
            c.supported = 1;
        }
    } else {
        // Either the quoted or the bare echo of the disabled setting counts as support.
        c.supported = holds(reply, "motion_c0_enable='0'") || holds(reply, "motion_c0_enable=0");
    }
    record(h, c);
    return 0;
}

std::string vivotekEventReset(int n)
{
    // Resets event slot n to an empty, disabled, boot-triggered event. Input removal uses slot 0
    // and motion removal slot 1, and the server entries are left as they are.
    return format("/cgi-bin/admin/setparam.cgi?event_i%d_name=&event_i%d_enable=0&event_i%d_priority=1"
                  "&event_i%d_delay=10&event_i%d_trigger=boot",
        n, n, n, n, n);
}

int32_t vivotekComposeJob(IOSettingHandle& h, std::string& path)
{
    // Host, path and message are converted once and reused by whichever request the step needs.
    const std::string host = text(h.host()), where = text(h.path()), message = text(h.message());
    switch (h.kind) {
    case kIosInputSetup:
        // Step 0 defines HTTP server i0. The later step defines event i0 on the 1-based digital
        // input, with server i0 as its action. Example: input 0 gives event_i0_di=1.
        path = h.inputStep == 0
            ? format("/cgi-bin/admin/setparam.cgi?server_i0_name=InputServer&server_i0_type=http"
                     "&server_i0_http_url=%s/%s?Message=%s",
                host.c_str(), where.c_str(), message.c_str())
            : format(
                "/cgi-bin/admin/setparam.cgi?event_i0_name=InputEvent&event_i0_enable=1&event_i0_trigger=di"
                "&event_i0_di=%d&event_i0_action_server_i0_enable=1",
                h.input() + 1);
        return 0;
    case kIosMotionSetup:
        // Motion takes three steps: enable motion window 0, define server i1, then define event i1
        // on motion window 1 with server i1 as its action. Every step past 1 sends the event
        // request.
        if (h.motionStep == 0)
            path = "/cgi-bin/admin/setparam.cgi?motion_c0_enable=1&motion_c0_win_i0_enable=1"
                   "&motion_c0_win_i0_name=MotionWindow&motion_c0_win_i0_sensitivity=80&motion_c0_win_i0_"
                   "objsize=5";
        else if (h.motionStep == 1)
            path = format("/cgi-bin/admin/setparam.cgi?server_i1_name=MotionServer&server_i1_type=http"
                          "&server_i1_http_url=%s/%s?Message=%s",
                host.c_str(), where.c_str(), message.c_str());
        else
            path
                = "/cgi-bin/admin/setparam.cgi?event_i1_name=Motion&event_i1_enable=1&event_i1_trigger=motion"
                  "&event_i1_mdwin=1&event_i1_action_server_i1_enable=1";
        return 0;
    case kIosInputRemove:
        path = vivotekEventReset(0);
        return 0;
    case kIosMotionRemove:
        path = vivotekEventReset(1);
        return 0;
    default:
        return 1;
    }
}

int32_t vivotekParseJob(IOSettingHandle& h, std::string_view reply)
{
    // Vivotek success is a "200 OK" reply. The numbers are this row's settings for steppedJob and
    // match composeJob, where input setup uses steps 0-1 and motion setup steps 0-2.
    return steppedJob(h, holds(reply, "200 OK"), 1, 2, 0);
}

// ---- AMTK (18, 33), and the open ZAVIO and Zavio264 share ----

int32_t amtkOpen(IOSettingHandle& h, int32_t kind, int32_t queryKind)
{
    // AMTK refuses only clean-up. Setups start at step 1, which is the add-server request in
    // composeJob.
    return openAs(h, kind, queryKind, kind != kIosCleanUp, 1);
}

// Prefix is the parameter CGI path. Rows 18 and 33 instantiate this template with different
// prefixes, so their requests differ only in that path.
template <const char* Prefix> struct Amtk {
    static int32_t composeQuery(IOSettingHandle& h, std::string& path)
    {
        return queryPath(h, path, format("%s?action=list&group=Input.NbrOfInputs", Prefix),
            format("%s?action=list&group=Motion", Prefix));
    }

    static int32_t composeJob(IOSettingHandle& h, std::string& path)
    {
        const bool motion = h.kind == kIosMotionSetup;
        // Setup steps run as follows: step 1 adds the HTTP server, step 2 adds the input event or
        // lists motion window M0, step 3 adds the motion event, and step 5 calls removeServer.
        // Step 4 and any other step return 1.
        const int step = motion ? h.motionStep : h.inputStep;
        switch (h.kind) {
        case kIosInputSetup:
        case kIosMotionSetup:
            switch (step) {
            case 1:
                path = format("%s?action=add&group=EventServers.HTTP&template=http_config"
                              "&EventServers.HTTP.H.Address=http://%s/%s?Message=%s",
                    Prefix, text(h.host()).c_str(), text(h.path()).c_str(), text(h.message()).c_str());
                return 0;
            case 2:
                if (motion) {
                    path = format("%s?action=list&group=Motion.M0", Prefix);
                } else {
                    // Trigger 1 gives HWInputs 0, trigger 2 gives 1, and any other trigger gives
                    // an empty pattern.
                    const char* pattern = h.trigger() == 1 ? "0" : h.trigger() == 2 ? "1" : "";
                    // httpServerNumber comes from the step-1 reply that amtkParseJob reads, so
                    // this request is only meaningful after a successful step 1.
                    path
                        = format("%s?action=add&group=Event&template=event&Event.E.Type=T&Event.E.HWInputs=%s"
                                 "&Event.E.Actions.A8.Server=H%u&Event.E.Actions.A8.Protocol=HTTP",
                            Prefix, pattern, h.httpServerNumber);
                }
                return 0;
            case 3:
                // The motion event names the window number that step 2 stored, always 0 here, and
                // the server from step 1.
                path = format("%s?action=add&group=Event&template=event&Event.E.Type=T&Event.E.SWInput=M%d"
                              "&Event.E.Actions.A8.Server=H%u&Event.E.Actions.A8.Protocol=HTTP",
                    Prefix, h.motionWindowNumber, h.httpServerNumber);
                return 0;
            case 5:
                path = removeServer(Prefix, h);
                return 0;
            default:
                return 1;
            }
        case kIosInputRemove:
        case kIosMotionRemove:
            // Either removal kind hands the whole handle to removeEventAndServer for its single
            // request.
            path = removeEventAndServer(Prefix, h);
            return 0;
        default:
            return 1;
        }
    }
};

int32_t amtkParseQuery(IOSettingHandle& h, std::string_view reply)
{
    IOSettingCapability c = capability(h);
    if (h.queryKind == kIosQueryInputs) {
        // The count is read after "Input.NbrOfInputs=", with triggerMask 3.
        c = inputCount(h, reply, "Input.NbrOfInputs=", 3);
    } else {
        const auto b = body(reply);
        // Motion support needs a reply body that refused does not reject.
        c.supported = b && !refused(*b);
    }
    record(h, c);
    return 0;
}

int32_t amtkParseJob(IOSettingHandle& h, std::string_view reply)
{
    // AMTK expects the "200 Ok" spelling with a lower-case k; any other reply fails with -1.
    if (!holds(reply, "200 Ok"))
        return result(h, -1, 0), 0;
    if (h.kind == kIosInputRemove || h.kind == kIosMotionRemove)
        return result(h, 0, 0), 0;
    const bool motion = h.kind == kIosMotionSetup;
    int32_t& step = motion ? h.motionStep : h.inputStep;
    const auto b = body(reply);
    // Step 5 reports eventNumber as its status. Steps 2 and 3 store -1, -8 or -10 there before
    // calling undoServer, so that code is what the caller finally sees.
    if (step == 5)
        return result(h, h.eventNumber, 0), 0;
    // Steps 1 to 3 need a reply body; without one the job fails with -1.
    if (!b)
        return result(h, -1, 0), 0;
    switch (step) {
    case 1:
        if (refused(*b))
            return result(h, -1, 0), 0;
        // The server number comes from the 'H'-numbered entry of the body, and serverCreated
        // records that a server now exists. A body without such an entry ends the job with -8 and
        // records no server.
        if (const auto n = numbered(*b, 'H')) {
            h.httpServerNumber = static_cast<uint32_t>(*n);
            h.serverCreated = true;
            step = 2;
            return next(h), 0;
        }
        return result(h, -8, 0), 0;
    case 2:
        if (motion) {
            if (refused(*b)) {
                // A refused motion list stores -1 in both the window and event numbers before the
                // server is undone.
                h.motionWindowNumber = h.eventNumber = -1;
                return undoServer(h, step), 0;
            }
            if (!holds(*b, "Motion.M0")) {
                // A list without Motion.M0 stores -10 in the same two fields before undoing the
                // server.
                h.motionWindowNumber = h.eventNumber = -10;
                return undoServer(h, step), 0;
            }
            h.motionWindowNumber = 0;
            step = 3;
            return next(h), 0;
        }
        // The input event-add reply arrives at step 2 and is handled exactly like the motion
        // event-add reply at step 3.
        [[fallthrough]];
    case 3:
        if (refused(*b)) {
            h.eventNumber = -1;
            return undoServer(h, step), 0;
        }
        if (const auto n = numbered(*b, 'E')) {
            h.eventNumber = *n;
            // The event goes in bits 8-15 and the server in bits 16-23; for motion, the window
            // goes in bits 24-31. Bits 0-7 stay 0. Example: event 3, server 2, window 0 gives
            // 0x00020300.
            uint32_t value = (static_cast<uint32_t>(*n) & 0xFF) << 8 | (h.httpServerNumber & 0xFF) << 16;
            if (motion)
                value |= (static_cast<uint32_t>(h.motionWindowNumber) & 0xFF) << 24;
            return result(h, 0, value), 0;
        }
        // When the body has no 'E' entry, -8 is stored as the event number before the server is
        // undone.
        h.eventNumber = -8;
        return undoServer(h, step), 0;
    default:
        return result(h, -1, 0), 0;
    }
}

// The parameter prefixes of rows 18 and 33, passed to Amtk as template arguments.
constexpr char kAmtkAxisPrefix[] = "/axis-cgi/admin/param.cgi";
constexpr char kAmtkConfigPrefix[] = "/config.cgi";

int32_t zavioOpen(IOSettingHandle& h, int32_t kind, int32_t queryKind)
{
    // ZAVIO accepts every kind, and its setups start at step 1.
    return openAs(h, kind, queryKind, true, 1);
}

// ---- NTIC (12) ----

int32_t nticOpen(IOSettingHandle& h, int32_t kind, int32_t queryKind)
{
    // Every NTIC open resets the clean-up step and the server counter to 1, even when the open is
    // refused. Keep-alive probing counts server slots from 1.
    h.cleanUpStep = 1;
    h.nticServerCounter = 1;
    // Only clean-up is refused, and steps start at 0.
    return openAs(h, kind, queryKind, kind != kIosCleanUp);
}

int32_t nticComposeQuery(IOSettingHandle& h, std::string& path)
{
    // Each query sends KeepAlive=1 to the notify page of its own kind.
    return queryPath(h, path, "/cgi-bin/InputTriggerHttpNotify.cgi?KeepAlive=1",
        "/cgi-bin/MotionDetectionHttpNotify.cgi?KeepAlive=1");
}

int32_t nticParseQuery(IOSettingHandle& h, std::string_view reply)
{
    IOSettingCapability c = capability(h);
    // Support rests on the status line alone. For inputs, triggerMask is always 2, and inputs is 2
    // only when supported.
    c.supported = holds(reply, "200 OK");
    if (h.queryKind == kIosQueryInputs) {
        c.triggerMask = 2;
        c.inputs = c.supported ? 2 : 0;
    }
    record(h, c);
    return 0;
}

std::string nticRegister(const IOSettingHandle& h)
{
    // Input setup and motion setup both register through the input trigger notify page.
    return format("/cgi-bin/InputTriggerHttpNotify.cgi?HttpUrl=http://%s/%s", text(h.host()).c_str(),
        text(h.path()).c_str());
}

int32_t nticComposeJob(IOSettingHandle& h, std::string& path)
{
    switch (h.kind) {
    case kIosInputSetup:
    case kIosMotionSetup:
        path = nticRegister(h);
        return 0;
    case kIosInputRemove:
        // Removal passes word 0 as the ID to remove. nticParseJob reports the server ID as the
        // value after a setup.
        path = format("/cgi-bin/InputTriggerHttpNotify.cgi?Remove=%d", h.params.word(0));
        return 0;
    case kIosMotionRemove:
        path = format("/cgi-bin/MotionDetectionHttpNotify.cgi?Remove=%d", h.params.word(0));
        return 0;
    case kIosKeepAlive:
        // Keep-alive runs in phases. While eventCounter is 0 and the counter is at most 3, it asks
        // server slots 1, 2 and 3 in turn. Once a slot has matched, it sends KeepAlive for that
        // slot. If none of the three matched, it registers anew.
        if (h.nticServerCounter <= 3 && h.eventCounter == 0)
            path = format("/cgi-bin/InputTriggerHttpNotify.cgi?HttpServer=%d", h.nticServerCounter);
        else if (h.eventCounter > 0)
            path = format("/cgi-bin/InputTriggerHttpNotify.cgi?KeepAlive=%d", h.eventCounter);
        else
            path = nticRegister(h);
        return 0;
    default:
        return 1;
    }
}

int32_t nticParseJob(IOSettingHandle& h, std::string_view reply)
{
    switch (h.kind) {
    case kIosInputSetup:
    case kIosMotionSetup:
        // The server ID after "Http Server ID: " is stored in eventNumber and reported as the
        // value with status 1. A reply without an ID gives -1.
        if (const auto id = numberAfter(reply, "Http Server ID: ")) {
            h.eventNumber = *id;
            return result(h, 1, static_cast<uint32_t>(*id)), 0;
        }
        return result(h, -1, 0), 0;
    case kIosKeepAlive: {
        // A reply to the KeepAlive or register request ends the job with 0; only the slot probes
        // are inspected.
        if (h.nticServerCounter > 3 || h.eventCounter > 0)
            return result(h, 0, 0), 0;
        const auto at = reply.find("HttpUrl:");
        if (at != std::string_view::npos) {
            // The URL is taken from 9 characters past the start of "HttpUrl:", one past the key.
            // std::min keeps substr in range when the key ends the reply.
            const std::string_view url = reply.substr(std::min(reply.size(), at + 9));
            std::string host = text(h.host());
            if (const auto colon = host.find(":80"); colon != std::string::npos && colon + 3 == host.size())
                host.resize(colon);
            const std::string mine = format("http://%s/%s", host.c_str(), text(h.path()).c_str());
            const std::string given = format("http://%s/%s", text(h.host()).c_str(), text(h.path()).c_str());
            // A match records the slot in eventCounter, which switches nticComposeJob to KeepAlive
            // requests for that slot.
            if (url.starts_with(mine) || url.starts_with(given))
                h.eventCounter = h.nticServerCounter;
        }
        // The counter advances whether or not this slot matched. After slot 3 without a match,
        // nticComposeJob registers a new server.
        ++h.nticServerCounter;
        return next(h), 0;
    }
    default:
        return result(h, 0, 0), 0;
    }
}

// ---- ZAVIO (19) and Zavio264 (31) ----

constexpr const char* kZavio = "/cgi-bin/admin/param?action=";

int32_t zavioComposeQuery(IOSettingHandle& h, std::string& path)
{
    // The input query lists the input count, and the motion query lists the HTTP motion alarm
    // group.
    return queryPath(h, path, format("%slist&group=Input.NbrOfInputs", kZavio),
        format("%slist&group=HTTPEvent.Alarm.Motion", kZavio));
}

int32_t zavioParseQuery(IOSettingHandle& h, std::string_view reply)
{
    IOSettingCapability c = capability(h);
    if (h.queryKind == kIosQueryInputs) {
        // Motion support is assumed here and only withdrawn by the status check below.
        c = inputCount(h, reply, "Input.NbrOfInputs=", 3);
    } else {
        c.supported = 1;
    }
    // A reply without "200 OK" clears support for both kinds, overriding any input count read
    // above.
    if (!holds(reply, "200 OK"))
        c.supported = 0;
    record(h, c);
    return 0;
}

template <bool H264> struct Zavio {
    static int32_t composeJob(IOSettingHandle& h, std::string& path)
    {
        // The port is passed as a number through atoi, so a missing or non-numeric port becomes 0.
        const auto [address, port] = splitHost(h.host());
        // Step 1 of both setups sends this request, enabling HTTP events toward the given address,
        // path and port.
        const std::string url = format("%supdate&HTTPEvent.Enabled=on&HTTPEvent.URL=%s&HTTPEvent.CGIPath=/%s"
                                       "&HTTPEvent.Port=%d",
            kZavio, address.c_str(), text(h.path()).c_str(), std::atoi(port.c_str()));
        switch (h.kind) {
        case kIosInputSetup:
            switch (h.inputStep) {
            case 1:
                path = url;
                return 0;
            case 2:
                path = format("%supdate&HTTPEvent.Alarm.Enabled=on&HTTPEvent.Alarm.SensorIn=on"
                              "&HTTPEvent.Alarm.Period=always",
                    kZavio);
                return 0;
            case 3:
                path
                    = format("%supdate&&HTTPEvent.Alarm.Mess.SensorIn=%s", kZavio, text(h.message()).c_str());
                return 0;
            case 4:
                // Step 4 exists only for triggers 1 and 2: trigger 1 sets DI level H and trigger 2
                // sets L. For any other trigger, parseJob ends the job after step 3, so this step
                // is never asked for.
                if (h.trigger() != 1 && h.trigger() != 2)
                    return 1;
                path = format("%supdate&&Input.I%d.Trig=open&Input.I%d.DI=%s", kZavio, h.input(), h.input(),
                    h.trigger() == 1 ? "H" : "L");
                return 0;
            default:
                return 1;
            }
        case kIosMotionSetup:
            switch (h.motionStep) {
            case 1:
                path = url;
                return 0;
            case 5:
                // Step 5 reads the image resolution group: H264 picks the plain group, otherwise
                // the MPEG4 one.
                path = H264 ? format("%slist&group=Image.I0.Resolution", kZavio)
                            : format("%slist&group=Image.I0.MPEG4.Resolution", kZavio);
                return 0;
            case 2:
                path = format("%supdate&Motion.M0.Enabled=yes", kZavio);
                return 0;
            case 3:
                path = format("%supdate&HTTPEvent.Alarm.Enabled=on&HTTPEvent.Alarm.Motion=on"
                              "&HTTPEvent.Alarm.Period=always",
                    kZavio);
                return 0;
            case 4:
                path = format("%supdate&&HTTPEvent.Alarm.Mess.Motion=%s", kZavio, text(h.message()).c_str());
                return 0;
            default:
                return 1;
            }
        case kIosInputRemove:
            // Removal keeps alarms enabled and only switches the sensor-input alarm off; motion
            // removal does the same for the motion alarm.
            path = format("%supdate&HTTPEvent.Alarm.Enabled=on&HTTPEvent.Alarm.SensorIn=off&HTTPEvent.Alarm."
                          "Period=always",
                kZavio);
            return 0;
        case kIosMotionRemove:
            path = format("%supdate&HTTPEvent.Alarm.Enabled=on&HTTPEvent.Alarm.Motion=off&HTTPEvent.Alarm."
                          "Period=always",
                kZavio);
            return 0;
        case kIosCleanUp:
            // Clean-up switches HTTP events off as a whole.
            path = format("%supdate&HTTPEvent.Enabled=off", kZavio);
            return 0;
        default:
            return 1;
        }
    }

    static int32_t parseJob(IOSettingHandle& h, std::string_view reply)
    {
        // Every ZAVIO step needs "200 OK"; any other reply ends the job with -1.
        if (!holds(reply, "200 OK"))
            return result(h, -1, 0), 0;
        if (h.kind == kIosInputSetup) {
            // Without a trigger request for other conditions the run ends after step 3.
            const bool last = h.inputStep == 4 || (h.inputStep == 3 && h.trigger() != 1 && h.trigger() != 2);
            if (last)
                return result(h, 0, 1), 0;
            ++h.inputStep;
            return next(h), 0;
        }
        if (h.kind == kIosMotionSetup) {
            // A resolution reply without its key fails the job with -1.
            if (h.motionStep == 5
                && !holds(reply, H264 ? "Image.I0.Resolution=" : "Image.I0.MPEG4.Resolution="))
                return result(h, -1, 0), 0;
            if (h.motionStep == 4)
                return result(h, 0, 1), 0;
            // The motion order is 1, 5, 2, 3, 4: the resolution check follows the HTTP step and
            // precedes the motion settings. Step 4 ends the job with value 1.
            h.motionStep = h.motionStep == 1 ? 5 : h.motionStep == 5 ? 2 : h.motionStep + 1;
            return next(h), 0;
        }
        return result(h, 0, 0), 0;
    }
};

// ---- SYACIPM (16) ----

int32_t syacipmOpen(IOSettingHandle& h, int32_t kind, int32_t queryKind)
{
    // SYACIPM refuses the output and clean-up kinds.
    return openAs(h, kind, queryKind, kind != kIosOutput && kind != kIosCleanUp);
}

constexpr const char* kSyacipmAdmin = "/enc-cgi/admin/param.cgi?action=";
// Adds a full-frame motion window named VMD0. Motion query step 1 and motion setup step 0 both
// send it.
constexpr const char* kVmdAdd
    = "/enc-cgi/operator/param.cgi?action=add&group=Motion&Motion.M.Name=VMD0&Motion.M.Top=0"
      "&Motion.M.Bottom=9999&Motion.M.Left=0&Motion.M.Right=9999"
      "&Motion.M.Sensitivity=128&Motion.M.ImageSource=0";

int32_t syacipmComposeQuery(IOSettingHandle& h, std::string& path)
{
    if (h.queryKind == kIosQueryInputs)
        path = "/enc-cgi/io/input.cgi?checkactive=1,2";
    else if (h.queryKind == kIosQueryMotion)
        path = h.queryStep == 1 ? kVmdAdd : "/enc-cgi/operator/param.cgi?action=remove&group=Motion.M0";
    else
        return 1;
    return 0;
}

int32_t syacipmParseQuery(IOSettingHandle& h, std::string_view reply)
{
    IOSettingCapability c = capability(h);
    if (h.queryKind == kIosQueryInputs) {
        c.triggerMask = 3;
        // The count is 1 when "input1" appears and 2 when "input2" appears as well. "input2" on
        // its own gives 0.
        c.inputs = holds(reply, "input1") ? (holds(reply, "input2") ? 2 : 1) : 0;
        c.supported = c.inputs != 0;
        return record(h, c), 0;
    }
    const bool error = holds(reply, "Error");
    // Trace of the motion query: when the step-0 removal answers Error, VMD0 is added. When that
    // add succeeds, step 2 removes it again. Any other outcome is final, and support is the
    // absence of "Error" in that last reply.
    if (h.queryStep == 0 && error) {
        h.queryStep = 1;
        return next(h), 0;
    }
    if (h.queryStep == 1 && !error) {
        h.queryStep = 2;
        return next(h), 0;
    }
    c.supported = !error;
    record(h, c);
    return 0;
}

std::string syacipmTcpServer(const IOSettingHandle& h, const char* name)
{
    const auto [address, port] = splitHost(h.host());
    // Unlike ZAVIO, the port is inserted as text.
    return format("%sadd&group=EventServers.TCP&EventServers.TCP.T.Name=%s&EventServers.TCP.T.Address=%s"
                  "&EventServers.TCP.T.Port=%s",
        kSyacipmAdmin, name, address.c_str(), port.c_str());
}

std::string syacipmActions(const IOSettingHandle& h)
{
    const auto [address, port] = splitHost(h.host());
    const int e = h.eventNumber;
    // The action message is a raw HTTP GET line. Each %% prints a single % so that %20 reaches the
    // camera, and \\r\\n is sent as literal backslash text. The event and server numbers come from
    // earlier steps.
    return format("%sadd&group=Event.E%d.Actions&Event.E%d.Actions.A.Server=T%u&Event.E%d.Actions.A.Message="
                  "GET%%20/%s?Message=%s%%20HTTP/1.1\\r\\nHost:%%20%s\\r\\n\\r\\n",
        kSyacipmAdmin, e, e, h.httpServerNumber, e, text(h.path()).c_str(), text(h.message()).c_str(),
        address.c_str());
}

int32_t syacipmComposeJob(IOSettingHandle& h, std::string& path)
{
    // For removal, word 0 packs the event in bits 8-15, the server in bits 16-23 and the window in
    // bits 24-31, the layout syacipmParseJob reports.
    const auto v = static_cast<uint32_t>(h.params.word(0));
    switch (h.kind) {
    case kIosInputSetup:
        if (h.inputStep == 0) {
            path = syacipmTcpServer(h, "InputTcpServer");
        } else if (h.inputStep == 1) {
            std::string pattern;
            // Input 0 gives "1xxx" for trigger 1 and "0xxx" otherwise. Input 1 gives "x1xx" for
            // trigger 2 and "x0xx" otherwise. Any other input leaves the pattern empty.
            if (h.input() == 0)
                pattern = h.trigger() == 1 ? "1xxx" : "0xxx";
            else if (h.input() == 1)
                pattern = h.trigger() == 2 ? "x1xx" : "x0xx";
            path = format("%sadd&Event.E.Name=DigitalInput&Event.E.HWInputs=%s&Event.E.Image=1"
                          "&&Event.E.MinimumTriggerInterval=00:00:01",
                kSyacipmAdmin, pattern.c_str());
        } else {
            path = syacipmActions(h);
        }
        return 0;
    case kIosMotionSetup:
        // Motion steps run as follows: step 0 adds the window, step 1 adds the TCP server, step 2
        // adds the event on that window, and later steps add the actions.
        if (h.motionStep == 0)
            path = kVmdAdd;
        else if (h.motionStep == 1)
            path = syacipmTcpServer(h, "MotionTcpServer");
        else if (h.motionStep == 2)
            path = format("%sadd&group=Event&Event.E.Name=MotionDetection&Event.E.SWInput=M%d", kSyacipmAdmin,
                h.motionWindowNumber);
        else
            path = syacipmActions(h);
        return 0;
    case kIosInputRemove:
    case kIosMotionRemove:
        // removeCounter1 walks through the event, then the server, then the motion window.
        if (h.removeCounter1 == 0)
            path = format("%sremove&group=Event.E%u", kSyacipmAdmin, (v >> 8) & 0xFF);
        else if (h.removeCounter1 == 1)
            path = format("%sremove&group=EventServers.TCP.T%u", kSyacipmAdmin, (v >> 16) & 0xFF);
        else
            path = format("%sremove&group=Motion.M%u", kSyacipmAdmin, (v >> 24) & 0xFF);
        return 0;
    default:
        return 1;
    }
}

int32_t syacipmParseJob(IOSettingHandle& h, std::string_view reply)
{
    if (!holds(reply, "200 OK"))
        return result(h, -1, 0), 0;
    if (h.kind == kIosInputRemove || h.kind == kIosMotionRemove) {
        // Input removal stops after two requests, event and server; motion removal also removes
        // the window.
        const int requests = h.kind == kIosInputRemove ? 2 : 3;
        if (++h.removeCounter1 < requests)
            return next(h), 0;
        return result(h, 0, 0), 0;
    }
    const auto b = body(reply);
    // Setup replies need a body that does not contain "Error".
    if (!b || holds(*b, "Error"))
        return result(h, -1, 0), 0;
    const bool motion = h.kind == kIosMotionSetup;
    int32_t& step = motion ? h.motionStep : h.inputStep;
    const int serverStep = motion ? 1 : 0;
    const int eventStep = motion ? 2 : 1;
    const int actionStep = motion ? 3 : 2;
    // Each step stores the number the camera gave the object it created: window M, server T or
    // event E. A missing number is stored as 0.
    if (motion && step == 0) {
        h.motionWindowNumber = numbered(*b, 'M').value_or(0);
    } else if (step == serverStep) {
        h.httpServerNumber = static_cast<uint32_t>(numbered(*b, 'T').value_or(0));
    } else if (step == eventStep) {
        h.eventNumber = numbered(*b, 'E').value_or(0);
    } else if (step == actionStep) {
        // The action step must answer "OK". It reports the same packed word that removal later
        // unpacks.
        if (!holds(*b, "OK"))
            return result(h, -1, 0), 0;
        uint32_t value
            = (static_cast<uint32_t>(h.eventNumber) & 0xFF) << 8 | (h.httpServerNumber & 0xFF) << 16;
        if (motion)
            value |= (static_cast<uint32_t>(h.motionWindowNumber) & 0xFF) << 24;
        return result(h, 0, value), 0;
    }
    // Window, server and event steps advance by one each.
    ++step;
    next(h);
    return 0;
}

// ---- Alinking (24) ----

int32_t alinkingOpen(IOSettingHandle& h, int32_t kind, int32_t queryKind)
{
    // Alinking accepts kinds from kIosInputSetup through kIosMotionRemove. The fixed slots are set
    // even when the open is refused: input uses event 0 and server 0, motion uses event 1 and
    // server 1.
    const int32_t r = openAs(h, kind, queryKind, kind >= kIosInputSetup && kind <= kIosMotionRemove);
    if (kind == kIosInputSetup)
        h.eventNumber = 0, h.httpServerNumber = 0;
    if (kind == kIosMotionSetup)
        h.eventNumber = 1, h.httpServerNumber = 1;
    return r;
}

int32_t alinkingComposeQuery(IOSettingHandle& h, std::string& path)
{
    // The motion query only checks that the display model property exists.
    return queryPath(h, path, "/param.cgi?action=list&group=Input.NbrOfInputs",
        "/param.cgi?action=list&group=Properties.Firmware.DisplayModel");
}

int32_t alinkingParseQuery(IOSettingHandle& h, std::string_view reply)
{
    IOSettingCapability c = capability(h);
    if (h.queryKind == kIosQueryInputs) {
        // This key includes the opening quote, so the count is read after "Input.NbrOfInputs=\"".
        c = inputCount(h, reply, "Input.NbrOfInputs=\"", 3);
    } else {
        c.supported = holds(reply, "Properties.Firmware.DisplayModel");
    }
    record(h, c);
    return 0;
}

std::string alinkingServer(const IOSettingHandle& h, const char* name)
{
    const unsigned s = h.httpServerNumber;
    const auto [address, port] = splitHost(h.host());
    // The server name is the given name followed by the slot number, so input slot 0 becomes
    // InputServer0.
    std::string out = format("/param.cgi?action=update&EventServers.HTTP.H%u.Name=%s%u", s, name, s);
    // Login, password and proxy fields are all sent empty.
    for (const char* field : { "Login", "Password", "Proxy", "ProxyPort", "ProxyLogin", "ProxyPassword" })
        out += format("&EventServers.HTTP.H%u.%s=", s, field);
    out += format("&EventServers.HTTP.H%u.Address=%s&EventServers.HTTP.H%u.Port=%s", s, address.c_str(), s,
        port.c_str());
    return out;
}

std::string alinkingEvent(const IOSettingHandle& h, bool motion)
{
    const int e = h.eventNumber;
    std::string out
        = format("/param.cgi?action=update&Event.E%d.Name=%s%d&Event.E%d.Type=T&Event.E%d.Enabled=yes"
                 "&Event.E%d.Active=no&Event.E%d.Priority=1",
            e, motion ? "MotionEvent" : "InputEvent", e, e, e, e, e);
    // Motion sets HWInputs to xxxx and SWInput to M0. Input leaves SWInput empty and appends its
    // own HWInputs at the end.
    out += motion ? format("&Event.E%d.HWInputs=xxxx&Event.E%d.SWInput=M0:/", e, e)
                  : format("&Event.E%d.SWInput=", e);
    for (const char* f : { "Weekdays=0000000", "Starttime=00:00", "Duration=00:00" })
        out += format("&Event.E%d.%s", e, f);
    // The file fields come before the trigger fields for motion and after them for inputs; the
    // field set itself is the same.
    if (motion) {
        for (const char* f : { "FileName=", "Suffix=", "MaxSequenceNumber=0" })
            out += format("&Event.E%d.%s", e, f);
    }
    for (const char* f : { "IncludePreTrigger=no", "PreTriggerSize=0", "IncludePostTrigger=no",
             "PostTriggerSize=0", "IncludeBestEffort=no", "BestEffortDuration=0" })
        out += format("&Event.E%d.%s", e, f);
    if (!motion) {
        for (const char* f : { "FileName=", "Suffix=", "MaxSequenceNumber=0" })
            out += format("&Event.E%d.%s", e, f);
    }
    out += format(
        "&Event.E%d.Actions.A0.Type=N&Event.E%d.Actions.A0.Protocol=HTTP&Event.E%d.Actions.A0.Server=H%u"
        "&Event.E%d.Actions.A0.Message=/%s?Message&Event.E%d.Actions.A0.CustomParams=%s",
        e, e, e, h.httpServerNumber, e, text(h.path()).c_str(), e, text(h.message()).c_str());
    if (!motion) {
        std::string pattern = "xxxx";
        // Inputs 0 to 3 set their position in "xxxx" to '1', so input 2 gives "xx1x". Any other
        // input keeps "xxxx".
        if (h.input() >= 0 && h.input() < 4)
            pattern[static_cast<std::size_t>(h.input())] = '1';
        out += format("&Event.E%d.HWInputs=%s", e, pattern.c_str());
    }
    return out;
}

int32_t alinkingComposeJob(IOSettingHandle& h, std::string& path)
{
    const bool motion = h.kind == kIosMotionSetup;
    switch (h.kind) {
    case kIosInputSetup:
    case kIosMotionSetup: {
        const int step = motion ? h.motionStep : h.inputStep;
        // Step 0 enables motion, or sets the input trigger (1 gives open, 2 gives closed, anything
        // else empty). Step 1 writes the server, and later steps write the event.
        if (step == 0)
            path = motion
                ? std::string("/param.cgi?action=update&Motion.Enable=enable&Motion.M0.Enable=enable")
                : format("/param.cgi?action=update&Input.I%d.Trig=%s", h.input(),
                    h.trigger() == 1       ? "open"
                        : h.trigger() == 2 ? "closed"
                                           : "");
        else if (step == 1)
            path = alinkingServer(h, motion ? "MotionServer" : "InputServer");
        else
            path = alinkingEvent(h, motion);
        return 0;
    }
    case kIosInputRemove:
    case kIosMotionRemove: {
        // This row packs its value as event (bits 0-7) and server (bits 8-15).
        const auto v = static_cast<uint32_t>(h.params.word(0));
        // A single request removes both the event and the HTTP server.
        path = format("/param.cgi?action=remove&group=Event.E%u&group=EventServers.HTTP.H%u", v & 0xFF,
            (v >> 8) & 0xFF);
        return 0;
    }
    default:
        return 1;
    }
}

int32_t alinkingParseJob(IOSettingHandle& h, std::string_view)
{
    // The reply is never read, so each step counts as successful.
    if (h.kind == kIosInputSetup || h.kind == kIosMotionSetup) {
        int32_t& step = h.kind == kIosMotionSetup ? h.motionStep : h.inputStep;
        if (step < 2) {
            ++step;
            return next(h), 0;
        }
        // The server goes in bits 8-15 and the event in bits 0-7. Input setup therefore reports
        // 0x0000 and motion setup 0x0101.
        return result(h, 0, (h.httpServerNumber & 0xFF) << 8 | (static_cast<uint32_t>(h.eventNumber) & 0xFF)),
               0;
    }
    return result(h, 0, 0), 0;
}

// ---- SYACIPH (17) ----

constexpr const char* kNvc = "/nvc-cgi/admin/param.cgi?action=";

int32_t syaciphOpen(IOSettingHandle& h, int32_t kind, int32_t queryKind)
{
    // SYACIPH refuses only output. Input setup starts at step 1; every other kind starts at 0.
    return openAs(h, kind, queryKind, kind != kIosOutput, kind == kIosInputSetup ? 1 : 0);
}

int32_t syaciphComposeQuery(IOSettingHandle& h, std::string& path)
{
    // The motion query writes MD enable=yes, and the reply must hold "#200".
    return queryPath(h, path, format("%slist&group=DIDO.DI.nbrofchannel", kNvc),
        format("%supdate&group=MD&enable=yes", kNvc));
}

int32_t syaciphParseQuery(IOSettingHandle& h, std::string_view reply)
{
    IOSettingCapability c = capability(h);
    if (h.queryKind == kIosQueryInputs) {
        // The count is read after "DIDO.DI.nbrofchannel=", with triggerMask 4.
        c = inputCount(h, reply, "DIDO.DI.nbrofchannel=", 4);
    } else {
        c.supported = holds(reply, "#200");
    }
    record(h, c);
    return 0;
}

int32_t syaciphComposeJob(IOSettingHandle& h, std::string& path)
{
    const auto [address, port] = splitHost(h.host());
    switch (h.kind) {
    case kIosInputSetup:
        // Input step 1 enables the HTTP rule for digital input; any other step writes notify slot
        // h0. The syntax is URL-encoded: %%20 prints %20 for a space, %%2f a slash, %%3f a
        // question mark and %%3D an equals sign.
        path = h.inputStep == 1
            ? format("%supdate&group=Event.Rule.di&http=yes", kNvc)
            : format("%supdate&group=Event.Notify.http.h0&enable=yes&name=DigitalInput&address=%s&port=%s"
                     "&syntaxformat=1&syntax=%%20%%2f%s%%3fmessage%%3D%s%%20&optionenable=no",
                kNvc, address.c_str(), port.c_str(), text(h.path()).c_str(), text(h.message()).c_str());
        return 0;
    case kIosMotionSetup: {
        static constexpr const char* kSteps[]
            = { "update&group=MD&enable=yes", "update&group=MD.Ch0&enable=yes",
                  "update&group=MD.Ch0.Z0&enable=yes", "update&group=Event.Rule.md&http=yes" };
        // Motion steps 0 to 3 take their parameters from kSteps; step 4 and later write notify
        // slot h3, where the equals sign after message is not encoded.
        if (h.motionStep < 4)
            path = format("%s%s", kNvc, kSteps[h.motionStep]);
        else
            path = format("%supdate&group=Event.Notify.http.h3&enable=yes&name=Motion&address=%s&port=%s"
                          "&syntaxformat=1&syntax=%%20%%2f%s%%3fmessage=%s%%20&optionenable=no",
                kNvc, address.c_str(), port.c_str(), text(h.path()).c_str(), text(h.message()).c_str());
        return 0;
    }
    case kIosInputRemove:
        path = format("%supdate&group=Event.Rule.di&http=no", kNvc);
        return 0;
    case kIosMotionRemove:
        path = format("%supdate&group=Event.Rule.md&http=no", kNvc);
        return 0;
    case kIosCleanUp:
        // Clean-up at step 0 turns off the digital-input rule, and at any other step the motion
        // rule.
        path = format("%supdate&group=Event.Rule.%s&http=no", kNvc, h.cleanUpStep == 0 ? "di" : "md");
        return 0;
    default:
        return 1;
    }
}

int32_t syaciphParseJob(IOSettingHandle& h, std::string_view reply)
{
    // Every SYACIPH job step needs "#200" in the reply.
    return steppedJob(h, holds(reply, "#200"), 2, 4, 1);
}

// ---- Sercomm (26) ----

int32_t sercommOpen(IOSettingHandle& h, int32_t kind, int32_t queryKind)
{
    // Sercomm accepts kinds from kIosInputSetup through kIosCleanUp, starting at step 0.
    return openAs(h, kind, queryKind, kind >= kIosInputSetup && kind <= kIosCleanUp);
}

int32_t sercommComposeQuery(IOSettingHandle& h, std::string& path)
{
    if (h.queryKind != kIosQueryInputs && h.queryKind != kIosQueryMotion)
        return 1;
    // Step 0 reads the utility query and step 1 the IO query.
    path = h.queryStep == 0 ? "/util/query.cgi" : "/io/query_io.cgi";
    return 0;
}

int32_t sercommParseQuery(IOSettingHandle& h, std::string_view reply)
{
    // Any reply without "200 OK" ends the query with -1, and a step-0 reply without "hostname"
    // ends it with -7.
    if (!holds(reply, "200 OK"))
        return result(h, -1, 0), 0;
    IOSettingCapability c = capability(h);
    if (h.queryStep == 0) {
        if (!holds(reply, "hostname"))
            return result(h, -7, 0), 0;
        // The motion query ends after step 0; only the inputs query reads the IO page.
        if (h.queryKind == kIosQueryMotion) {
            c.supported = 1;
            c.flag = 1;
            return record(h, c), 0;
        }
        h.queryStep = 1;
        return next(h), 0;
    }
    int count = 0;
    int last = 0;
    // Each input_N value of 0 or 1 counts as one input. Example: input_1=0 and input_2=5 gives one
    // input.
    for (const char* key : { "input_1=", "input_2=" }) {
        if (const auto v = numberAfter(reply, key)) {
            last = *v;
            if (last == 0 || last == 1)
                ++count;
        }
    }
    c.inputs = static_cast<int16_t>(count);
    c.supported = count != 0;
    c.triggerMask = 3;
    c.flag = 1;
    record(h, c);
    return 0;
}

int32_t sercommComposeJob(IOSettingHandle& h, std::string& path)
{
    const bool motion = h.kind == kIosMotionSetup;
    const int step = motion ? h.motionStep : h.inputStep;
    auto fileCgi = [&] {
        const auto [address, port] = splitHost(h.host());
        // The port is cut to at most four characters before it goes into proxy_no.
        return format(
            "/adm/file.cgi?h_net_http=1&h_method=1&http_url=http://%s/%s?Message=%s&proxy_no=%s&todo=save",
            address.c_str(), text(h.path()).c_str(), text(h.message()).c_str(), port.substr(0, 4).c_str());
    };
    switch (h.kind) {
    case kIosInputSetup:
        switch (step) {
        case 0:
            path = fileCgi();
            return 0;
        case 1: {
            const int t = h.trigger();
            // Step 1 needs trigger 1 or 2: trigger 1 gives type 2 and trigger 2 gives type 3. It
            // enables the chosen input and disables the other one.
            if (t != 1 && t != 2)
                return 1;
            const int type = t == 1 ? 2 : 3;
            path = h.input() == 0
                ? format("/adm/set_group.cgi?group=IO&in1_trigger=1&in1_type=%d&in2_trigger=0", type)
                : format("/adm/set_group.cgi?group=IO&in2_trigger=1&in2_type=%d&in1_trigger=0", type);
            return 0;
        }
        case 2:
            // The 1-based input number selects the event_inN field.
            path = format("/adm/set_group.cgi?group=EVENT&event_trigger=1&event_schedule=0&event_interval=0"
                          "&event_in%d=0,0,0,0,1",
                h.input() + 1);
            return 0;
        case 3:
            // Input setup ends by turning motion mode off.
            path = "/adm/set_group.cgi?group=MOTION&md_mode=0";
            return 0;
        default:
            return 1;
        }
    case kIosMotionSetup:
        switch (step) {
        case 0:
            path = fileCgi();
            return 0;
        case 1:
            path = "/adm/"
                   "set_group.cgi?group=MOTION&md_mode=1&md_switch1=1&md_switch2=0&md_switch3=0&md_switch4=0";
            return 0;
        case 2:
            path = "/adm/"
                   "set_group.cgi?group=EVENT&event_trigger=1&event_schedule=0&event_interval=0&event_mt=0,0,"
                   "0,0,1";
            return 0;
        case 3:
            // Motion step 3 reads the IO settings. Step 4 disables both inputs and is sent only
            // when sercommParseJob finds one enabled.
            path = "/adm/get_group.cgi?group=IO";
            return 0;
        case 4:
            path = "/adm/set_group.cgi?group=IO&in1_trigger=0&in2_trigger=0";
            return 0;
        default:
            return 1;
        }
    case kIosInputRemove:
    case kIosMotionRemove:
    case kIosCleanUp:
        path = "/adm/set_group.cgi?group=EVENT&event_trigger=0";
        return 0;
    default:
        return 1;
    }
}

int32_t sercommParseJob(IOSettingHandle& h, std::string_view reply)
{
    if (!holds(reply, "200 OK"))
        return result(h, -1, 0), 0;
    // A missing body is treated as empty, so every "OK" check on it fails.
    const auto b = body(reply).value_or(std::string_view {});
    if (h.kind == kIosInputRemove || h.kind == kIosMotionRemove || h.kind == kIosCleanUp)
        return result(h, holds(b, "OK") ? 0 : -1, 0), 0;
    const bool motion = h.kind == kIosMotionSetup;
    int32_t& step = motion ? h.motionStep : h.inputStep;
    // The step-0 reply must contain "description".
    if (step == 0 && !holds(b, "description"))
        return result(h, -1, 0), 0;
    // Every later step must answer OK, except motion step 3, which is a read.
    if (step > 0 && !(motion && step == 3) && !holds(b, "OK"))
        return result(h, -1, 0), 0;
    if (!motion && step == 3)
        return result(h, 0, 0), 0;
    if (motion && step == 3) {
        // If either input trigger is on, step 4 turns both off; otherwise the job ends at step 3.
        if (holds(b, "in1_trigger=1") || holds(b, "in2_trigger=1")) {
            step = 4;
            return next(h), 0;
        }
        return result(h, 0, 0), 0;
    }
    if (motion && step == 4)
        return result(h, 0, 0), 0;
    ++step;
    next(h);
    return 0;
}

// ---- Gemtek (14) ----

int32_t gemtekOpen(IOSettingHandle& h, int32_t kind, int32_t queryKind)
{
    // Gemtek accepts kinds from kIosInputSetup through kIosCleanUp. gemtekComposeJob builds
    // requests only for motion setup, motion removal and clean-up, and every other kind gets 1.
    const int32_t r = openAs(h, kind, queryKind, kind >= kIosInputSetup && kind <= kIosCleanUp);
    // Motion setup always uses region 1 in the region request.
    if (kind == kIosMotionSetup)
        h.motionWindowNumber = 1;
    return r;
}

int32_t gemtekComposeQuery(IOSettingHandle& h, std::string& path)
{
    // Only the motion query is answered; inputs return 1.
    if (h.queryKind != kIosQueryMotion)
        return 1;
    path = "/cgi-bin/event.cgi?action=getHttp";
    return 0;
}

int32_t gemtekParseQuery(IOSettingHandle& h, std::string_view reply)
{
    // A reply without HttpUrl ends the query with -7.
    if (!holds(reply, "HttpUrl"))
        return result(h, -7, 0), 0;
    IOSettingCapability c = capability(h);
    c.supported = 1;
    c.flag = 1;
    record(h, c);
    return 0;
}

int32_t gemtekComposeJob(IOSettingHandle& h, std::string& path)
{
    switch (h.kind) {
    case kIosMotionSetup:
        // Motion takes three steps: the HTTP target, then enabling the region, then the event
        // setting.
        if (h.motionStep == 0)
            path = format("/cgi-bin/event.cgi$action=setHttp&enabled=1&HttpUrl=%s/%s&Message=Message=%s",
                text(h.host()).c_str(), text(h.path()).c_str(), text(h.message()).c_str());
        else if (h.motionStep == 1)
            path = format(
                "/cgi-bin/motiondetection.cgi$action=set&enabled=1&channelIndex=1&region%d.enabled=1",
                h.motionWindowNumber);
        else
            path = "/cgi-bin/event.cgi$action=updateEventSetting&index=1&name=MD&eventID=196609&sched.type=0"
                   "&actions=http&enabled=1";
        return 0;
    case kIosMotionRemove:
    case kIosCleanUp:
        path = "/cgi-bin/event.cgi$action=updateEventSetting&index=1&actions=";
        return 0;
    default:
        return 1;
    }
}

int32_t gemtekParseJob(IOSettingHandle& h, std::string_view reply)
{
    // A step succeeds only when the status is "200 Ok" and the body says "successfully". A missing
    // body counts as empty and fails.
    if (!holds(reply, "200 Ok") || !holds(body(reply).value_or(""), "successfully"))
        return result(h, -1, 0), 0;
    if (h.kind == kIosMotionSetup && h.motionStep < 2) {
        ++h.motionStep;
        return next(h), 0;
    }
    return result(h, 0, 0), 0;
}

// ---- ACTi (9) ----

constexpr const char* kActi = "/cgi-bin/encoder?USER=<u>&PWD=<w>&";

int32_t actiComposeQuery(IOSettingHandle& h, std::string& path)
{
    if (h.queryKind != kIosQueryInputs && h.queryKind != kIosQueryMotion)
        return 1;
    // Step 0 reads HTTP_SERVER for both kinds. Step 1 reads system info for inputs or the motion
    // setting for motion.
    if (h.queryStep == 0)
        path = format("%sHTTP_SERVER", kActi);
    else
        path = h.queryKind == kIosQueryInputs ? "/cgi-bin/system?USER=<u>&PWD=<w>&SYSTEM_INFO"
                                              : format("%sMOTION_ENABLED", kActi);
    return 0;
}

bool actiError(std::string_view reply)
{
    return holds(reply, "Error:") || holds(reply, "ERROR:");
}

int32_t actiParseQuery(IOSettingHandle& h, std::string_view reply)
{
    IOSettingCapability c = capability(h);
    if (h.queryStep == 0) {
        // A step-0 error reports the default capability, which is unsupported.
        if (actiError(reply))
            return record(h, c), 0;
        h.queryStep = 1;
        return next(h), 0;
    }
    if (h.queryKind == kIosQueryInputs) {
        c.triggerMask = 3;
        // The count is read after "DI = "; a missing count gives 0 and no support.
        c.inputs = static_cast<int16_t>(numberAfter(reply, "DI = ").value_or(0));
        c.supported = c.inputs != 0;
    } else {
        c.supported = holds(reply, "MOTION_ENABLED=");
    }
    record(h, c);
    return 0;
}

std::string actiInputOff()
{
    // Inputs use event and server slot 2, and motion uses slot 1. Each off string disables both
    // the event and the server in one request.
    return format("%sEVENT_CONFIG=2,0,1234567,00:00,24:00,SCH,CMD1&HTTP_SERVER=2,0,,80,,,10", kActi);
}
std::string actiMotionOff()
{
    return format("%sEVENT_CONFIG=1,0,1234567,00:00,24:00,SCH,CMD1&HTTP_SERVER=1,0,,80,,,10", kActi);
}

int32_t actiComposeJob(IOSettingHandle& h, std::string& path)
{
    const auto [address, port] = splitHost(h.host());
    const std::string where = text(h.path()), message = text(h.message());
    switch (h.kind) {
    case kIosInputSetup: {
        // Trigger 2 gives level 1 and any other trigger gives 0. The 1-based input names both
        // EVENT_DIn and DIn.
        const int level = h.trigger() == 2 ? 1 : 0;
        path = format(
            "%sHTTP_SERVER=2,1,%s,%s,,,10&EVENT_RSPCMD2=1,/%s?Message=%s,/%s?Message=%s&EVENT_DI%d=%d,1"
            "&EVENT_CONFIG=2,1,1234567,00:00,24:00,DI%d,CMD1",
            kActi, address.c_str(), port.c_str(), where.c_str(), message.c_str(), where.c_str(),
            message.c_str(), h.input() + 1, level, h.input() + 1);
        return 0;
    }
    case kIosMotionSetup:
        path = format(
            "%sHTTP_SERVER=1,1,%s,%s,,,10&EVENT_RSPCMD1=1,/%s?Message=%s,/%s?Message=%s&MOTION_ENABLED=1"
            "&EVENT_CONFIG=1,1,1234567,00:00,24:00,MD1,CMD1",
            kActi, address.c_str(), port.c_str(), where.c_str(), message.c_str(), where.c_str(),
            message.c_str());
        return 0;
    default:
        // Every kind other than the two setups goes to switchOff with the slot-2 and slot-1 off
        // strings.
        return switchOff(h, path, actiInputOff(), actiMotionOff()) ? 0 : 1;
    }
}

int32_t actiParseJob(IOSettingHandle& h, std::string_view reply)
{
    // A step succeeds when neither capitalisation of the error marker appears.
    return steppedJob(h, !actiError(reply), 0, 0, 1);
}

} // namespace

std::span<const IOSettingBrandRow> moreIOSettingRows()
{
    // Each row holds the brand number, then open, parseQuery, composeQuery, parseJob and
    // composeJob, with each parser placed before its composer. Brands 3 and 29 share every PCC
    // function, 19 and 31 differ only in the Zavio H264 flag, and brand 9 opens through canonOpen.
    static const IOSettingBrandRow rows[] = {
        { 13, canonOpen, canonParseQuery, canonComposeQuery, canonParseJob, canonComposeJob },
        { 8, huntOpen, huntParseQuery, huntComposeQuery, huntParseJob, huntComposeJob },
        { 3, pccOpen, pccParseQuery, pccComposeQuery, pccParseJob, pccComposeJob },
        { 29, pccOpen, pccParseQuery, pccComposeQuery, pccParseJob, pccComposeJob },
        { 7, pssOpen, pssParseQuery, pssComposeQuery, pssParseJob, pssComposeJob },
        { 15, vivotekOpen, vivotekParseQuery, vivotekComposeQuery, vivotekParseJob, vivotekComposeJob },
        { 18, amtkOpen, amtkParseQuery, Amtk<kAmtkAxisPrefix>::composeQuery, amtkParseJob,
            Amtk<kAmtkAxisPrefix>::composeJob },
        { 33, amtkOpen, amtkParseQuery, Amtk<kAmtkConfigPrefix>::composeQuery, amtkParseJob,
            Amtk<kAmtkConfigPrefix>::composeJob },
        { 12, nticOpen, nticParseQuery, nticComposeQuery, nticParseJob, nticComposeJob },
        { 19, zavioOpen, zavioParseQuery, zavioComposeQuery, Zavio<false>::parseJob,
            Zavio<false>::composeJob },
        { 16, syacipmOpen, syacipmParseQuery, syacipmComposeQuery, syacipmParseJob, syacipmComposeJob },
        { 24, alinkingOpen, alinkingParseQuery, alinkingComposeQuery, alinkingParseJob, alinkingComposeJob },
        { 17, syaciphOpen, syaciphParseQuery, syaciphComposeQuery, syaciphParseJob, syaciphComposeJob },
        { 26, sercommOpen, sercommParseQuery, sercommComposeQuery, sercommParseJob, sercommComposeJob },
        { 14, gemtekOpen, gemtekParseQuery, gemtekComposeQuery, gemtekParseJob, gemtekComposeJob },
        { 31, zavioOpen, zavioParseQuery, zavioComposeQuery, Zavio<true>::parseJob, Zavio<true>::composeJob },
        { 9, canonOpen, actiParseQuery, actiComposeQuery, actiParseJob, actiComposeJob },
    };
    // The span views the function-local static array, which is built once and outlives every call.
    return rows;
}

} // namespace kernel::cgi::ios
