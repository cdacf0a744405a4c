#pragma once
// Camera event-server set-up: per brand, the HTTP requests that make a camera call an
// address when an input changes or motion is seen, that take it away again, drive an
// output, or ask what the camera can do. The rows only compose request paths and judge
// replies; IOSettingDriver sends them through the engine's URL fetch, one after another.
// Nothing in the system starts a run yet.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kernel::cgi {

enum IOSettingKind : int32_t {
    kIosInputSetup = 1,
    kIosInputRemove = 2,
    kIosOutput = 3,
    kIosMotionSetup = 4,
    kIosMotionRemove = 5,
    kIosCleanUp = 6,
    kIosKeepAlive = 17,
};
enum IOSettingQueryKind : int32_t { kIosQueryInputs = 1, kIosQueryMotion = 2 };

// The requester's 328-byte parameter block; its layout depends on the kind.
struct IOSettingParams {
    static constexpr std::size_t kBytes = 328;
    std::array<char, kBytes> raw {};

    // Kind 1: input (0-based), trigger condition (1 open, 2 close, 4 change), notify host,
    // path and message.
    static IOSettingParams input(int32_t input, int32_t trigger, std::string_view host, std::string_view path,
        std::string_view message);
    // Kinds 4 and 17: notify host, path and message.
    static IOSettingParams motion(std::string_view host, std::string_view path, std::string_view message);
    // Kind 3: output (0-based) and state (0 off, 1 on).
    static IOSettingParams output(int32_t output, int32_t state);
    // Kinds 2 and 5: the value the set-up reported.
    static IOSettingParams removal(uint32_t value);

    int32_t word(int index) const;
    std::string_view text(std::size_t offset, std::size_t size) const;
};

struct IOSettingCapability {
    int32_t reserved = 0;
    int32_t queryKind = 0;
    int16_t supported = 0;
    int16_t inputs = 0;
    int32_t triggerMask = 0;
    int32_t flag = 0;
};

struct IOSettingHandle {
    uint32_t user = 0;
    IOSettingParams params;
    int32_t kind = 0;
    int32_t inputStep = 0;
    int32_t eventNumber = 0;
    uint32_t httpServerNumber = 0;
    uint32_t actionNumber = 0;
    int32_t motionStep = 0;
    int32_t motionWindowNumber = 0;
    int32_t triggerCopy = 0;
    int32_t outputMode = 0;
    int16_t motionCounter = 0, serverCounter = 0, cleanUpStep = 0, removeCounter1 = 0, removeCounter2 = 0;
    int32_t queryKind = 0;
    int16_t queryStep = 0;
    int16_t inputsFound = 0;
    int16_t motionFound = 0;
    int16_t modelFlag = 0;
    int16_t eventCounter = 0;
    int16_t nticServerCounter = 0;
    bool serverCreated = false; // a server this run made (only those are ever removed)
    std::function<void(uint32_t user)> next;
    std::function<void(uint32_t user, int32_t status, uint32_t value, const IOSettingCapability*)> result;

    // Notify host, path and message of the kind's layout.
    std::string_view host() const;
    std::string_view path() const;
    std::string_view message() const;
    int32_t input() const { return params.word(0); }
    int32_t trigger() const { return params.word(1); }
};

struct IOSettingBrandRow {
    int32_t brandId;
    int32_t (*open)(IOSettingHandle& h, int32_t kind, int32_t queryKind);
    int32_t (*parseQuery)(IOSettingHandle& h, std::string_view reply);
    int32_t (*composeQuery)(IOSettingHandle& h, std::string& path);
    int32_t (*parseJob)(IOSettingHandle& h, std::string_view reply);
    int32_t (*composeJob)(IOSettingHandle& h, std::string& path);
};

// The rows in lookup order.
std::span<const IOSettingBrandRow> ioSettingBrandTable();
const IOSettingBrandRow* findIOSettingRow(int32_t brandId);

// True when a notify text holds only [A-Za-z0-9._~/:-] (anything else could change the
// request it is put into).
bool ioSettingTextAllowed(std::string_view text);

struct IOSettingCamera {
    std::string host;
    uint16_t port = 80;
    std::string user;
    std::string password;
    uint32_t timeoutSeconds = 10;
};

struct IOSettingOutcome {
    int32_t status = -1;
    uint32_t value = 0;
    std::optional<IOSettingCapability> capability;
    int requests = 0;
};

// Runs one set-up, removal, output drive or query against a camera through the engine's
// URL fetch (the engine must be started). Blocks the calling thread, which must not be an
// engine thread. `ownModule` is a module of the caller that receives the engine's answers.
// A brand without a row, a refused kind, a notify text outside the allowed characters or a
// transport failure ends with -1.
IOSettingOutcome runIOSetting(uint16_t ownModule, int32_t brandId, const IOSettingCamera& camera,
    int32_t kind, int32_t queryKind, const IOSettingParams& params);

} // namespace kernel::cgi
