/*
 * Runs the engine module. A reference-counted init registers one message module, starts the
 * template core and starts a message thread. The send path for URL fetches hands the module only
 * the request record's address. The message thread passes every message except fetch requests to
 * CgiCore; for each fetch it answers accept and starts one CGI_Transfer thread, which runs a
 * libcurl GET straight into the requester's buffer and then sends the done answer. A set of held
 * record addresses is filled at send time and emptied just before each final answer, so a
 * requester can wait on CGI_WaitRequestFree until the engine stops touching its record.
 */
#include "kernel/cgi/CgiTransmit.h"

#include "kernel/cgi/HttpCompose.h"
#include "kernel/mct/MessageCodes.h"

#include "kernel/base/Thread.h"
#include "kernel/mct/MessageFramework.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>

namespace kernel::cgi {
namespace {

bool copyText(char* field, std::size_t size, std::string_view text)
{
    // Adapts an array and its size to putField's span; the same refusal rules apply.
    return putField({ field, size }, text);
}

// A host name, an IPv4 address or a bracketed IPv6 address: nothing that could change
// what the URL means.
bool plainHost(std::string_view host)
{
    if (host.empty())
        return false;
    // A leading '[' selects the IPv6 form, which must end in ']' and holds only hex digits, colons
    // and dots. Any other host may hold only letters, digits, '.', '-' and '_', so '/', '@', '?'
    // or a port never enter the URL through it.
    if (host.front() == '[')
        return host.back() == ']'
            && host.find_first_not_of("[]0123456789abcdefABCDEF:.") == std::string_view::npos;
    return host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_")
        == std::string_view::npos;
}

// One running fetch. received counts bytes placed in the requester's buffer, and full records that
// a callback ran out of room. finished is set as the thread's last step, so the message thread may
// then join the thread and delete the Transfer.
struct Transfer {
    CgiTransmitRequest* request = nullptr;
    uint16_t replyTo = 0;
    uint32_t received = 0;
    bool full = false;
    std::atomic<bool> finished { false };
    base::Thread thread;
};

// Process-wide state behind the CGI_ functions. mutex serialises the API calls that change refs,
// slots, moduleId, settings and core; heldMutex alone guards held.
struct Engine {
    std::mutex mutex;
    // Counts nested successful CGI_Init calls; only the first starts anything and only the last
    // CGI_DeInit stops it.
    int refs = 0;
    int slots = 8;
    uint16_t moduleId = 0;
    std::atomic<uint32_t> defaultTimeout { 20 };
    base::Thread thread;
    std::list<std::unique_ptr<Transfer>> transfers; // touched by the engine's thread only
    std::mutex heldMutex;
    std::condition_variable heldChanged;
    std::set<const CgiTransmitRequest*> held; // from the send until the final reply
    CgiEngineSettings settings; // of the next start
    std::unique_ptr<CgiCore> core; // template work; touched by the message thread and Init/DeInit
};

Engine& engine()
{
    static Engine e;
    return e;
}

// A null request empties the whole set at shutdown. Waiters are woken in either case.
void release(Engine& e, const CgiTransmitRequest* request)
{
    {
        std::lock_guard lock(e.heldMutex);
        if (request)
            e.held.erase(request);
        else
            e.held.clear();
    }
    e.heldChanged.notify_all();
}

std::array<uint8_t, CgiReply::kBytes> encodeReply(int32_t result, const CgiTransmitRequest* request)
{
    CgiReply r;
    r.result = result;
    r.requester = request->requester;
    // The record's address travels as a 64-bit number so the requester can match each answer to
    // the record it sent.
    r.request = reinterpret_cast<uint64_t>(request);
    std::array<uint8_t, CgiReply::kBytes> payload {};
    r.encode(payload);
    return payload;
}

void send(uint16_t from, uint16_t to, uint16_t code, std::span<const uint8_t> payload)
{
    // Tries up to 52 times, 10 ms apart (about half a second). After that it gives up without
    // reporting, and the answer is lost.
    for (int attempt = 0; attempt <= 51; ++attempt) {
        if (mct::MCT_SendMessage(
                from, code, 0, to, 0, 0, payload.data(), static_cast<uint16_t>(payload.size()))
            == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void reply(uint16_t from, uint16_t to, uint16_t code, int32_t result, const CgiTransmitRequest* request)
{
    send(from, to, code, encodeReply(result, request));
}

// The final reply: the request is let go before the reply leaves, so a requester that
// has the reply may reuse or free its request at once.
void finish(
    Engine& e, uint16_t from, uint16_t to, uint16_t code, int32_t result, const CgiTransmitRequest* request)
{
    // The payload is encoded while the record is still held; after release the requester may
    // already be changing it.
    const auto payload = encodeReply(result, request);
    release(e, request);
    send(from, to, code, payload);
}

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // A new status line starts a new response (after an authentication challenge, say):
    // only the last response is kept.
    if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0)
        t->received = 0;
    // Each header line must fit whole. One that does not sets full, and returning 0 makes libcurl
    // abort the transfer.
    const uint32_t room = t->request->bufferSize - t->received;
    if (n > room) {
        t->full = true;
        return 0;
    }
    std::memcpy(t->request->buffer + t->received, data, n);
    t->received += static_cast<uint32_t>(n);
    return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const uint32_t room = t->request->bufferSize - t->received;
    // A body chunk is copied as far as it fits: with 100 bytes of room, a 300-byte chunk keeps
    // 100, and the transfer is then aborted.
    const size_t take = std::min<size_t>(n, room);
    std::memcpy(t->request->buffer + t->received, data, take);
    t->received += static_cast<uint32_t>(take);
    if (take < n) {
        t->full = true;
        return 0; // aborts the transfer
    }
    return n;
}

int runTransfer(Transfer& t, uint32_t defaultTimeout)
{
    CgiTransmitRequest& r = *t.request;
    // A missing or empty buffer is reported as full before anything connects.
    if (!r.buffer || r.bufferSize == 0)
        return kCgiBufferFull;
    CURL* curl = curl_easy_init();
    if (!curl)
        return kCgiTransferError;
    const std::string url = "http://" + std::string(r.address) + ":" + std::to_string(r.httpPort) + r.path;
    // The request's own timeout wins; 0 falls back to the engine default, which
    // CGI_SetDefaultTimeout keeps above 0.
    const long timeout = r.timeoutSeconds ? r.timeoutSeconds : defaultTimeout;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only plain http is allowed and redirects are not followed, so a 302 reply lands in the
    // buffer as it came.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    // Transfers run on their own threads, so libcurl must not use signals for its time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // Credentials are set only when a user is given. libcurl answers a Basic or Digest challenge,
    // which is why onHeader restarts at a second status line.
    if (r.user[0] != '\0') {
        curl_easy_setopt(curl, CURLOPT_USERNAME, r.user);
        curl_easy_setopt(curl, CURLOPT_PASSWORD, r.password);
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    }
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    // On a full buffer, bufferSize keeps the room the caller gave; it is replaced by the received
    // count only for 0 or -5.
    if (t.full)
        return kCgiBufferFull;
    r.bufferSize = t.received;
    return code == CURLE_OK ? kCgiOk : kCgiTransferError;
}

bool fetchFits(const CgiTransmitRequest& r)
{
    // Composes the request text the way the engine would send it and checks that it fits
    // kRequestTextBytes. The host and leading-slash checks are repeated on the record as it
    // arrived by address.
    const auto text = composeText("GET", fieldText(r.path), fieldText(r.user), fieldText(r.password),
        fieldText(r.address), "", "", kRequestTextBytes);
    return text.has_value() && plainHost(fieldText(r.address)) && fieldText(r.path).starts_with('/');
}

void reapFinished(Engine& e)
{
    for (auto it = e.transfers.begin(); it != e.transfers.end();) {
        // Only threads that already set finished are joined, so reaping never waits on a fetch in
        // progress.
        if ((*it)->finished.load()) {
            (*it)->thread.join();
            it = e.transfers.erase(it);
        } else {
            ++it;
        }
    }
}

void engineLoop(Engine& e, uint16_t moduleId, int slots, CgiCore& core)
{
    uint8_t payload[1024];
    while (true) {
        uint16_t source = 0;
        uint16_t length = sizeof payload;
        // Waits at most 50 ms, so finished transfers are reaped even when no message arrives.
        const uint16_t code = mct::MCT_ReceiveMessage(moduleId, &source, payload, &length, 50);
        reapFinished(e);
        if (code == mct::MCT_QUIT)
            break;
        if (code == 0) {
            // A 0 code means nothing arrived; the loop also ends once the framework stops running.
            if (!mct::MCT_IsRunning())
                break;
            continue;
        }
        if (length > sizeof payload) { // not taken: drop it
            mct::MCT_PeekMessage(moduleId, nullptr, nullptr, nullptr);
            continue;
        }
        if (code != mct::CGI_MSG_TRANSMIT_REQUEST) {
            core.onMessage(code, source, { payload, length });
            continue;
        }
        // A fetch request's payload is exactly the record's 64-bit address; anything else is
        // ignored, and no answer is sent.
        if (length != sizeof(uint64_t))
            continue;
        uint64_t address = 0;
        std::memcpy(&address, payload, sizeof address);
        auto* request = reinterpret_cast<CgiTransmitRequest*>(address);
        if (!request)
            continue;
        if (static_cast<int>(e.transfers.size()) >= slots) {
            // A full set of slots and a compose failure are final answers on the accept code, so
            // the record is released at once and no done answer follows.
            finish(e, moduleId, source, mct::CGI_MSG_TRANSMIT_ACCEPT, kCgiNoSlot, request);
            continue;
        }
        // A request that could not be sent whole is refused before anything connects.
        if (!fetchFits(*request)) {
            finish(e, moduleId, source, mct::CGI_MSG_TRANSMIT_ACCEPT, kCgiComposeFailed, request);
            continue;
        }
        auto t = std::make_unique<Transfer>();
        t->request = request;
        t->replyTo = source;
        Transfer* raw = t.get();
        // The default timeout is read now, so a later CGI_SetDefaultTimeout does not change a
        // fetch that is already accepted.
        const uint32_t timeout = e.defaultTimeout.load();
        // Accept is sent before the thread starts, so the requester always sees accept ahead of
        // done.
        reply(moduleId, source, mct::CGI_MSG_TRANSMIT_ACCEPT, kCgiOk, request);
        // The thread works on the requester's record until finish releases it. It sets finished
        // last, so reapFinished never frees a Transfer still in use.
        const bool started = raw->thread.start("CGI_Transfer", 256 * 1024, [&e, raw, moduleId, timeout] {
            const int result = runTransfer(*raw, timeout);
            finish(e, moduleId, raw->replyTo, mct::CGI_MSG_TRANSMIT_DONE, result, raw->request);
            raw->finished.store(true);
        });
        if (!started) {
            // An accepted request whose thread cannot start still gets its single done answer,
            // with -5.
            finish(e, moduleId, source, mct::CGI_MSG_TRANSMIT_DONE, kCgiTransferError, request);
            continue;
        }
        e.transfers.push_back(std::move(t));
    }
    // On quit every running fetch is joined, so CGI_DeInit waits until each one completes or times
    // out.
    for (auto& t : e.transfers)
        t->thread.join();
    e.transfers.clear();
    release(e, nullptr); // requests still queued are dropped with the module
}

} // namespace

// Takes effect at the next first CGI_Init; a running engine keeps the settings it started with.
void CGI_Configure(CgiEngineSettings settings)
{
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    e.settings = std::move(settings);
}

int CGI_Init(int slots, int, std::span<const int> brandIds)
{
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    // Nested calls only count up; their slots and brand lists are ignored.
    if (e.refs > 0) {
        ++e.refs;
        return 0;
    }
    CgiEngineSettings settings = e.settings;
    // Zero or negative slots mean 8, for the core's capacity and for the fetch slots alike.
    settings.capacity = slots > 0 ? slots : 8;
    if (!settings.debug)
        settings.debug
            = [](std::string_view text) { std::fprintf(stderr, "%.*s\n", int(text.size()), text.data()); };
    BrandTable table = BrandTable::load(compiledBrandTexts(), brandIds, settings.debug);
    // An empty brand table refuses the whole start.
    if (table.brands().empty())
        return -1;
    mct::MCT_Init();
    // curl_global_init runs once per process; if it fails, that result is kept and every later
    // start fails as well.
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!curlReady)
        return -1;
    const int id = mct::MCT_RegisterModule(mct::MCT_CLASS_CGI, 0);
    if (id <= 0) {
        mct::MCT_Deinit();
        return -1;
    }
    e.slots = slots > 0 ? slots : 8;
    e.moduleId = static_cast<uint16_t>(id);
    const uint16_t moduleId = e.moduleId;
    const int n = e.slots;
    e.core = std::make_unique<CgiCore>(std::move(settings), std::move(table), moduleId);
    CgiCore* core = e.core.get();
    // The core starts before the message thread, so no message reaches a core that has not
    // started. If either start fails, the core is destroyed, the module is unregistered and refs
    // stays 0.
    if (!core->start() || !e.thread.start("CGI_Message", 163840, [&e, moduleId, n, core] {
            engineLoop(e, moduleId, n, *core);
        })) {
        e.core.reset();
        mct::MCT_UnregisterModule(moduleId);
        mct::MCT_Deinit();
        e.moduleId = 0;
        return -1;
    }
    e.refs = 1;
    return 0;
}

int CGI_DeInit()
{
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    if (e.refs == 0)
        return -1;
    if (--e.refs > 0)
        return 0;
    e.core->stop(); // a message thread waiting for a record gives up now
    // The quit message ends engineLoop, which joins running fetches first. The core is reset only
    // after the join because the loop still calls into it.
    mct::MCT_SendMessage(0, mct::MCT_QUIT, 0, e.moduleId, 0, 0, nullptr, 0);
    e.thread.join();
    e.core.reset();
    mct::MCT_UnregisterModule(e.moduleId);
    e.moduleId = 0;
    mct::MCT_Deinit();
    return 0;
}

uint16_t CGI_GetModuleID()
{
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    return e.moduleId;
}

void CGI_SetDefaultTimeout(uint32_t seconds)
{
    // 0 selects the built-in 20 seconds, so the default is never 0.
    engine().defaultTimeout.store(seconds > 0 ? seconds : 20);
}

int CGI_SendTransmitRequest(CgiTransmitRequest& request, uint16_t sourceModule, std::string_view address,
    uint16_t httpPort, std::string_view user, std::string_view password, std::string_view path,
    uint8_t* buffer, uint32_t bufferSize, uint64_t requester)
{
    // The record is cleared first, so a refused call still leaves it zeroed.
    request = CgiTransmitRequest {};
    // Refuses bad hosts, fields that do not fit and paths not starting with '/' before anything is
    // queued; for example, a 32-character password does not fit the 32-byte field.
    if (!plainHost(address) || !copyText(request.address, sizeof request.address, address)
        || !copyText(request.user, sizeof request.user, user)
        || !copyText(request.password, sizeof request.password, password)
        || !copyText(request.path, sizeof request.path, path) || path.empty() || path.front() != '/') {
        std::printf("ERROR send message\n");
        return -1;
    }
    request.httpPort = httpPort;
    request.buffer = buffer;
    request.bufferSize = bufferSize;
    request.requester = requester;
    const uint64_t address64 = reinterpret_cast<uint64_t>(&request);
    Engine& e = engine();
    {
        std::lock_guard lock(e.heldMutex);
        // The record is marked held before the send. If it were marked after, the final answer's
        // release could run first and leave the record held forever.
        e.held.insert(&request);
    }
    const int result = mct::MCT_SendMessage(sourceModule, mct::CGI_MSG_TRANSMIT_REQUEST, 0, CGI_GetModuleID(),
        0, 0, &address64, sizeof address64);
    // A failed send means no answer will come, so the hold is dropped here.
    if (result != 0) {
        release(e, &request);
        std::printf("ERROR send message\n");
    }
    return result;
}

bool CGI_WaitRequestFree(const CgiTransmitRequest* request, uint32_t timeoutMs)
{
    Engine& e = engine();
    std::unique_lock lock(e.heldMutex);
    // True once the record is not held, including when it never was; false when the timeout passes
    // first.
    return e.heldChanged.wait_for(
        lock, std::chrono::milliseconds(timeoutMs), [&] { return e.held.count(request) == 0; });
}

} // namespace kernel::cgi
