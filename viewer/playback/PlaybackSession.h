#pragma once
// The playback window's decisions without widgets: recorder and channel choice with
// rights and the window's own protocol session, the search with its play group, day and
// hour clicks, the hour-bar release, following the play time, and the engine's results
// folded into PlaybackState. The widget draws from state() whenever changed() fires.
#include "viewer/playback/PlaybackState.h"
#include "viewer/playback/QueryEngine.h"

#include <QObject>

#include <functional>

namespace viewer::playback {

// Modal operator messages (text numbers, title 570).
class PlaybackMessages {
public:
    virtual ~PlaybackMessages() = default;
    virtual void showText(int textNumber) = 0;
};

// The player's panes as the search needs them: stopped before a query, connected after.
class PanePort {
public:
    virtual ~PanePort() = default;
    virtual void stopPanes() = 0;
    virtual void connectPanes(int16_t channel) = 0; // below 0: every used slot
    // The recorder or the channel choice changed.
    virtual void selectionChanged() { }
};

struct SessionDeps {
    EngineDeps engine;
    PlaybackMessages* messages = nullptr; // set by the window
    // Playback right of the logged-in user on a recorder's channel.
    std::function<bool(int16_t recorder, int16_t channel)> mayPlay;
    // The session the control host already holds for a recorder; -1 for none.
    std::function<int32_t(int16_t recorder)> hostSession;
    int16_t eventSnapshotCount = 6;
};

class PlaybackSession : public QObject, private QueryListener {
    Q_OBJECT
public:
    explicit PlaybackSession(SessionDeps deps, QObject* parent = nullptr);
    ~PlaybackSession() override;

    const PlaybackState& state() const { return s_; }
    int showYear() const { return showYear_; }
    int showMonth() const { return showMonth_; }
    int showDay() const { return showDay_; }
    bool searchEnabled() const { return searchEnabled_; }
    QueryEngine& engine() { return *engine_; }
    // The playback right on the chosen recorder's channels.
    std::function<bool(int16_t)> mayPlay() const
    {
        return [this](int16_t ch) { return !deps_.mayPlay || deps_.mayPlay(s_.iNVRIndex, ch); };
    }

    void setPanes(PanePort* panes) { panes_ = panes; }
    // The player's transport writes these.
    void setPlayState(int16_t state) { s_.iPlayState = state; }
    void setPlayTime(int64_t t) { s_.lPlayTime = t; }

    void chooseRecorder(int16_t index); // -1: none
    void toggleChannel(int16_t channel);
    void search(bool monthMove = false);
    void moveMonth(int step);
    void clickDay(int day);
    void clickHour(int hour);
    void releaseHourBar(int x);
    void followPlayTime(int64_t playTime, int direction);
    // The strip follows the play time: past the latest listed event (forward) or before the
    // earliest (reverse), still inside the shown hour, the next events are asked for.
    void followEvents(int64_t playTime, int direction);
    // Plays from three seconds before the event at that strip position.
    void clickEventPicture(int position);
    // Asks again for the shown hour's events from the set time, in that direction, whatever
    // the list holds (a play start with nothing listed, the first step of reverse play).
    void ManualUpdateEventSnapshot(int direction);
    bool CheckEventInfoExist() const;

signals:
    void changed();

private:
    void onSegmentDataPlayback(int level, const SlotTexts& texts, int64_t begin, int64_t end) override;
    void onErrorPlayback(int32_t type, int32_t code, const std::string& text) override;
    void onGetEventSnapshot(
        int16_t id, int16_t channel, int64_t time, int32_t type, const std::string& path) override;
    void onOnlineFinished() override;

    void tell(int textNumber);
    bool serviceUp(int32_t id) const;
    void closeOwnSession();
    bool renewGroup();
    void releaseGroup();
    void addToGroup();
    int32_t arm(int mode, int direction);
    void cleanEvents();
    void refreshEvents(int64_t from, int direction);
    const Module_DB_Access::KDTInfo& rec() const;

    SessionDeps deps_;
    std::unique_ptr<QueryEngine> engine_;
    PlaybackState s_;
    int showYear_ = 1970, showMonth_ = 1, showDay_ = 1;
    bool searchEnabled_ = false;
    int32_t ownSession_ = -1;
    int ownStatus_ = 0;
    bool toldNoSnapshots_ = false;
    PanePort* panes_ = nullptr;
};

} // namespace viewer::playback
