#pragma once
// The playback window's query engine: armed with one query (a month, day, hour or the
// events of an hour of one recorder and up to four channels), it asks the recorder level by
// level on its own 500 ms tick, one request at a time, through the control host's CGI
// command and protocol controls and the kernel, and reports each result to its listener.
// Every step has a watchdog, so a query always ends with onOnlineFinished (after
// onErrorPlayback when it stopped early). Runs on the user-interface thread.
#include "viewer/playback/PlaybackRequests.h"

#include "common/db/Globals.h"
#include "common/time/Clock.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

class QTimer;

namespace platform::quillon {
class Quillon;
}
namespace platform::zephyrix {
class Zephyrix;
}

namespace viewer::playback {

// The kernel's event picture to a file (its GetEventPictureToFile); the result comes back
// through QueryEngine::onKernelPictureResult. A negative answer is a refusal.
class EventPictureKernel {
public:
    virtual ~EventPictureKernel() = default;
    virtual int32_t GetEventPictureToFile(int32_t requestId, const std::string& address, int32_t port,
        const std::string& user, const std::string& password, int32_t channel, int64_t time,
        const std::string& folder, const std::string& name, int32_t flag)
        = 0;
};

class QueryListener {
public:
    virtual ~QueryListener() = default;
    virtual void onSegmentDataPlayback(int level, const SlotTexts& texts, int64_t begin, int64_t end) = 0;
    virtual void onErrorPlayback(int32_t type, int32_t code, const std::string& text) = 0;
    virtual void onGetEventSnapshot(
        int16_t id, int16_t channel, int64_t time, int32_t type, const std::string& path)
        = 0;
    virtual void onOnlineFinished() = 0;
};

// SetPlayback's answers.
inline constexpr int32_t kArmed = 0;
inline constexpr int32_t kBadRange = -1;
inline constexpr int32_t kTimeOutsideRange = -2;
inline constexpr int32_t kNoRecorder = -3;
inline constexpr int32_t kNoChannel = -4;
inline constexpr int32_t kServiceDown = -8; // armed all the same, without event pictures
// onErrorPlayback types besides the recorder's: a step that never got its reply.
inline constexpr int32_t kErrorNoRecording = -1;
inline constexpr int32_t kErrorRefused = -5;
inline constexpr int32_t kErrorDevice = -6;
inline constexpr int32_t kErrorTimedOut = -7;
inline constexpr int64_t kPictureWatchdogMs = 35000;
inline constexpr int64_t kWatchdogMarginMs = 5000;

struct EngineDeps {
    platform::quillon::Quillon& quillon;
    platform::zephyrix::Zephyrix& zephyrix;
    EventPictureKernel* kernel = nullptr;
    const common::time::Clock& clock;
    const Module_DB_Access::KDTArray& recorders;
    std::string pictureFolder; // where event pictures are written
    // Whether the protocol session with that id is ready.
    std::function<bool(int32_t serviceId)> serviceUp;
};

struct QueryArgs {
    int16_t nvr = -1;
    int mode = kMonth;
    int64_t setTime = 0;
    int64_t begin = 0;
    int64_t end = 0;
    Slots chans { -1, -1, -1, -1 };
    int32_t playGroup = -1;
    int16_t eventCount = 0;
    int32_t serviceId = -1;
    int16_t direction = 0;
};

// The checks of SetPlayback in their order, without arming anything.
int32_t CheckQuery(const QueryArgs& q, const Module_DB_Access::KDTArray& recorders,
    const std::function<bool(int32_t)>& serviceUp);

class QueryEngine : public QObject {
    Q_OBJECT
public:
    QueryEngine(EngineDeps deps, QueryListener& listener, QObject* parent = nullptr);
    ~QueryEngine() override;

    // Checks and arms a query; arming first cancels the step of an earlier query.
    int32_t SetPlayback(const QueryArgs& query);
    // One tick of the 500 ms timer (public so tests can drive it).
    void tick();
    // The kernel's event-picture result, routed by the control host.
    void onKernelPictureResult(int32_t id, const std::string& path, int32_t result, int32_t timeStamp);
    const Module_DB_Access::KDTArray& recorders() const { return deps_.recorders; }
    platform::quillon::Quillon& quillon() { return deps_.quillon; }
    bool busy() const { return nextStep_ != 0 || procedure_ != 0 || waiting_ != Waiting::None; }

private:
    enum class Waiting { None, Reply, Picture };

    void onTransmit(int handle, int status);
    void onGroupCommand(int handle, int kind, int result);
    void onSnapshot(int requestId, int result);

    void levelRanges();
    bool firstRecordCheck();
    void requestSegments(int level);
    void requestEvents();
    void requestPicture(size_t entry);
    void segmentReply(const SlotTexts& texts, int64_t begin, int64_t end);
    void advanceAfter(int level);
    void pictureDone(size_t entry, const std::string& path);
    void expect(Waiting what, int64_t ms);
    void stop(int32_t type, int32_t code, const std::string& text);
    void finish();
    const Module_DB_Access::KDTInfo& recorder() const;
    bool onePerRequest() const;
    int32_t nextRequestId();

    EngineDeps deps_;
    QueryListener& listener_;
    QTimer* timer_ = nullptr;
    QueryArgs q_;
    std::string deviceType_;
    int nextStep_ = 0;
    int currentStep_ = 0;
    int procedure_ = 0;
    int32_t requestHandle_ = -1; // 32 bits: the control's handles count up for the whole run
    std::array<int, 4> chQueryState_ {};
    int64_t monthBegin_ = 0, monthEnd_ = 0, dayBegin_ = 0, hourBegin_ = 0, eventBegin_ = 0;
    int64_t replyBegin_ = 0, replyEnd_ = 0;
    std::vector<EventEntry> events_;
    bool pictures_ = true;
    Waiting waiting_ = Waiting::None;
    int64_t deadlineMs_ = 0;
    int32_t snapshotRequestId_ = 0;
    std::shared_ptr<QByteArray> snapshot_; // the protocol control draws here
};

} // namespace viewer::playback
