/*
 * Sends PTZ moves, zooms and fisheye-mode changes to a recorder through the CGI engine without
 * waiting, and completes them when the engine answers. Each request member checks its arguments,
 * then either builds an XML command document for sendXml or fills a Slots value for submit. submit
 * reserves one of 128 reusable request records and posts that record's address to the CGI module.
 * The engine answers on the client's own module, and messageThread finds the record or XML job by
 * that same address, frees it and calls the session's done routine. tableMutex_ guards the record
 * table, the in-flight count and the XML job list, which callers and the message thread share.
 */
#include "kernel/joystick/PtzCgiClient.h"

#include "kernel/cgi/CgiTransmit.h"
#include "kernel/cgi/HttpCompose.h"
#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace kernel::joystick {

namespace cgi = kernel::cgi;
namespace mct = kernel::mct;

namespace {

constexpr std::size_t kThreadStack = 64 * 1024;
// Each receive gives up after this long, so the message thread loops even when no reply arrives.
constexpr uint16_t kReceiveMs = 1000;
// A request in flight ends by the engine's time-out at the latest (20 s for XML commands).
constexpr auto kDrainLimit = std::chrono::seconds(25);
// The slot numbers below index the value fields of a CgiDeviceRequest; submit fills only the slots
// a Slots value carries.
constexpr int kPtzGroup = 6;
constexpr int kSlotSpeed = 8, kSlotDirection = 9, kSlotZoom = 10, kSlotTarget = 21, kSlotX = 22, kSlotY = 23,
              kSlotMode = 25, kSlotLens = 26, kSlotContMove = 27, kSlotContZoom = 28;
constexpr std::string_view kXmlPath = "/xmlcmd.cgi?type=action&xml=";

// Move directions are 0-8, zoom directions only 0 (in) or 1 (out), and speeds 1-10 for both.
bool validDirection(int d)
{
    return d >= 0 && d <= 8;
}
bool validZoom(int d)
{
    return d == 0 || d == 1;
}
bool validSpeed(int s)
{
    return s >= 1 && s <= 10;
}

// Escapes <, >, & and the double quote so a target text cannot change the document's structure;
// for example "A&B" becomes "A&amp;B".
std::string escapeXml(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A PTZ command document: the channel, a target unless it is empty, direction and speed, and
// a continuation mark when one is given.
std::string ptzDocument(
    int command, uint32_t channel, std::string_view target, int direction, int speed, std::optional<int> cont)
{
    // Example: command 12289, channel 2, no target, direction 3, speed 5 and no continuation give
    // <CMD ID="12289"><Param><CH>2</CH><Direction>3</Direction><Speed>5</Speed></Param></CMD>.
    std::string d
        = "<CMD ID=\"" + std::to_string(command) + "\"><Param><CH>" + std::to_string(channel) + "</CH>";
    if (!target.empty())
        d += "<Target>" + escapeXml(target) + "</Target>";
    d += "<Direction>" + std::to_string(direction) + "</Direction><Speed>" + std::to_string(speed)
        + "</Speed>";
    if (cont)
        d += "<Cont>" + std::to_string(*cont) + "</Cont>";
    return d + "</Param></CMD>";
}

constexpr int kMove = 12289;
constexpr int kZoom = 12290;

// The text is cut to kValueBytes - 1 characters before it is written. The int overload writes the
// decimal text, for example 7 as "7".
void put(cgi::CgiDeviceRequest& r, int slot, std::string_view text)
{
    cgi::putField(std::span<char>(r.values[slot], cgi::kValueBytes), text.substr(0, cgi::kValueBytes - 1));
}

void put(cgi::CgiDeviceRequest& r, int slot, int value)
{
    put(r, slot, std::to_string(value));
}

} // namespace

// Maps engine answers to the client's result codes: 0 stays 0, -2 becomes -3, -4, -5 and -6 pass
// through, and any other value becomes -2. For example, an engine -9 is reported as -2.
int translateCgiResult(int engineResult)
{
    switch (engineResult) {
    case 0:
        return 0;
    case -2:
        return -3;
    case -4:
    case -5:
    case -6:
        return engineResult;
    default:
        return -2;
    }
}

PtzCgiClient::~PtzCgiClient()
{
    stop();
}

// A second call on a started client returns 0 at once. The library and the framework are
// initialised before the engine. If the engine cannot start, both are undone here, because stop
// only tears down after engineStarted_ is set.
int PtzCgiClient::start()
{
    if (module_ != 0)
        return 0;
    mct::MCT_InitLibrary();
    mct::MCT_Init();
    if (cgi::CGI_Init(kRequestSlots) != 0) {
        mct::MCT_Deinit();
        mct::MCT_ShutdownLibrary();
        return kPtzcNoMemory;
    }
    // This is set before the module registers, so a failure below can call stop(), which also
    // shuts the engine and the framework down.
    engineStarted_ = true;
    const int id = mct::MCT_RegisterModule(mct::MCT_CLASS_CGI, 0);
    if (id <= 0) {
        stop();
        return kPtzcNoMemory;
    }
    module_ = static_cast<uint16_t>(id);
    // The thread receives on module_, so it can only start once registration has succeeded.
    if (!thread_.start("PTZC_CGIMessage", kThreadStack, [this] { messageThread(); })) {
        stop();
        return kPtzcNoMemory;
    }
    return 0;
}

// The steps run in order: wait for answers, quit and join the thread, shut the engine down, then
// clear the tables. Each step can be skipped, so the member also serves as the clean-up after a
// partly failed start and in the destructor.
void PtzCgiClient::stop()
{
    if (module_ != 0 && thread_.joinable()) {
        // Replies still due write into our records: wait for them, bounded by the
        // engine's own time-outs.
        const auto until = std::chrono::steady_clock::now() + kDrainLimit;
        // Polls every 20 ms and stops either when no template request or XML job remains or when
        // kDrainLimit has passed, whichever comes first.
        while (std::chrono::steady_clock::now() < until) {
            {
                std::lock_guard lock(tableMutex_);
                if (inFlight_ == 0 && xmlJobs_.empty())
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // MCT_QUIT is posted to our own module and retried every 100 ms until the queue accepts
        // it; only then can join return.
        while (mct::MCT_SendMessage(module_, mct::MCT_QUIT, 0, module_, 0, 0, nullptr, 0) != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        thread_.join();
    }
    if (engineStarted_) {
        cgi::CGI_DeInit();
        engineStarted_ = false;
        if (module_ != 0)
            mct::MCT_UnregisterModule(module_);
        module_ = 0;
        mct::MCT_Deinit();
        mct::MCT_ShutdownLibrary();
    }
    // Whatever the drain left behind is discarded. Resetting the sessions in the kept records
    // drops their references, so those sessions can be freed. The table is then ready for another
    // start.
    std::lock_guard lock(tableMutex_);
    xmlJobs_.clear();
    inFlight_ = 0;
    inUse_.fill(false);
    for (auto& r : requests_)
        if (r)
            r->session.reset();
}

PtzSessionRef PtzCgiClient::PTZC_OpenSession(std::string_view host, uint16_t port, std::string_view user,
    std::string_view password, uint32_t deviceType, uint32_t deviceChannel)
{
    // Host, user and password are cut to 255, 127 and 31 characters. The session keeps deviceType
    // and channel, starts in command form 0 (template) and uses the default time-out.
    if (host.empty() || port == 0 || module_ == 0)
        return nullptr;
    auto s = std::make_shared<PtzDeviceSession>();
    s->host = host.substr(0, 255);
    s->user = user.substr(0, 127);
    s->password = password.substr(0, 31);
    s->port = port;
    s->deviceType = deviceType;
    s->deviceChannel = deviceChannel;
    return s;
}

// A zoom tag sets the zoom slot; any other tag sets the direction slot. Both set the speed.
PtzCgiClient::Slots& PtzCgiClient::Slots::steer(uint32_t tag, int atSpeed, int toward)
{
    speed = atSpeed;
    (tag == kTagZoom ? zoom : direction) = toward;
    return *this;
}

PtzCgiClient::Slots& PtzCgiClient::Slots::aim(std::string_view at, int atX, int atY)
{
    target = at;
    x = atX;
    y = atY;
    return *this;
}

// XML is used only when the device type is 1 and the session's command form has been set to 1.
// Everything else goes as a template request.
bool PtzCgiClient::useXml(const PtzDeviceSession& s) const
{
    return s.deviceType == 1 && s.commandForm.load() == 1;
}

// Takes the lowest free slot. A record is created the first time its slot is used and is kept
// afterwards, so the address posted to the engine stays valid while the slot is in use. Returns
// null when all 128 slots are in use.
PtzCgiClient::Request* PtzCgiClient::takeRequest()
{
    for (int i = 0; i < kRequestSlots; ++i) {
        const auto k = static_cast<size_t>(i);
        if (inUse_[k])
            continue;
        if (!requests_[k]) {
            requests_[k] = std::make_unique<Request>();
            requests_[k]->slot = static_cast<uint16_t>(i);
        }
        Request& r = *requests_[k];
        // A reused record must not carry values, a session or a tag from its previous request.
        r.device = cgi::CgiDeviceRequest {};
        r.session.reset();
        r.tag = 0;
        inUse_[k] = true;
        return &r;
    }
    return nullptr;
}

void PtzCgiClient::freeRequest(Request* r)
{
    r->session.reset();
    // The slot is freed only when this record is the one held in the table for that slot.
    if (requests_[r->slot].get() == r)
        inUse_[r->slot] = false;
}

// Reserves a record and counts it under the lock, then copies the session's login and the given
// slots into the record, then posts the record's 8-byte address to the CGI module. If the post
// fails, both the count and the reservation are undone and -2 is returned.
int PtzCgiClient::submit(const PtzSessionRef& s, uint32_t tag, const Slots& v)
{
    if (module_ == 0)
        return kPtzcNotStarted;
    Request* r = nullptr;
    {
        std::lock_guard lock(tableMutex_);
        // This check on the in-flight count comes before the free-slot search in takeRequest, and
        // either one returns kPtzcTableFull.
        if (inFlight_ >= kRequestSlots)
            return kPtzcTableFull;
        r = takeRequest();
        if (!r)
            return kPtzcTableFull;
        ++inFlight_;
        r->session = s;
        r->tag = tag;
    }
    // The record is filled without the lock. Its inUse_ flag keeps other callers away, and the
    // engine only sees the record after the post below.
    cgi::CgiDeviceRequest& d = r->device;
    cgi::putField(std::span<char>(d.host), std::string_view(s->host));
    cgi::putField(std::span<char>(d.user), std::string_view(s->user));
    cgi::putField(std::span<char>(d.password), std::string_view(s->password));
    d.port = s->port;
    d.brandId = static_cast<int32_t>(s->deviceType);
    d.channel = static_cast<int32_t>(s->deviceChannel);
    d.setFlag = 1;
    d.group = kPtzGroup;
    d.timeoutSeconds = s->timeoutSeconds;
    if (v.speed)
        put(d, kSlotSpeed, *v.speed);
    if (v.direction)
        put(d, kSlotDirection, *v.direction);
    if (v.zoom)
        put(d, kSlotZoom, *v.zoom);
    if (!v.target.empty())
        put(d, kSlotTarget, v.target);
    // A coordinate of -1 means no point, so its slot is left empty; a target text goes in its own
    // slot.
    if (v.x && *v.x != -1)
        put(d, kSlotX, *v.x);
    if (v.y && *v.y != -1)
        put(d, kSlotY, *v.y);
    if (!v.mode.empty())
        put(d, kSlotMode, v.mode);
    if (v.lens)
        put(d, kSlotLens, *v.lens);
    if (v.contMove)
        put(d, kSlotContMove, *v.contMove ? "1" : "0");
    if (v.contZoom)
        put(d, kSlotContZoom, *v.contZoom ? "1" : "0");
    // The engine receives only this address. completeRequest later matches the reply's request
    // field against the same value.
    const auto address = reinterpret_cast<uint64_t>(&d);
    if (mct::MCT_SendMessage(
            module_, mct::CGI_MSG_REQUEST, 0, cgi::CGI_GetModuleID(), 0, 0, &address, sizeof address)
        != 0) {
        std::lock_guard lock(tableMutex_);
        --inFlight_;
        freeRequest(r);
        return kPtzcNoMemory;
    }
    return kPtzcOk;
}

int PtzCgiClient::sendXml(const PtzSessionRef& s, const std::string& document)
{
    if (module_ == 0)
        return kPtzcNotStarted;
    // An empty result from percentEncode is reported as a bad argument, and nothing is queued.
    const auto encoded = cgi::percentEncode(document);
    if (!encoded)
        return kPtzcBadArgument;
    // The job is listed before the request is sent, so an answer that arrives at once can be
    // found. The list holds unique_ptrs, so raw, its transmit record and its reply buffer keep
    // their addresses while other jobs come and go.
    auto job = std::make_unique<XmlJob>();
    job->session = s;
    XmlJob* raw = job.get();
    {
        std::lock_guard lock(tableMutex_);
        xmlJobs_.push_back(std::move(job));
    }
    const std::string path = std::string(kXmlPath) + *encoded;
    if (cgi::CGI_SendTransmitRequest(raw->transmit, module_, s->host, s->port, s->user, s->password, path,
            raw->reply.data(), kXmlReplyBytes, 0)
        != 0) {
        std::lock_guard lock(tableMutex_);
        // A refused send removes the job again, and with it the job's reference to the session.
        xmlJobs_.remove_if([raw](const auto& j) { return j.get() == raw; });
        return kPtzcNoMemory;
    }
    return kPtzcOk;
}

int PtzCgiClient::PTZC_MoveStep(
    const PtzSessionRef& s, std::string_view target, int speed, int direction, int x, int y)
{
    // A step must have a valid direction and speed. In the XML form the target is placed in the
    // document, and the x and y coordinates are not sent.
    if (!s || !validDirection(direction) || !validSpeed(speed))
        return kPtzcBadArgument;
    if (useXml(*s))
        return sendXml(s, ptzDocument(kMove, s->deviceChannel, target, direction, speed, {}));
    return submit(s, kTagMove, Slots {}.steer(kTagMove, speed, direction).aim(target, x, y));
}

int PtzCgiClient::PTZC_MoveContinuous(
    const PtzSessionRef& s, int speed, int direction, int moving, std::string_view target, int x, int y)
{
    // A stop (moving 0) is not checked for direction or speed. In the template form it carries
    // only the continuous-move flag, which is true only for moving 1.
    if (!s || (moving != 0 && (!validDirection(direction) || !validSpeed(speed))))
        return kPtzcBadArgument;
    if (useXml(*s)) {
        if (!target.empty())
            return sendXml(s, ptzDocument(kMove, s->deviceChannel, target, direction, speed, {}));
        // Without a target, the continuation mark is 1 while moving and 2 for a stop. Example:
        // moving 0, direction 3, speed 5 sends <Cont>2</Cont>.
        return sendXml(s, ptzDocument(kMove, s->deviceChannel, {}, direction, speed, moving != 0 ? 1 : 2));
    }
    Slots v;
    if (moving != 0)
        v.steer(kTagMove, speed, direction).aim(target, x, y);
    v.contMove = moving == 1;
    return submit(s, kTagMove, v);
}

int PtzCgiClient::PTZC_FisheyeMoveStep(const PtzSessionRef& s, int direction, int speed, int lens)
{
    if (!s || !validDirection(direction) || !validSpeed(speed))
        return kPtzcBadArgument;
    if (useXml(*s))
        return sendXml(s, ptzDocument(kMove, s->deviceChannel, std::to_string(lens), direction, speed, {}));
    Slots v;
    v.steer(kTagMove, speed, direction).lens = lens;
    return submit(s, kTagMove, v);
}

int PtzCgiClient::PTZC_FisheyeMoveContinuous(
    const PtzSessionRef& s, int speed, int direction, int lens, int moving)
{
    if (!s || (moving != 0 && (!validDirection(direction) || !validSpeed(speed))))
        return kPtzcBadArgument;
    if (useXml(*s))
        return sendXml(s, ptzDocument(kMove, s->deviceChannel, std::to_string(lens), direction, speed, {}));
    Slots v;
    if (moving != 0)
        v.steer(kTagMove, speed, direction);
    v.lens = lens;
    v.contMove = moving == 1;
    return submit(s, kTagMove, v);
}

int PtzCgiClient::PTZC_ZoomStep(
    const PtzSessionRef& s, int direction, int speed, std::string_view target, int x, int y)
{
    // Zooms accept only direction 0 or 1. Their XML documents carry no target.
    if (!s || !validZoom(direction) || !validSpeed(speed))
        return kPtzcBadArgument;
    if (useXml(*s))
        return sendXml(s, ptzDocument(kZoom, s->deviceChannel, {}, direction, speed, {}));
    return submit(s, kTagZoom, Slots {}.steer(kTagZoom, speed, direction).aim(target, x, y));
}

int PtzCgiClient::PTZC_ZoomContinuous(
    const PtzSessionRef& s, int speed, int direction, int moving, std::string_view target, int x, int y)
{
    if (!s || (moving != 0 && (!validZoom(direction) || !validSpeed(speed))))
        return kPtzcBadArgument;
    if (useXml(*s))
        return sendXml(s, ptzDocument(kZoom, s->deviceChannel, {}, direction, speed, speed < 0 ? 2 : 1));
    Slots v;
    if (moving != 0)
        v.steer(kTagZoom, speed, direction);
    v.contZoom = moving == 1;
    v.aim(target, x, y);
    return submit(s, kTagZoom, v);
}

int PtzCgiClient::PTZC_FisheyeZoomStep(const PtzSessionRef& s, int direction, int speed, int lens)
{
    if (!s || !validZoom(direction) || !validSpeed(speed))
        return kPtzcBadArgument;
    if (useXml(*s))
        return sendXml(s, ptzDocument(kZoom, s->deviceChannel, {}, direction, speed, {}));
    Slots v;
    v.steer(kTagZoom, speed, direction).lens = lens;
    return submit(s, kTagZoom, v);
}

int PtzCgiClient::PTZC_FisheyeZoomContinuous(
    const PtzSessionRef& s, int speed, int direction, int lens, int moving)
{
    if (!s || (moving != 0 && (!validZoom(direction) || !validSpeed(speed))))
        return kPtzcBadArgument;
    if (useXml(*s))
        return sendXml(s, ptzDocument(kZoom, s->deviceChannel, {}, direction, speed, {}));
    Slots v;
    if (moving != 0)
        v.steer(kTagZoom, speed, direction);
    v.lens = lens;
    v.contZoom = moving == 1;
    return submit(s, kTagZoom, v);
}

// Always sent as a template request carrying only the mode slot. It completes with kTagFisheye,
// which the joystick driver does not count as a move.
int PtzCgiClient::PTZC_SetFisheyeMode(const PtzSessionRef& s, std::string_view mode)
{
    if (!s || mode.empty())
        return kPtzcBadArgument;
    Slots v;
    v.mode = mode;
    return submit(s, kTagFisheye, v);
}

int PtzCgiClient::inFlight() const
{
    std::lock_guard lock(tableMutex_);
    return inFlight_;
}

int PtzCgiClient::slotsInUse() const
{
    std::lock_guard lock(tableMutex_);
    int n = 0;
    for (bool b : inUse_)
        n += b ? 1 : 0;
    return n;
}

std::size_t PtzCgiClient::xmlInFlight() const
{
    std::lock_guard lock(tableMutex_);
    return xmlJobs_.size();
}

// Called with tableMutex_ held; the count never goes below 0.
void PtzCgiClient::lowerInFlight()
{
    if (inFlight_ > 0)
        --inFlight_;
}

// Finds the in-use record whose device field has this address. The in-flight count is lowered even
// when no record matches. The done routine is called after the lock is released, so it may submit
// new requests without blocking on tableMutex_.
void PtzCgiClient::completeRequest(uint64_t address, int result)
{
    PtzSessionRef session;
    uint32_t tag = 0;
    {
        std::lock_guard lock(tableMutex_);
        Request* found = nullptr;
        for (auto& r : requests_)
            if (r && reinterpret_cast<uint64_t>(&r->device) == address && inUse_[r->slot])
                found = r.get();
        lowerInFlight();
        if (!found)
            return;
        session = found->session;
        tag = found->tag;
        freeRequest(found);
    }
    if (session && session->done)
        session->done(result, tag);
}

// Removes the job with this transmit address under the lock. The engine may still hold the
// transmit record, so the member waits, bounded by 5000, for the engine to release it; only then
// does the job, with its reply buffer, go out of scope.
void PtzCgiClient::completeXml(uint64_t address, int result)
{
    std::unique_ptr<XmlJob> job;
    {
        std::lock_guard lock(tableMutex_);
        for (auto it = xmlJobs_.begin(); it != xmlJobs_.end(); ++it) {
            if (reinterpret_cast<uint64_t>(&(*it)->transmit) == address) {
                job = std::move(*it);
                xmlJobs_.erase(it);
                break;
            }
        }
    }
    if (!job)
        return;
    cgi::CGI_WaitRequestFree(&job->transmit, 5000);
    // Whatever the command was, an XML command completes as a move.
    if (job->session && job->session->done)
        job->session->done(result, kTagMove);
}

// Runs until MCT_QUIT. Each answer is decoded into a CgiReply, its result is translated, and the
// request's address is passed to the matching completion member.
void PtzCgiClient::messageThread()
{
    uint8_t buffer[64];
    for (;;) {
        // The length goes in as the buffer size and comes back as the length of the received
        // message.
        uint16_t length = sizeof buffer;
        const uint16_t code = mct::MCT_ReceiveMessage(module_, nullptr, buffer, &length, kReceiveMs);
        if (code == mct::MCT_QUIT)
            return;
        // A code of 0 and a message longer than the buffer carry nothing to complete, so they are
        // skipped.
        if (code == 0 || length > sizeof buffer)
            continue;
        cgi::CgiReply reply;
        if (!cgi::CgiReply::decode({ buffer, length }, reply))
            continue;
        const int result = translateCgiResult(reply.result);
        switch (code) {
        // An accepted request (result 0) is still waiting for its DONE answer and is left alone.
        case mct::CGI_MSG_REQUEST_ACCEPT:
            // A refused request gets no final answer: it ends here.
            if (reply.result != 0)
                completeRequest(reply.request, result);
            break;
        case mct::CGI_MSG_REQUEST_DONE:
            completeRequest(reply.request, result);
            break;
        case mct::CGI_MSG_TRANSMIT_ACCEPT:
            // Likewise a refused XML command: without this its job and the session's
            // reference would stay, and the driver's count of outstanding moves with them.
            if (reply.result != 0)
                completeXml(reply.request, result);
            break;
        case mct::CGI_MSG_TRANSMIT_DONE:
            completeXml(reply.request, result);
            break;
        default:
            break;
        }
    }
}

} // namespace kernel::joystick
