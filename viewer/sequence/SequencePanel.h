#pragma once
// The live-sequence page of the main viewer's side panel: the view sizes, the dwell box, the
// modes, the recorder and pattern check lists and the Start/Stop button, with the 999 ms
// sequence timer. Opening the page keeps the grid's layout; leaving it stops the sequence
// and brings that layout back. Decisions come from `SequenceEngine` and `SequenceLists`;
// the panel takes the page's built controls by name, their placement is the form's.
#include "viewer/sequence/RecorderSequences.h"
#include "viewer/sequence/SequenceEngine.h"
#include "viewer/sequence/SequenceLists.h"

#include <QObject>

#include <array>
#include <vector>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;
class QWidget;

namespace Module_DB_Access {
struct DefaultStartRecord;
}

namespace viewer::live {
class LiveGrid;
}

namespace viewer::sequence {

class SequencePanel : public QObject, public RecorderSequences {
    Q_OBJECT
public:
    static constexpr int kTimer_ms = 999;

    SequencePanel(QWidget& page, viewer::live::LiveGrid& grid);

    bool running() const;
    QTimer& timer() const { return *timer_; }
    const SequenceState& state() const { return seq_; }

    // The page opens: the grid keeps its layout, the lists are filled, the largest view
    // size shows the first SEQ ALL page and SEQ ALL is chosen.
    void Enter();
    // The page closes: the sequence stops and the dwell box is reset; `kept` brings the
    // grid's kept layout back.
    void Leave(bool kept);
    void ChangeLanguage();

    // Start or Stop.
    void cmdSEQ_Click();
    void timeSEQ_Timer();
    void optSEQViewCH_Click(int index);
    void optSEQMode_Click(int index);
    // The default start: ticks the stored rows, sets dwell and mode, and starts the sequence
    // when the stored mode can run.
    void FillValuetoLIST(const Module_DB_Access::DefaultStartRecord& start);
    void StartFromDefault(const Module_DB_Access::DefaultStartRecord& start);

    // The channel list of row `row` (from 1) of the recorder list.
    std::string RecorderSequenceRow(int row) override;

    QListWidget& recorderList() const { return *kdtList_; }
    QListWidget& patternList() const { return *patternList_; }
    QLineEdit& dwellBox() const { return *dwell_; }

private:
    SeqMode mode() const;
    std::vector<SeqRow> rows() const;
    void show(const SeqShow& what);
    void CheckListItem(const QListWidget& list);
    void JudgeSEQopt();
    void setRunningLook(bool running);

    viewer::live::LiveGrid& grid_;
    std::array<QGroupBox*, 2> frames_ {};
    std::array<QRadioButton*, 3> modes_ {};
    std::array<QRadioButton*, 6> viewSizes_ {};
    QLineEdit* dwell_ = nullptr;
    QPushButton* start_ = nullptr;
    QListWidget* kdtList_ = nullptr;
    QListWidget* patternList_ = nullptr;
    QTimer* timer_ = nullptr;
    SequenceState seq_;
    std::vector<RecorderSeqRow> recorderRows_;
    std::vector<PatternSeqRow> patternRows_;
    bool tabInit_ = false;
};

} // namespace viewer::sequence
