#pragma once
// The playback player: the four panes in the recorder's play group, the transport commands
// to the recorder (XML 20491 or brand-1 command 14), the 990 ms play-time tick that feeds
// the session's following, and the 900 ms tick that reconnects a lost pane and starts a
// picked time. Decisions live in PlaybackTransport; this carries them out.
#include "viewer/playback/AviBackup.h"
#include "viewer/playback/PlaybackKernel.h"
#include "viewer/playback/PlaybackPanes.h"
#include "viewer/playback/PlaybackSession.h"
#include "viewer/playback/PlaybackTransport.h"

#include <QObject>

#include <array>

class QTimer;

namespace viewer::playback {

inline constexpr int kStatusTickMs = 990;
inline constexpr int kReconnectTickMs = 900;

class PlaybackPlayer : public QObject, public PanePort {
    Q_OBJECT
public:
    using Panes = std::array<platform::tessaline::Tessaline*, 4>;
    // appFolder holds the AVI tree.
    PlaybackPlayer(PlaybackSession& session, PlaybackKernel* kernel, Panes panes,
        std::filesystem::path appFolder = {}, QObject* parent = nullptr);
    ~PlaybackPlayer() override;

    const TransportState& transport() const { return t_; }
    AviBackup& avi() { return avi_; }
    // The pane's AVI icon: starts or ends its recording while it plays.
    void toggleRecording(int pane);
    std::string playTimeText() const { return t_.labelEmpty ? std::string() : PlayTimeLabel(t_.lFollowTime); }
    const std::array<int16_t, 4>& reconnectMarks() const { return marks_; }
    const std::array<Lamp, 4>& lamps() const { return lamps_; }
    // The pane has once shown video (a snapshot needs it); never cleared while the window lives.
    bool paneVideoOn(int pane) const { return pane >= 0 && pane < 4 && videoOn_[static_cast<size_t>(pane)]; }
    // After a full view reset the titles read "PlayBack-n" until a search writes them.
    bool titlesReset() const { return titlesReset_; }
    bool statusTimerActive() const;

    // A transport button (Img_PlayControl_Click).
    void click(int16_t action);
    // The 990 ms play-time tick and the 900 ms tick (public so tests can drive them).
    void statusTick();
    void reconnectTick();
    // A pane's connection status as its display control reports it.
    void onConnectionStatus(int pane, int32_t channel, int32_t status);
    // Channels changed: stop, disconnect and clear every pane.
    void stopVideo();
    // The window closes: stop the group and disconnect every pane.
    void unload();
    // The full view reset: lamps black, titles "PlayBack-n", pictures cleared.
    void resetView();

    // PanePort: the session's search stops before and connects after its query.
    void stopPanes() override;
    void connectPanes(int16_t channel) override;
    void selectionChanged() override;

signals:
    void changed();
    // The panes' tools go back to off (sound, the display switches).
    void viewReset();

private:
    void send(int16_t action);
    int32_t sendKdt(int16_t action, int64_t time);
    void sendXml(const TransportPlan& plan);
    void disconnectPane(int pane);
    bool kdt() const;

    PlaybackSession& session_;
    PlaybackKernel* kernel_;
    Panes panes_;
    TransportState t_;
    AviBackup avi_;
    std::array<int16_t, 4> marks_ {};
    std::array<Lamp, 4> lamps_ {};
    std::array<bool, 4> videoOn_ {};
    bool titlesReset_ = false;
    QTimer* status_ = nullptr;
    QTimer* reconnect_ = nullptr;
};

} // namespace viewer::playback
