/*
 * Keeps all process-wide session values in a single function-local static struct and hands out
 * references to its fields, so callers read and assign through the accessors directly. The struct
 * is built on the first accessor call. ResetSessionGlobals assigns a fresh default struct over it,
 * restoring every default at once while references already handed out stay valid, since the object
 * itself is the same. SetBoxStyles fills the two message-box styles from the login library's
 * per-language helpers.
 */
#include "viewer/service/SessionGlobals.h"

#include "common/login/MessageBoxSink.h"

namespace viewer::service {
namespace {

struct Session {
    // -1 is the anonymous user, the state before anyone logs in.
    int16_t loginUserIndex = -1;
    int16_t loginGroupIndex = 0;
    bool loginAccepted = false;
    bool closeState = false;
    std::array<bool, 6> windowOpen {};
    // The per-window vectors start empty; nothing here gives them a size.
    std::vector<bool> fullScreenOpen;
    std::vector<int16_t> fullScreenSEQMode;
    std::vector<bool> videoWallOpen;
    std::vector<int16_t> videoWallSEQPosition;
    std::vector<bool> videoWallSEQHalted;
    int32_t infoBoxStyle = 0; // no icon until the start-up sets the styles
    int32_t questionBoxStyle = 0;
    // The fixed arrays of 16 hold one entry per server slot and start zeroed.
    std::array<int16_t, 4> notifySendCount {};
    std::array<int32_t, 16> manualRecordUserId {};
    std::array<int32_t, 16> kdtTimeZoneOffset {};
    std::array<int16_t, 16> kdtSummerTime {};
    std::array<bool, 16> eventPollOpen {};
};

// A function-local static is created on first use, so no other translation unit's static
// initialisation can see it unbuilt.
Session& session()
{
    static Session s;
    return s;
}

} // namespace

int16_t& LoginUserIndex()
{
    return session().loginUserIndex;
}
int16_t& LoginGroupIndex()
{
    return session().loginGroupIndex;
}
bool& LoginAccepted()
{
    return session().loginAccepted;
}
bool& CloseState()
{
    return session().closeState;
}
std::array<bool, 6>& WindowOpenFlags()
{
    return session().windowOpen;
}
std::vector<bool>& FullScreenOpenFlags()
{
    return session().fullScreenOpen;
}
std::vector<int16_t>& FullScreenSEQMode()
{
    return session().fullScreenSEQMode;
}
std::vector<bool>& VideoWallOpenFlags()
{
    return session().videoWallOpen;
}
std::vector<int16_t>& VideoWallSEQPosition()
{
    return session().videoWallSEQPosition;
}
std::vector<bool>& VideoWallSEQHalted()
{
    return session().videoWallSEQHalted;
}
int32_t& InfoBoxStyle()
{
    return session().infoBoxStyle;
}
int32_t& QuestionBoxStyle()
{
    return session().questionBoxStyle;
}
std::array<int16_t, 4>& NotifySendCount()
{
    return session().notifySendCount;
}
std::array<int32_t, 16>& ManualRecordUserId()
{
    return session().manualRecordUserId;
}
std::array<int32_t, 16>& KDTTimeZoneOffset()
{
    return session().kdtTimeZoneOffset;
}
std::array<int16_t, 16>& KDTSummerTime()
{
    return session().kdtSummerTime;
}
std::array<bool, 16>& EventPollOpen()
{
    return session().eventPollOpen;
}

void SetBoxStyles(int16_t language)
{
    // Both styles are chosen from the same language so the two boxes never disagree.
    InfoBoxStyle() = common::login::InfoBoxStyleFor(language);
    QuestionBoxStyle() = common::login::QuestionBoxStyleFor(language);
}

void ResetSessionGlobals()
{
    // Assignment replaces the values in place rather than creating a new object, so references
    // from the accessors still refer to live fields.
    session() = Session {};
}

} // namespace viewer::service
