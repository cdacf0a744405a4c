#pragma once
// Page 7 of the recorder form: the channel's preset sequence, read from the recorder on every
// opening and written back by OK. The recorder holds the sequence; the page keeps nothing.
#include "common/login/MessageBoxSink.h"
#include "setup/nvr/RecorderPages.h"
#include "setup/nvr/presets/PresetSequence.h"

#include <QWidget>

#include <array>
#include <vector>

class QComboBox;
class QListWidget;
class QPushButton;

namespace setup::nvr::presets {

class PresetSequencePage : public QWidget {
public:
    PresetSequencePage(
        QWidget* parent, RecorderPageContext& context, common::login::MessageBoxSink* messages);

    void SetPresetPointSEQ();
    void Cmd_SEQPro_Click(int index); // 0 add, 1 remove
    void Cmd_SeqSort_Click(int index); // 0 up, 1 down
    void List_Seq_Click();
    void List_Preset_Click();
    void lbPresetSEQApply_Click(int index); // 0 OK, 1 Cancel

protected:
    void showEvent(QShowEvent* event) override;

private:
    void draw();
    void info(const QString& text);
    void setControls(const SequenceControls& controls);

    RecorderPageContext& context_;
    common::login::MessageBoxSink* messages_;
    SequenceLists lists_;
    QListWidget* listPreset_ = nullptr;
    QListWidget* listSeq_ = nullptr;
    std::array<QPushButton*, 2> pro_ {};
    std::array<QPushButton*, 2> sort_ {};
    QComboBox* dwell_ = nullptr;
    std::array<QPushButton*, 2> apply_ {};
};

// Page 7 for NvrPorts::pages.
std::vector<RecorderPageEntry> PresetSequencePageEntries(common::login::MessageBoxSink* messages);

} // namespace setup::nvr::presets
