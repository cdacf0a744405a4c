#pragma once
// Page 6 of the recorder form: the channel's eight preset slots, the name field and OK.
// Recorders of the "OrlaqPro" family only show their presets here.
#include "common/login/MessageBoxSink.h"
#include "setup/nvr/RecorderPages.h"

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace setup::nvr::presets {

class PresetPage : public QWidget {
public:
    PresetPage(QWidget* parent, RecorderPageContext& context, common::login::MessageBoxSink* messages);

    void SetPresetPoint();
    void cmdSyncKDT_Click();
    void lstPreset_ItemClick(int row);
    void lbPresetApply_Click(int index);
    // Stores the chosen slot: -1 when an entry check refused it, 1 otherwise (a message about
    // the recorder included).
    int16_t ProcessPreset();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void list(const std::vector<std::string>& items);
    void info(int text);
    bool viewOnly() const;

    RecorderPageContext& context_;
    common::login::MessageBoxSink* messages_;
    QListWidget* lstPreset_ = nullptr;
    QLabel* lbPresetNo_ = nullptr;
    QLineEdit* txtPresetName_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* sync_ = nullptr;
    QWidget* edit_ = nullptr;
    QString name_;
};

// Page 6 for NvrPorts::pages.
std::vector<RecorderPageEntry> PresetPageEntries(common::login::MessageBoxSink* messages);

} // namespace setup::nvr::presets
