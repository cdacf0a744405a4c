#pragma once
// The recorder form: the add-recorder wizard (page 0 choice and manual entry, page 1 search
// list, page 2 detection status), the detail page of one recorder (page 3) and the pages
// it hosts (RecorderPages.h). Thin: WizardState, BatchDetection, RecorderDetection and
// RecorderCommit decide; the form draws their records and forwards clicks.
#include "setup/nvr/RecorderPages.h"

#include <QDialog>

#include <array>
#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace platform::flexgrid {
class FlexGrid;
}

namespace setup::nvr {

class Form_NVRSetting : public QDialog {
    Q_OBJECT
public:
    Form_NVRSetting(NvrPorts& ports, QWidget* parent);
    ~Form_NVRSetting() override;

    // Shows page `page` (0-3, or a hosted page); another number hides every page.
    void LoadFrame(int page);
    int page() const { return page_; }
    // Opens recorder `number` (1-16) on the detail page.
    void SetNVR(int16_t number);
    // 0 Next on page 0, 1 Next on page 1, 2 OK on page 2.
    void lbNext_Click(int index);
    // The detail page's OK: false when the form stays open.
    bool SaveNVRConfig();
    void Detect();

    const SearchList& searchList() const { return search_; }
    const std::vector<DetectStatusRow>& statusRows() const { return rows_; }
    RecorderEdit& edit() { return edit_; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

private:
    QWidget* buildChoicePage();
    QWidget* buildSearchPage();
    QWidget* buildStatusPage();
    QWidget* buildDetailPage();
    void handOver(std::vector<NVRCandidate> candidates);
    void BatchDetect();
    void searchAgain();
    void drawSearch();
    void drawStatus();
    void Grid_ChannelList_Draw();
    void info(int text, const QString& title = {});
    bool commitEdit();

    NvrPorts& ports_;
    int page_ = -1;
    bool detecting_ = false;
    SearchList search_;
    std::vector<NVRCandidate> candidates_;
    std::vector<DetectStatusRow> rows_;
    RecorderEdit edit_;
    std::unique_ptr<RecorderPageContext> context_;

    QStackedWidget* stack_ = nullptr;
    std::map<int, QWidget*> pages_;
    QRadioButton* optMode_[2] {};
    QComboBox* cmbKDTNo_ = nullptr;
    std::array<QLineEdit*, 5> manual_ {};
    platform::flexgrid::FlexGrid* searchGrid_ = nullptr;
    QCheckBox* selectAll_ = nullptr;
    platform::flexgrid::FlexGrid* statusGrid_ = nullptr;
    QPushButton* statusOk_ = nullptr;
    std::array<QLineEdit*, 10> detail_ {};
    platform::flexgrid::FlexGrid* channelGrid_ = nullptr;
    bool ignoreClick_ = false;
    bool removed_ = false; // the recorder was removed through text 721
};

} // namespace setup::nvr
