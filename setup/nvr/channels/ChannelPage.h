#pragma once
// Page 4 of the recorder form: one channel of the open recorder. Thin: ChannelRules,
// CameraDetection, ChannelApply and the stream fillers decide; the page draws their state
// and forwards clicks. It also answers the detail page's channel grid (edit and remove).
#include "common/login/MessageBoxSink.h"
#include "setup/nvr/RecorderPages.h"
#include "setup/nvr/channels/ChannelApply.h"
#include "setup/nvr/channels/ChannelRules.h"
#include "setup/nvr/profiles/StreamLists.h"
#include "setup/nvr/profiles/XmlStreamFill.h"

#include <QWidget>

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace setup::nvr::camerasearch {
class CameraSearchPage;
struct CameraPick;
} // namespace setup::nvr::camerasearch

namespace setup::nvr::channels {

class ChannelPage : public QWidget {
    Q_OBJECT
public:
    ChannelPage(QWidget* parent, RecorderPageContext& context, common::login::MessageBoxSink* messages,
        ChannelTimeouts timeouts);

    void setSearchPage(camerasearch::CameraSearchPage* page) { search_ = page; }
    // The channel grid of the detail page: column 4 opens channel ch, column 5 frees it.
    void gridClick(int ch, int column);
    void DisplayNetworkSetting(int ch);
    void ClearCamEdit();
    void lbCamDetect_Click();
    // 0 OK, 1 Cancel.
    void lbCamModifyApply_Click(int index);
    // 0 apply, 1 free.
    void cmbeditCam_Click(int mode);
    void takeCamera(const camerasearch::CameraPick& pick);

    int editChannel() const { return editChannel_; }
    bool camDetected() const { return detected_; }
    const profiles::StreamLists& lists() const { return lists_; }
    profiles::StreamLists& lists() { return lists_; }
    // A pick in list: 0 video ID, 1 format, 2 resolution, 3-6 the right-hand lists.
    void pick(int list, int position);

private:
    QWidget* buildBoxes();
    QWidget* buildStreams();
    void draw();
    void drawCombo(QComboBox* box, QLabel* label, const profiles::StreamCombo& list, bool fieldsOn);
    CameraFields fields() const;
    void info(int text, const QString& caption);
    void infoText(const QString& text, const QString& caption);
    bool recorderAnswers();
    void busy(bool on);
    void restore();
    void closing();
    void showLists();
    ApplyInput applyInput();
    profiles::XmlChannel xmlChannel() const;

    RecorderPageContext& context_;
    common::login::MessageBoxSink* messages_;
    ChannelTimeouts timeouts_;
    camerasearch::CameraSearchPage* search_ = nullptr;

    int editChannel_ = -1;
    bool detected_ = false;
    bool fieldsOn_ = true;
    profiles::StreamLists lists_;
    std::vector<profiles::DetectCamInfo> records_;
    std::vector<std::string> lines_;
    std::string brandText_; // the hidden brand box
    struct Snapshot {
        Module_DB_Access::KDTInfo current;
        Module_DB_Access::KDTProInfo pro;
    };
    std::optional<Snapshot> snapshot_;

    QLabel* camNo_ = nullptr;
    std::array<QLineEdit*, 5> boxes_ {};
    std::array<std::string, 5> lastValid_ {};
    QWidget* frame_ = nullptr; // Frame_CameraSetting
    std::array<QComboBox*, 7> combos_ {};
    std::array<QLabel*, 7> labels_ {};
    QWidget* column_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QPushButton* detectButton_ = nullptr;
    std::array<QPushButton*, 2> preset_ {};
    std::array<QPushButton*, 2> apply_ {};
};

// The channel page (4) and the camera-search page (5), tied together, for NvrPorts::pages.
std::vector<RecorderPageEntry> ChannelPageEntries(
    common::login::MessageBoxSink* messages, ChannelTimeouts timeouts = {});

} // namespace setup::nvr::channels
