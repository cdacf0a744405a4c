#pragma once
// The snapshot viewer: "Loading..." until the series' last picture is reported, then the
// pictures one at a time with paging, scroll bars and panning for pictures over 800 x 600,
// and a right-click menu that saves the series as JPEG with its green on-screen text.
// Closing asks whether to save or delete the series. Decisions come from SnapshotSeries.
#include "viewer/live/SnapshotSeries.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace common::time {
class Clock;
}
namespace common::login {
class MessageBoxSink;
}

namespace common::jpeg {
class JpegEncoder;
}

namespace viewer::live {

using common::jpeg::JpegEncoder;
class SnapshotSession;

// The two check marks of the snapshot menu; they live as long as the program.
struct SnapshotOsdChoice {
    bool channel = true;
    bool time = true;
};

struct SnapshotViewerContext {
    SnapshotSession* session = nullptr;
    int snapCount = 1;
    const common::time::Clock* clock = nullptr;
    SnapshotOsdChoice* osd = nullptr;
    common::login::MessageBoxSink* messages = nullptr; // none: real message boxes
    std::function<bool()> closing; // the viewer is shutting down
    JpegEncoder* encoder = nullptr; // none: libjpeg-turbo
    int playbackRecorderNumber = 0; // for playback ids
};

class Form_Snapshot : public QDialog {
    Q_OBJECT
public:
    explicit Form_Snapshot(SnapshotViewerContext context, QWidget* parent = nullptr);
    ~Form_Snapshot() override;

    // A kernel result for the series (OnGetSnapshot).
    void OnGetSnapshot(int32_t id, int32_t index, const std::string& fullFilePath);

    // Paging: 0 previous, 1 next.
    void Cmd_Ctrl_Click(int index);
    // The save of the snapshot menu.
    void SaveToJpeg();
    void ChangeLanguage();

    const SnapshotPaging& paging() const { return paging_; }
    const std::string& series() const { return series_; }
    bool loading() const;
    QString pageText() const;
    bool previousShown() const;
    bool nextShown() const;
    bool scrollBarsShown() const;
    QString channelText() const { return channelText_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPicture();
    void UnloadSeries();
    void popupMenu(const QPoint& at);
    int ask(int textId, int32_t style);

    SnapshotViewerContext context_;
    SnapshotPaging paging_;
    std::string series_;
    std::filesystem::path folder_;
    QString channelText_;
    QString pathText_;
    bool large_ = false;
    bool dragging_ = false;
    QPoint dragAt_;
    QLabel* loading_ = nullptr;
    QScrollArea* area_ = nullptr;
    QLabel* picView_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QLineEdit* page_ = nullptr;
    std::unique_ptr<common::login::MessageBoxSink> ownMessages_;
};

} // namespace viewer::live
