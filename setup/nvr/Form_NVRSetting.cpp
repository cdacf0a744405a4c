/*
 * Builds the recorder dialog as a stack of pages and moves between them. Page 0 chooses between
 * search and manual entry, page 1 lists search results, page 2 shows detection status while
 * BatchDetect runs, and page 3 edits one recorder; pages from ports_.pages numbered 4 and up are
 * hosted after them. lbNext_Click checks the input and gives candidates to handOver, which shows
 * page 2 and schedules the detection. The detail page's OK runs commitEdit, which commits through
 * CommitRecorder or removes the recorder through RemoveKDT. ignoreClick_ mutes reactions while the
 * code fills widgets itself, and detecting_ holds the form open while detection runs.
 */
#include "setup/nvr/Form_NVRSetting.h"

#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "common/text/Module_GetIpbyName.h"
#include "common/views/ViewGlobals.h"
#include "platform/flexgrid/FlexGrid.h"
#include "setup/configdb/AccountBook.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/nvr/AfterRecorderChange.h"
#include "setup/nvr/Artwork.h"
#include "setup/nvr/BatchDetection.h"
#include "setup/nvr/RecorderGrids.h"
#include "setup/nvr/RecorderRemoval.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace setup::nvr {

namespace db = Module_DB_Access;
using Module_PublicFunction::GetLangText;

namespace {

// Page titles by page, and the form's size in twips (15 per pixel).
constexpr int16_t kTitles[] = { 287, 288, 289, 290 };
// 12600 / 15 gives 840 pixels of width and 8250 / 15 gives 550 of height.
constexpr int kFormWidthPx = 12600 / 15, kFormHeightPx = 8250 / 15;
constexpr int kGridWidthTwips = 11895;
// Maximum lengths of the five manual boxes, in the order of kManualLabels. Box 2 is the port box
// that ManualKeys filters, and box 4 is masked in buildChoicePage.
constexpr int kManualMax[] = { 31, 255, 5, 31, 31 };
constexpr int16_t kManualLabels[] = { 283, 275, 276, 738, 339 };
// One label for each of the ten detail_ boxes, laid out two boxes to a grid row.
constexpr int16_t kDetailLabels[] = { 274, 275, 281, 282, 738, 283, 276, 284, 285, 339 };

// The tag property stores the text number next to the shown text, in the form Caption:<number>.
QLabel* tagged(int text, QWidget* parent)
{
    auto* label = new QLabel(GetLangText(text), parent);
    label->setProperty(Module_PublicFunction::kTagProperty, QStringLiteral("Caption:%1").arg(text));
    return label;
}

QPushButton* button(int text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(GetLangText(text), parent);
    b->setObjectName(name);
    b->setProperty(Module_PublicFunction::kTagProperty, QStringLiteral("Caption:%1").arg(text));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Returns the page and hands back its layout through body, with the centred title already in the
// first row, so callers add their rows below it.
QWidget* titled(int text, QWidget* parent, QVBoxLayout*& body)
{
    auto* page = new QWidget(parent);
    body = new QVBoxLayout(page);
    auto* title = tagged(text, page);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("background:#404040;color:palette(button);font:12pt \"Verdana\";"));
    body->addWidget(title);
    return page;
}

std::string str(const QLineEdit* e)
{
    return e->text().toStdString();
}

// Built fresh on each call from the current working lists, the default-start state and the
// full-screen rows.
AfterRecorderChange afterChange()
{
    return AfterRecorderChange(
        { db::KDTEditList(), db::PatternEditList(), db::PatternList(), db::DefaultStartEdit(),
            static_cast<int>(db::ScreenLayoutEdit().Form_FullScreen.size()), &db::bDefaultStartChanged() },
        DatabaseFullscreenRows());
}

// Keys in the manual boxes: the port box takes digits only; any key that passes selects
// manual detection.
class ManualKeys : public QObject {
public:
    ManualKeys(QLineEdit* port, QRadioButton* manual, QObject* parent)
        : QObject(parent)
        , port_(port)
        , manual_(manual)
    {
    }
    // Only key presses are looked at. In the port box, a key that has text, is not Backspace and
    // is refused by PortKeyPasses is swallowed (true), so it never reaches the box and never
    // selects manual mode. Any other key with text, in any of the five boxes, checks the manual
    // radio button. Keys without text, such as arrows, pass unchanged.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(e);
        const QString t = key->text();
        if (watched == port_ && !t.isEmpty() && key->key() != Qt::Key_Backspace
            && !PortKeyPasses(static_cast<char32_t>(t.front().unicode())))
            return true;
        if (!t.isEmpty())
            manual_->setChecked(true);
        return false;
    }

private:
    QLineEdit* port_;
    QRadioButton* manual_;
};

} // namespace

Form_NVRSetting::Form_NVRSetting(NvrPorts& ports, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , ports_(ports)
{
    setObjectName(QStringLiteral("Form_NVRSetting"));
    setModal(true);
    resize(kFormWidthPx, kFormHeightPx);
    auto* outer = new QVBoxLayout(this);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);
    pages_[0] = buildChoicePage();
    pages_[1] = buildSearchPage();
    pages_[2] = buildStatusPage();
    pages_[3] = buildDetailPage();
    // The context gives hosted pages the edit, a commit callback, a channel-grid redraw, a page
    // switch and the device control.
    context_ = std::make_unique<RecorderPageContext>(RecorderPageContext { edit_,
        [this] {
            const bool done = commitEdit();
            if (removed_) // nothing is left to edit: a later save would revive the slot
                QTimer::singleShot(0, this, &QDialog::accept);
            return done;
        },
        [this] { Grid_ChannelList_Draw(); }, [this](int p) { LoadFrame(p); }, ports_.control() });
    // Entries below page 4, entries whose number is already in pages_ and entries without a
    // factory are skipped, so a hosted page can never replace a built-in one or an earlier entry.
    // A factory that returns null still adds a page, titled but empty.
    for (const auto& entry : ports_.pages) {
        if (entry.page < 4 || pages_.count(entry.page) || !entry.make)
            continue;
        QVBoxLayout* body = nullptr;
        QWidget* page = titled(entry.titleText, stack_, body);
        if (QWidget* content = entry.make(page, *context_))
            body->addWidget(content, 1);
        pages_[entry.page] = page;
    }
    // std::map iterates in ascending page number, so the stack order follows the page numbers.
    // LoadFrame selects pages by widget, not by index.
    for (const auto& [index, page] : pages_)
        stack_->addWidget(page);
    // Free recorder numbers; filling the combo is no choice of manual detection.
    ignoreClick_ = true;
    // Each item's data holds its number, which lbNext_Click reads back through currentData. With
    // no free number the combo is empty, the invalid QVariant converts to 0, and Next stops at the
    // recorderNumber < 1 check.
    for (int16_t n : FreeRecorderNumbers(db::KDTEditList()))
        cmbKDTNo_->addItem(QString::number(n), n);
    ignoreClick_ = false;
    Module_PublicFunction::LoadFormCaptions(*this);
    // The form opens on page 0; SetNVR moves it to page 3.
    LoadFrame(0);
}

Form_NVRSetting::~Form_NVRSetting() = default;

QWidget* Form_NVRSetting::buildChoicePage()
{
    QVBoxLayout* body = nullptr;
    QWidget* page = titled(kTitles[0], stack_, body);
    page->setStyleSheet(QStringLiteral("background:#E0E0E0;"));
    // Texts 272 and 273 label the two modes: lbNext_Click treats optMode_[0] as search and
    // optMode_[1] as manual entry.
    for (int i = 0; i < 2; ++i) {
        optMode_[i] = new QRadioButton(GetLangText(272 + i), page);
        optMode_[i]->setObjectName(QStringLiteral("OptMode%1").arg(i));
        optMode_[i]->setProperty(
            Module_PublicFunction::kTagProperty, QStringLiteral("Caption:%1").arg(272 + i));
        body->addWidget(optMode_[i]);
    }
    auto* form = new QFormLayout;
    body->addLayout(form);
    cmbKDTNo_ = new QComboBox(page);
    cmbKDTNo_->setObjectName(QStringLiteral("cmbKDTNo"));
    connect(cmbKDTNo_, &QComboBox::activated, this, [this] {
        if (!ignoreClick_)
            optMode_[1]->setChecked(true);
    });
    form->addRow(tagged(274, page), cmbKDTNo_);
    for (size_t i = 0; i < manual_.size(); ++i) {
        manual_[i] = new QLineEdit(page);
        manual_[i]->setObjectName(QStringLiteral("Text_Manual%1").arg(i));
        manual_[i]->setMaxLength(kManualMax[i]);
        form->addRow(tagged(kManualLabels[i], page), manual_[i]);
    }
    manual_[4]->setEchoMode(QLineEdit::Password);
    // A single filter object serves all five boxes. It is parented to the dialog, so it lives as
    // long as the dialog does.
    auto* keys = new ManualKeys(manual_[2], optMode_[1], this);
    for (auto* box : manual_)
        box->installEventFilter(keys);
    body->addStretch(1);
    auto* row = new QHBoxLayout;
    auto* next = button(277, QStringLiteral("lbNext0"), page);
    auto* cancel = button(475, QStringLiteral("lbCancel0"), page);
    connect(next, &QPushButton::clicked, this, [this] { lbNext_Click(0); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addStretch(1);
    row->addWidget(next);
    row->addWidget(cancel);
    body->addLayout(row);
    return page;
}

QWidget* Form_NVRSetting::buildSearchPage()
{
    QVBoxLayout* body = nullptr;
    QWidget* page = titled(kTitles[1], stack_, body);
    searchGrid_ = new platform::flexgrid::FlexGrid(page);
    searchGrid_->setObjectName(QStringLiteral("Grid_SearchList"));
    connect(searchGrid_, &platform::flexgrid::FlexGrid::MouseDown, this,
        [this](int buttonPressed, int, int, int) {
            const int row = searchGrid_->MouseRow();
            // Only a left click (button 1) in column 0 of a data row toggles anything. Grid row 0
            // is the header, so grid row 3 toggles search_ entry 2.
            if (buttonPressed != 1 || row < 1 || searchGrid_->MouseCol() != 0)
                return;
            ClickRow(search_, static_cast<size_t>(row - 1), db::KDTEditList());
            drawSearch();
        });
    body->addWidget(searchGrid_, 1);
    auto* row = new QHBoxLayout;
    selectAll_ = new QCheckBox(GetLangText(406), page);
    selectAll_->setObjectName(QStringLiteral("Chk_SelectAll"));
    // toggled also fires when drawSearch sets the box from search_.selectAll; ignoreClick_ stops
    // that echo from running SelectAll a second time.
    connect(selectAll_, &QCheckBox::toggled, this, [this](bool on) {
        if (ignoreClick_)
            return;
        SelectAll(search_, on, db::KDTEditList());
        drawSearch();
    });
    row->addWidget(selectAll_);
    row->addStretch(1);
    auto* searchButton = button(170, QStringLiteral("lbSearch"), page);
    auto* account = button(416, QStringLiteral("lbAccount"), page);
    auto* next = button(277, QStringLiteral("lbNext1"), page);
    auto* cancel = button(475, QStringLiteral("lbCancel1"), page);
    connect(searchButton, &QPushButton::clicked, this, [this] { searchAgain(); });
    connect(account, &QPushButton::clicked, this, [this] { ports_.editAccountBook(this); });
    connect(next, &QPushButton::clicked, this, [this] { lbNext_Click(1); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    for (auto* b : { searchButton, account, next, cancel })
        row->addWidget(b);
    body->addLayout(row);
    return page;
}

QWidget* Form_NVRSetting::buildStatusPage()
{
    QVBoxLayout* body = nullptr;
    QWidget* page = titled(kTitles[2], stack_, body);
    statusGrid_ = new platform::flexgrid::FlexGrid(page);
    statusGrid_->setObjectName(QStringLiteral("Grid_DetectStatus"));
    body->addWidget(statusGrid_, 1);
    auto* row = new QHBoxLayout;
    statusOk_ = button(755, QStringLiteral("lbNext2"), page);
    connect(statusOk_, &QPushButton::clicked, this, [this] { lbNext_Click(2); });
    row->addStretch(1);
    row->addWidget(statusOk_);
    body->addLayout(row);
    return page;
}

QWidget* Form_NVRSetting::buildDetailPage()
{
    QVBoxLayout* body = nullptr;
    QWidget* page = titled(kTitles[3], stack_, body);
    auto* boxes = new QGridLayout;
    body->addLayout(boxes);
    for (size_t i = 0; i < detail_.size(); ++i) {
        detail_[i] = new QLineEdit(page);
        detail_[i]->setObjectName(QStringLiteral("TextNVRDetail%1").arg(i));
        // Only box 5, the recorder name, can be edited; commitEdit copies it into nameBox.
        detail_[i]->setReadOnly(i != 5);
        const int column = static_cast<int>(i % 2) * 2;
        boxes->addWidget(tagged(kDetailLabels[i], page), static_cast<int>(i / 2), column);
        boxes->addWidget(detail_[i], static_cast<int>(i / 2), column + 1);
    }
    detail_[5]->setMaxLength(31);
    detail_[9]->setEchoMode(QLineEdit::Password); // a device secret is shown masked only
    body->addWidget(tagged(184, page));
    channelGrid_ = new platform::flexgrid::FlexGrid(page);
    channelGrid_->setObjectName(QStringLiteral("Grid_ChannelList"));
    connect(channelGrid_, &platform::flexgrid::FlexGrid::MouseDown, this, [this](int pressed, int, int, int) {
        const int row = channelGrid_->MouseRow();
        // Column 0 holds the one-based channel number, so the text "12" calls back with channel
        // 11. Text that is not a number skips the callback, and so do header clicks and rows past
        // Rows().
        if (pressed != 1 || row < 1 || row >= channelGrid_->Rows() || !context_->channelGridClick)
            return;
        bool ok = false;
        const int ch = channelGrid_->TextMatrix(row, 0).toInt(&ok) - 1;
        if (ok)
            context_->channelGridClick(ch, channelGrid_->MouseCol());
    });
    body->addWidget(channelGrid_, 1);
    auto* row = new QHBoxLayout;
    auto* detect = button(576, QStringLiteral("lbNVRDetect"), page);
    auto* ok = button(755, QStringLiteral("lbModifyApply0"), page);
    auto* cancel = button(475, QStringLiteral("lbModifyApply1"), page);
    connect(detect, &QPushButton::clicked, this, [this] { Detect(); });
    connect(ok, &QPushButton::clicked, this, [this] {
        if (SaveNVRConfig())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(detect);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    body->addLayout(row);
    return page;
}

void Form_NVRSetting::LoadFrame(int page)
{
    const auto it = pages_.find(page);
    // For a page number that is not in pages_, the whole stack is hidden and page_ keeps its old
    // value.
    stack_->setVisible(it != pages_.end());
    if (it == pages_.end())
        return;
    stack_->setCurrentWidget(it->second);
    page_ = page;
}

void Form_NVRSetting::info(int text, const QString& title)
{
    // Without a messages port nothing is shown. An empty title falls back to text 570.
    if (ports_.messages)
        ports_.messages->Show(this, GetLangText(text), title.isEmpty() ? GetLangText(570) : title,
            common::login::kBoxOk | common::login::kBoxInformationIcon);
}

void Form_NVRSetting::drawSearch()
{
    grids::FillGrid(*searchGrid_, SearchListModel(search_, kGridWidthTwips), &RecorderArtwork);
    ignoreClick_ = true;
    selectAll_->setChecked(search_.selectAll);
    ignoreClick_ = false;
}

void Form_NVRSetting::drawStatus()
{
    grids::FillGrid(*statusGrid_, StatusModel(rows_, kGridWidthTwips), &RecorderArtwork);
}

void Form_NVRSetting::searchAgain()
{
    // The list is cleared and drawn before ports_.search() runs, so the old results are not on
    // screen while the search is under way.
    search_ = {};
    drawSearch();
    search_ = BuildSearchList(ports_.search(), db::KDTEditList());
    drawSearch();
}

void Form_NVRSetting::lbNext_Click(int index)
{
    if (index == 0) {
        // Search mode empties the list, switches to page 1 and only then runs the search, so the
        // search happens with page 1 showing.
        if (optMode_[0]->isChecked()) {
            search_ = {};
            drawSearch();
            LoadFrame(1);
            searchAgain();
            return;
        }
        // With neither radio button checked, Next does nothing.
        if (!optMode_[1]->isChecked())
            return;
        ManualEntry entry { str(manual_[0]), str(manual_[1]), str(manual_[2]), str(manual_[3]),
            str(manual_[4]), static_cast<int16_t>(cmbKDTNo_->currentData().toInt()) };
        const auto check = CheckInput(
            entry, [](const std::string& name) { return Module_GetIpbyName::GetIPFromHostName(name); });
        if (!check.ok) {
            info(check.text);
            // check.focus is an index into manual_ that puts the cursor on the box the check
            // refused.
            manual_[static_cast<size_t>(check.focus)]->setFocus();
            return;
        }
        if (entry.recorderNumber < 1)
            return; // no free slot: the form was opened to modify a recorder
        handOver({ CandidateFromEntry(entry) });
    } else if (index == 1) {
        auto candidates = CandidatesFromSearch(search_);
        if (candidates.empty()) {
            info(832);
            return;
        }
        handOver(std::move(candidates));
    } else if (index == 2 && !detecting_) {
        FinishWizard(ports_.saveCheck);
        accept();
    }
}

void Form_NVRSetting::handOver(std::vector<NVRCandidate> candidates)
{
    candidates_ = std::move(candidates);
    rows_ = StatusRows(candidates_);
    drawStatus();
    LoadFrame(2);
    detecting_ = true;
    statusOk_->setEnabled(false);
    // Detection starts once page 2 is on the screen.
    QTimer::singleShot(1, this, [this] { BatchDetect(); });
}

void Form_NVRSetting::BatchDetect()
{
    // The main window and the form are disabled for the whole batch. rowChanged redraws the status
    // grid and processes events without user input, so the rows repaint during the run but no
    // clicks are taken.
    QWidget* main = parentWidget();
    if (main)
        main->setEnabled(false);
    setEnabled(false);
    db::GetMyAccount();
    // Without a device control, no detection runs, but the grid is still redrawn and the windows
    // are enabled again.
    if (auto* control = ports_.control()) {
        BatchPorts batch { *control, db::NVRAccountBook(), ReadDefaultLogin() };
        batch.rowChanged = [this](size_t) {
            drawStatus();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        setup::nvr::BatchDetect(batch, candidates_, rows_);
    }
    drawStatus();
    setEnabled(true);
    if (main)
        main->setEnabled(true);
    detecting_ = false;
    statusOk_->setEnabled(true);
}

void Form_NVRSetting::SetNVR(int16_t number)
{
    // The edit is a copy of the working records, so the detail page changes nothing in them until
    // commitEdit. detail_[8], the count of valid channels, is filled by Grid_ChannelList_Draw.
    edit_ = OpenRecorder(number);
    const auto& k = edit_.current;
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    detail_[0]->setText(QString::number(number));
    detail_[1]->setText(q(k.sKDT_IP));
    detail_[2]->setText(q(k.sKDT_DisplayDeviceType));
    detail_[3]->setText(QString::number(k.iKDT_Maxchannel));
    detail_[4]->setText(q(k.sKDT_UserName));
    detail_[5]->setText(q(k.sKDT_Name));
    detail_[6]->setText(QString::number(k.iKDT_HttpPort));
    detail_[7]->setText(q(k.sKDT_Version));
    detail_[9]->setText(q(k.sKDT_Password));
    Grid_ChannelList_Draw();
    LoadFrame(3);
}

void Form_NVRSetting::Grid_ChannelList_Draw()
{
    int valid = 0;
    // ChannelListModel returns the count of valid channels through valid, and that count is shown
    // in detail box 8.
    grids::FillGrid(
        *channelGrid_, ChannelListModel(edit_.current, channelGrid_->Width(), valid), &RecorderArtwork);
    detail_[8]->setText(QString::number(valid));
}

void Form_NVRSetting::Detect()
{
    auto* control = ports_.control();
    if (!control)
        return;
    setCursor(Qt::WaitCursor);
    const auto& k = edit_.current;
    const DetectionContext context { db::KDTEditList(), db::NVRAccountBook(), ReadDefaultLogin() };
    // The slot passed on is zero-based, so recorder 3 is detected as slot 2.
    DetectionInput input { static_cast<int16_t>(edit_.number - 1), k.sKDT_Name, k.sKDT_IP, k.iKDT_HttpPort,
        k.sKDT_UserName, k.sKDT_Password, true, false };
    const DetectionResult result
        = DetectNVR(*control, context, std::move(input), edit_.current, edit_.currentPro);
    // A failed detection leaves the edit's records unchanged. The grid is redrawn and the report
    // is shown in both cases.
    if (result.success) {
        edit_.current = result.record;
        edit_.currentPro = result.pro;
    }
    Grid_ChannelList_Draw();
    unsetCursor();
    if (ports_.messages)
        ports_.messages->Show(this, QString::fromStdString(result.report), GetLangText(570),
            common::login::kBoxOk | common::login::kBoxInformationIcon);
}

bool Form_NVRSetting::commitEdit()
{
    // The name box is copied first because both CheckCommit and CommitRecorder read nameBox.
    edit_.nameBox = str(detail_[5]);
    switch (CheckCommit(edit_)) {
    case CommitCheck::EmptyName:
        info(553);
        return false;
    case CommitCheck::AskRemoval: {
        // Without a messages port the answer counts as No, so the recorder is kept and the form
        // stays open.
        const int32_t answer = ports_.messages
            ? ports_.messages->Show(this, GetLangText(721), QStringLiteral("Delete"),
                common::login::kBoxYesNo | common::login::kBoxQuestionIcon)
            : common::login::kAnswerNo;
        if (answer != common::login::kAnswerYes) {
            info(720, QStringLiteral("Notice"));
            return false;
        }
        auto after = afterChange();
        // removed_ lets the context's commit callback close the form, since the slot no longer
        // exists.
        RemoveKDT(edit_.number, after, { ports_.control(), ports_.saveCheck });
        removed_ = true;
        return true;
    }
    case CommitCheck::Commit:
        break;
    }
    auto after = afterChange();
    // CommitRecorder writes the working copies first; ports_.saveCheck then runs on the updated
    // lists.
    CommitRecorder(edit_, after);
    ports_.saveCheck();
    edit_.current.bModified = false;
    return true;
}

bool Form_NVRSetting::SaveNVRConfig()
{
    return commitEdit();
}

void Form_NVRSetting::reject()
{
    // A page_ outside 0-3, that is a hosted page or -1 before the first LoadFrame, is treated as
    // the detail page for MayClose.
    if (MayClose(page_ >= 0 && page_ <= 3 ? static_cast<WizardPage>(page_) : WizardPage::Detail, detecting_))
        QDialog::reject();
}

void Form_NVRSetting::closeEvent(QCloseEvent* e)
{
    // Applies the same test as reject, so closing the window and pressing Escape (which QDialog
    // routes to reject) are both refused during detection.
    if (!MayClose(
            page_ >= 0 && page_ <= 3 ? static_cast<WizardPage>(page_) : WizardPage::Detail, detecting_)) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

} // namespace setup::nvr
