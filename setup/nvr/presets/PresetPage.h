#pragma once
// Page 6 of the recorder form: the channel's live picture with the PTZ pad, the speed bar,
// the lens and fisheye view choices, the eight preset slots with their thumbnails, the name
// field and OK. Recorders of the "OrlaqPro" family only show their presets here.
#include "common/login/MessageBoxSink.h"
#include "setup/deviceproto/RecorderCgi.h"
#include "setup/nvr/RecorderPages.h"
#include "setup/nvr/presets/PresetPad.h"
#include "setup/nvr/presets/PresetRules.h"
#include "setup/nvr/presets/PresetVideo.h"

#include <QIcon>
#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace platform::tessaline {
class Tessaline;
}

namespace setup::nvr::presets {

class PresetPadSender;

struct PresetPagePorts {
    std::function<PresetVideo*()> video = [] { return nullptr; }; // none: no live picture, no thumbnails
    std::filesystem::path pictureFolder; // the thumbnails
};

class PresetPage : public QWidget {
public:
    PresetPage(QWidget* parent, RecorderPageContext& context, common::login::MessageBoxSink* messages,
        PresetPagePorts ports);
    ~PresetPage() override;

    void SetPresetPoint();
    void cmdSyncKDT_Click();
    void lstPreset_ItemClick(int row);
    void lbPresetApply_Click(int index);
    // Stores the chosen slot: -1 when an entry check refused it, 1 otherwise (a message about
    // the recorder included).
    int16_t ProcessPreset();
    // The pad: a press of image `entry` (any mouse button) and its release.
    void imgPTZ_Click(int entry);
    void ImgPTZ_MouseUp();
    // A click at x on the speed bar.
    void prgSpeed_MouseDown(int x);
    // The kernel's snapshot event.
    void Drumvane_OnGetSnapshot(std::string_view fullFilePath);

    double speed() const { return speed_.value; }
    // The pad's hover: the pointer over image `hovered`, or over the pad's background (-1).
    void ImgPTZ_MouseMove(int hovered);
    // The picture of the pad's list that image i shows.
    int padPicture(int i) const { return padPictures_.at(static_cast<size_t>(i)); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void list(const std::vector<std::string>& items);
    void loadThumbnails();
    void info(int text);
    bool viewOnly() const;
    bool xmlFamily() const;
    bool validChannel() const;
    ModuleCGI::CgiTarget target() const;
    PadChannel padChannel() const;
    void showSpeed();
    void GetFishMode(int channel);
    std::vector<std::string> slotItems() const;

    RecorderPageContext& context_;
    common::login::MessageBoxSink* messages_;
    PresetPagePorts ports_;
    platform::tessaline::Tessaline* video_ = nullptr;
    std::array<QToolButton*, kPadImages> pad_ {};
    std::array<int, kPadImages> padPictures_ {};
    QLabel* lbSpeed_ = nullptr;
    QProgressBar* prgSpeed_ = nullptr;
    QLabel* lbLens_ = nullptr;
    QComboBox* lens_ = nullptr;
    QWidget* fishFrame_ = nullptr;
    QComboBox* videoId_ = nullptr;
    QListWidget* lstPreset_ = nullptr;
    std::vector<QIcon> thumbnails_;
    QLabel* lbPresetNo_ = nullptr;
    QLineEdit* txtPresetName_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* sync_ = nullptr;
    QWidget* edit_ = nullptr;
    QString name_;
    SpeedBar speed_;
    int viewIndex_ = -1; // the quad view chosen since the form opened; -1 none yet
    std::unique_ptr<PresetPadSender> sender_;
};

// Page 6 for NvrPorts::pages.
std::vector<RecorderPageEntry> PresetPageEntries(
    common::login::MessageBoxSink* messages, PresetPagePorts ports = {});

} // namespace setup::nvr::presets
