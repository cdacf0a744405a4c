/*
 * Builds and drives the channel-edit page of the recorder setup: five text boxes (name, IP, port,
 * user, password), seven stream lists, and buttons for camera search, detection, the two preset
 * pages, OK and cancel. A grid click on column 4 loads a channel into the page, and one on column
 * 5 asks to free it; both first snapshot the working records so every cancel or failure can
 * restore them. Detection fills the lists from the camera (CGI road for "KDT", XML road for
 * "KDT856"), and each list pick refills the lists after it. OK and freeing go through ApplyChannel
 * and FreeChannel, and closing() commits the working records, redraws and returns to page 3.
 */
#include "setup/nvr/channels/ChannelPage.h"

#include "common/devicecmd/ModuleCGI.h"
#include "common/lang/LangText.h"
#include "common/text/Module_GetIpbyName.h"
#include "platform/quillon/Quillon.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/deviceproto/CameraDetect.h"
#include "setup/deviceproto/ChannelParams.h"
#include "setup/nvr/camerasearch/CameraSearchPage.h"
#include "setup/nvr/channels/CameraDetection.h"
#include "setup/nvr/profiles/CgiStreamFill.h"
#include "setup/nvr/profiles/XmlStreamFill.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace setup::nvr::channels {

namespace db = Module_DB_Access;
using Module_PublicFunction::GetLangText;
using profiles::kBitrate;
using profiles::kFps;
using profiles::kQuality;
using profiles::kRateCtrl;

namespace {

// The fillers place rows in twips; draw() divides by this to get pixels.
constexpr int kTwipsPerPixel = 15;
// Label text numbers for the five boxes, in box order: name, IP, port, user, password.
constexpr int16_t kBoxTexts[] = { 579, 587, 551, 465, 466 };
// The lists: video ID, format, resolution, frame rate, rate control, quality, bit rate.
constexpr int16_t kListTexts[] = { 758, 581, 582, 614, 602, 600, 601 };
// Object names for the seven lists, in the same order as kListTexts and as the lists array in
// draw() and pick().
const char* const kListNames[] = { "Cmb_VideoID", "cmbFormat", "cmbResolution", "cmbCameraDetail0",
    "cmbCameraDetail1", "cmbCameraDetail2", "cmbCameraDetail3" };
// Box length caps: the name box takes up to 63 characters and the port box up to 5.
constexpr int kNameMax = 63, kPortMax = 5;
const QString kNotice = QStringLiteral("Notice");

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// A zero text number shows the object name as the caption, as the P.SEQ preset button does.
QPushButton* button(int text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text ? GetLangText(text) : name, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The name box takes no comma and stays within its escaped length; the port box digits.
class BoxKeys : public QObject {
public:
    // One instance serves all five boxes, but only the name and port boxes get their keys checked;
    // keys in the other boxes always pass.
    BoxKeys(QLineEdit* name, QLineEdit* port, QObject* parent)
        : QObject(parent)
        , name_(name)
        , port_(port)
    {
    }
    // Returning true swallows the event, so a key is dropped exactly when its check fails.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn) {
            auto* box = static_cast<QLineEdit*>(watched);
            // Deferred to the next event-loop turn so the select-all runs after the box's own
            // focus handling and is not undone by it.
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
            return false;
        }
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(e);
        const std::string t = key->text().toStdString();
        // Empty texts, backspace and control characters always pass, so editing and navigation
        // keys never reach the checks.
        if (t.empty() || key->key() == Qt::Key_Backspace || t[0] < ' ')
            return false;
        if (watched == name_)
            return !NameKeyPasses(name_->text().toStdString(), t);
        if (watched == port_)
            return !PortKeyPasses(t);
        return false;
    }

private:
    QLineEdit* name_;
    QLineEdit* port_;
};

// The longest start of a name that the name box takes.
std::string fittingName(std::string name)
{
    // Commas are removed first, then characters are cut from the end until NameTextValid accepts
    // what is left; an empty result ends the loop.
    std::erase(name, ',');
    while (!name.empty() && !NameTextValid(name)) {
        // One round drops the last byte, then any trailing UTF-8 continuation bytes (10xxxxxx) and
        // the high-bit lead byte before them, so the name never ends in a cut multibyte sequence.
        name.pop_back();
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80)
            name.pop_back();
        if (!name.empty() && (static_cast<unsigned char>(name.back()) & 0x80) != 0)
            name.pop_back();
    }
    return name;
}

} // namespace

// The page registers itself as the handler of channel grid clicks and starts cleared, with OK off
// until a detection succeeds.
ChannelPage::ChannelPage(QWidget* parent, RecorderPageContext& context,
    common::login::MessageBoxSink* messages, ChannelTimeouts timeouts)
    : QWidget(parent)
    , context_(context)
    , messages_(messages)
    , timeouts_(timeouts)
{
    setObjectName(QStringLiteral("ChannelPage"));
    auto* body = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    body->addLayout(top, 1);
    top->addWidget(buildBoxes(), 1);
    top->addWidget(buildStreams(), 1);
    auto* row = new QHBoxLayout;
    searchButton_ = button(170, QStringLiteral("lbCamSearch"), this);
    detectButton_ = button(576, QStringLiteral("lbCamDetect"), this);
    preset_[0] = button(392, QStringLiteral("Lb_Preset0"), this);
    preset_[1] = button(0, QStringLiteral("P.SEQ"), this);
    preset_[1]->setObjectName(QStringLiteral("Lb_Preset1"));
    preset_[1]->setToolTip(GetLangText(520));
    apply_[0] = button(755, QStringLiteral("lbCamModifyApply0"), this);
    apply_[1] = button(475, QStringLiteral("lbCamModifyApply1"), this);
    connect(searchButton_, &QPushButton::clicked, this, [this] {
        // search_ is set only through setSearchPage, so the button does nothing until the search
        // page has been built.
        if (!search_)
            return;
        searchButton_->setCursor(Qt::WaitCursor);
        search_->lbCamSearch_Click();
        searchButton_->setCursor(Qt::PointingHandCursor);
    });
    connect(detectButton_, &QPushButton::clicked, this, [this] { lbCamDetect_Click(); });
    for (int k : { 0, 1 })
        connect(preset_[k], &QPushButton::clicked, this, [this, k] {
            // The preset pages read context_.channel, so it is set to the edited channel before
            // page 6 or 7 is shown.
            context_.channel = editChannel_;
            context_.show(6 + k);
        });
    connect(apply_[0], &QPushButton::clicked, this, [this] { lbCamModifyApply_Click(0); });
    connect(apply_[1], &QPushButton::clicked, this, [this] { lbCamModifyApply_Click(1); });
    for (auto* b : { searchButton_, detectButton_, preset_[0], preset_[1] })
        row->addWidget(b);
    row->addStretch(1);
    row->addWidget(apply_[0]);
    row->addWidget(apply_[1]);
    body->addLayout(row);
    context_.channelGridClick = [this](int ch, int column) { gridClick(ch, column); };
    ClearCamEdit();
}

QWidget* ChannelPage::buildBoxes()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(GetLangText(586), box), 0, 0);
    camNo_ = new QLabel(box);
    camNo_->setObjectName(QStringLiteral("lbCamNo"));
    camNo_->setFrameShape(QFrame::Box);
    camNo_->setEnabled(false);
    grid->addWidget(camNo_, 0, 1);
    // Boxes are named txtCam0 to txtCam4 and sit in grid rows 1 to 5, under the camera number in
    // row 0.
    for (size_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i] = new QLineEdit(box);
        boxes_[i]->setObjectName(QStringLiteral("txtCam%1").arg(i));
        grid->addWidget(new QLabel(GetLangText(kBoxTexts[i]), box), static_cast<int>(i) + 1, 0);
        grid->addWidget(boxes_[i], static_cast<int>(i) + 1, 1);
    }
    boxes_[0]->setMaxLength(kNameMax);
    boxes_[2]->setMaxLength(kPortMax);
    boxes_[4]->setEchoMode(QLineEdit::Password);
    auto* keys = new BoxKeys(boxes_[0], boxes_[2], this);
    for (auto* b : boxes_)
        b->installEventFilter(keys);
    // A paste goes round the key filter: the text it makes is checked instead.
    for (size_t i : { size_t { 0 }, size_t { 2 } }) {
        // textEdited fires only on user edits, pastes included: an invalid result puts back the
        // last valid text.
        connect(boxes_[i], &QLineEdit::textEdited, this, [this, i](const QString& text) {
            const std::string t = text.toStdString();
            if (i == 0 ? NameTextValid(t) : PortTextValid(t))
                lastValid_[i] = t;
            else
                boxes_[i]->setText(q(lastValid_[i]));
        });
        // textChanged also fires on setText from code, so text set by the page itself becomes the
        // new fallback when it is valid.
        connect(boxes_[i], &QLineEdit::textChanged, this, [this, i](const QString& text) {
            const std::string t = text.toStdString();
            if (i == 0 ? NameTextValid(t) : PortTextValid(t))
                lastValid_[i] = t;
        });
    }
    // The frame holds the video ID, format and resolution lists and is shown only for a channel
    // that already has an IP.
    frame_ = new QWidget(box);
    frame_->setObjectName(QStringLiteral("Frame_CameraSetting"));
    auto* streams = new QGridLayout(frame_);
    for (int i = 0; i < 3; ++i) {
        labels_[static_cast<size_t>(i)] = new QLabel(GetLangText(kListTexts[i]), frame_);
        combos_[static_cast<size_t>(i)] = new QComboBox(frame_);
        streams->addWidget(labels_[static_cast<size_t>(i)], i, 0);
        streams->addWidget(combos_[static_cast<size_t>(i)], i, 1);
    }
    grid->addWidget(frame_, 6, 0, 1, 2);
    grid->setRowStretch(7, 1);
    return box;
}

QWidget* ChannelPage::buildStreams()
{
    column_ = new QWidget(this);
    // The column has no layout; draw() moves its rows by hand. The height works out to (4320 + 480
    // − 2880) / 15 + 24 = 152 pixels.
    column_->setMinimumHeight((4320 + 480 - 2880) / kTwipsPerPixel + 24);
    for (int i = 3; i < 7; ++i) {
        labels_[static_cast<size_t>(i)] = new QLabel(GetLangText(kListTexts[i]), column_);
        combos_[static_cast<size_t>(i)] = new QComboBox(column_);
        combos_[static_cast<size_t>(i)]->setMinimumWidth(140);
    }
    for (int i = 0; i < 7; ++i) {
        combos_[static_cast<size_t>(i)]->setObjectName(QString::fromLatin1(kListNames[i]));
        // activated is emitted only on a user choice, and drawCombo blocks signals while it
        // refills, so pick() never runs from a redraw.
        connect(combos_[static_cast<size_t>(i)], &QComboBox::activated, this,
            [this, i](int position) { pick(i, position); });
    }
    return column_;
}

// The XML fillers work on the working records and the edited channel, not on a copy.
profiles::XmlChannel ChannelPage::xmlChannel() const
{
    return { context_.edit.current, context_.edit.currentPro, editChannel_ };
}

void ChannelPage::drawCombo(QComboBox* box, QLabel* label, const profiles::StreamCombo& list, bool fieldsOn)
{
    box->blockSignals(true);
    box->clear();
    for (const auto& item : list.items)
        box->addItem(q(item));
    // A list with no selection shows no current item (index −1).
    box->setCurrentIndex(list.hasSelection() ? list.selected : -1);
    box->setEnabled(list.enabled && fieldsOn);
    box->blockSignals(false);
    (void)label;
}

void ChannelPage::draw()
{
    const profiles::StreamCombo* lists[] = { &lists_.videoId, &lists_.format, &lists_.resolution,
        &lists_.detail[kFps], &lists_.detail[kRateCtrl], &lists_.detail[kQuality], &lists_.detail[kBitrate] };
    // The video ID list ignores fieldsOn_; the other six lists are usable only when the family
    // rules turned the fields on.
    for (size_t i = 0; i < 7; ++i)
        drawCombo(combos_[i], labels_[i], *lists[i], i == 0 || fieldsOn_);
    // The right-hand column: rows laid out by the fillers, in twips below row 0.
    for (size_t i = 3; i < 7; ++i) {
        const auto& l = *lists[i];
        combos_[i]->setVisible(l.visible);
        labels_[i]->setVisible(l.labelVisible);
        // Rows are placed relative to profiles::kRowTop, with combos at x = 130 and labels at x =
        // 0.
        combos_[i]->move(130, (l.top - profiles::kRowTop) / kTwipsPerPixel);
        labels_[i]->move(0, (l.labelTop - profiles::kRowTop) / kTwipsPerPixel);
    }
}

CameraFields ChannelPage::fields() const
{
    CameraFields f;
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = boxes_[i]->text().toStdString();
    return f;
}

void ChannelPage::info(int text, const QString& caption)
{
    infoText(GetLangText(text), caption);
}

void ChannelPage::infoText(const QString& text, const QString& caption)
{
    if (messages_)
        messages_->Show(window(), text, caption, common::login::kBoxOk | common::login::kBoxInformationIcon);
}

// The recorder counts as answering only if a control is present and ModuleCGI::GetGID succeeds
// with the recorder's own IP, port and login.
bool ChannelPage::recorderAnswers()
{
    const auto& k = context_.edit.current;
    return context_.control
        && ModuleCGI::GetGID(*context_.control, k.sKDT_IP, k.iKDT_HttpPort, k.sKDT_UserName, k.sKDT_Password);
}

// Each busy(true) must be matched by busy(false) on every return path. Otherwise the page stays
// disabled and the wait tick keeps repainting.
void ChannelPage::busy(bool on)
{
    // The page is off while a request waits, and its window is repainted meanwhile.
    setEnabled(!on);
    if (on) {
        setCursor(Qt::WaitCursor);
        // Pending paint events run, but user input is held back, so the disabled look and the wait
        // cursor show before the blocking request starts.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (context_.control)
            context_.control->setWaitTick([w = window()] { w->repaint(); });
    } else {
        if (context_.control)
            context_.control->setWaitTick({});
        unsetCursor();
    }
}

// With no snapshot, as before any grid click, the working records are left as they are.
void ChannelPage::restore()
{
    if (!snapshot_)
        return;
    context_.edit.current = snapshot_->current;
    context_.edit.currentPro = snapshot_->pro;
}

void ChannelPage::gridClick(int ch, int column)
{
    // Channel numbers outside 0..kMaxChannel−1 are ignored.
    if (ch < 0 || ch >= db::kMaxChannel)
        return;
    const auto& k = context_.edit.current;
    if (column == 4) {
        // Opening a channel clears the detected state, so its lists come from stored data until
        // Detect succeeds again.
        detected_ = false;
        for (auto* b : boxes_)
            b->clear();
        snapshot_ = Snapshot { context_.edit.current, context_.edit.currentPro };
        DisplayNetworkSetting(ch);
        showLists();
        context_.show(4);
    } else if (column == 5) {
        // Freeing is not offered for "OrlaqPro" recorders or for channels with no IP.
        if (k.sKDT_DeviceType == "OrlaqPro" || k.sSub_CH_IP[static_cast<size_t>(ch)].empty())
            return;
        if (!recorderAnswers()) {
            info(76, kNotice);
            return;
        }
        editChannel_ = ch;
        snapshot_ = Snapshot { context_.edit.current, context_.edit.currentPro };
        busy(true);
        // Mode 1 frees the channel after the user confirms.
        cmbeditCam_Click(1);
        busy(false);
    }
}

void ChannelPage::showLists()
{
    const auto& k = context_.edit.current;
    const auto ch = static_cast<size_t>(editChannel_);
    // Both XML families read their lists from the working records, and an unconfigured XML channel
    // gets its detail lists hidden. Every other type goes through the CGI filler from stage 0.
    if (k.sKDT_DeviceType == "KDT856" || k.sKDT_DeviceType == "OrlaqPro") {
        if (!k.sSub_CH_IP[ch].empty())
            profiles::ShowCameraInfo(lists_, xmlChannel(), detected_);
        else
            lists_.hideDetails();
    } else {
        profiles::CgiChannel c { records_, k.sKDT_DeviceType, k.iSub_CH_VideoID[ch], detected_ };
        profiles::DisplayCameraSetting(lists_, c, 0);
    }
    draw();
}

void ChannelPage::DisplayNetworkSetting(int ch)
{
    editChannel_ = ch;
    const auto c = static_cast<size_t>(ch);
    const auto& k = context_.edit.current;
    camNo_->setText(QString::number(ch + 1));
    // All seven lists are emptied before the channel's values are loaded.
    for (auto* l : { &lists_.videoId, &lists_.format, &lists_.resolution, &lists_.detail[0],
             &lists_.detail[1], &lists_.detail[2], &lists_.detail[3] })
        l->clear();
    const bool configured = !k.sSub_CH_IP[c].empty();
    if (configured) {
        boxes_[0]->setText(q(k.sSub_CH_Name[c]));
        boxes_[1]->setText(q(k.sSub_CH_IP[c]));
        boxes_[2]->setText(QString::number(k.iSub_CH_HttpPort[c]));
        boxes_[3]->setText(q(k.sSub_CH_UserName[c]));
        boxes_[4]->setText(q(k.sSub_CH_Password[c]));
        // The brand code is kept as text because ApplyInput carries it as typed.
        brandText_ = std::to_string(k.iSub_CH_Brand[c]);
    } else {
        for (auto* b : boxes_)
            b->clear();
    }
    // The recorder is asked only when NeedsRecorderCheck says the family and state require it, and
    // a missing answer counts as not answering.
    const bool answers = NeedsRecorderCheck(configured, k.sKDT_DeviceType) && recorderAnswers();
    const PageEnables e = FamilyRules(configured, k.sKDT_DeviceType, answers, k.bSub_CH_PTZ[c]);
    // When the rules report unchanged, buttons and fields keep their present state.
    if (!e.unchanged) {
        detectButton_->setEnabled(e.detect);
        searchButton_->setEnabled(e.search);
        apply_[0]->setEnabled(e.ok);
        preset_[0]->setEnabled(e.preset);
        preset_[1]->setEnabled(e.preset);
        fieldsOn_ = e.fields;
        for (auto* b : boxes_)
            b->setEnabled(e.fields);
    }
    frame_->setVisible(configured);
    lists_.videoId.enabled = false;
    if (k.sKDT_DeviceType == "KDT")
        records_ = { profiles::StoredCapability(k, ch) };
    draw();
}

void ChannelPage::ClearCamEdit()
{
    for (auto* b : boxes_)
        b->clear();
    camNo_->clear();
    apply_[0]->setEnabled(false);
    for (auto* l : { &lists_.videoId, &lists_.format, &lists_.resolution }) {
        l->clear();
        l->enabled = false;
    }
    for (int d = 0; d < 4; ++d) {
        lists_.detail[static_cast<size_t>(d)].clear();
        lists_.detail[static_cast<size_t>(d)].enabled = false;
        // The four detail lists are hidden as well as emptied, so the right-hand column shows
        // nothing on a cleared page.
        lists_.hide(static_cast<profiles::Detail>(d));
    }
    draw();
}

void ChannelPage::lbCamDetect_Click()
{
    if (editChannel_ < 0)
        return;
    const CameraFields f = fields();
    // The field check resolves a host name to an IP and may ask the recorder; a failure names a
    // message text and the box to focus.
    const FieldCheck check = DetectFieldCheck(
        f, [](const std::string& name) { return Module_GetIpbyName::GetIPFromHostName(name); },
        [this] { return recorderAnswers(); });
    if (check.text != 0) {
        info(check.text, kNotice);
        boxes_[static_cast<size_t>(check.focus)]->setFocus();
        return;
    }
    auto& k = context_.edit.current;
    const auto ch = static_cast<size_t>(editChannel_);
    if (!context_.control)
        return;
    busy(true);
    if (k.sKDT_DeviceType == "KDT") {
        const CgiDetection d = DetectCgiCamera(*context_.control, k, editChannel_, f, brandText_, timeouts_);
        if (!d.replied) {
            busy(false);
            infoText(
                GetLangText(608) + QStringLiteral(" : ") + q(profiles::ShownReplyText(d.reply)), kNotice);
            return;
        }
        lines_ = d.lines;
        // While filling is set, pick() only records selections and does not refill the other
        // lists.
        lists_.filling = true;
        auto& vid = lists_.videoId;
        vid.clear();
        // A camera with fewer than two videos gets a single fixed "1". Otherwise the stored ID is
        // kept if it is in range, e.g. 3 videos with stored ID 2 selects index 1, and a stored 0
        // or 5 selects index 0.
        if (d.videoIds < 2) {
            vid.add("1");
            vid.select(0);
            vid.enabled = false;
        } else {
            vid.enabled = true;
            for (int i = 1; i <= d.videoIds; ++i)
                vid.add(std::to_string(i));
            const int stored = k.iSub_CH_VideoID[ch];
            vid.select(stored >= 1 && stored <= d.videoIds ? stored - 1 : 0);
        }
        lists_.filling = false;
        records_ = d.read.list;
        // A negative unusable means every record is usable. Otherwise the brand comes from the
        // last usable record, e.g. 3 records with unusable 2 use records_[1].
        const int usable = d.read.unusable < 0 ? static_cast<int>(records_.size()) : d.read.unusable;
        if (usable > 0)
            brandText_ = std::to_string(records_[static_cast<size_t>(usable - 1)].brand);
        // When some records are unusable, the lists are drawn but detected_ stays false and OK
        // stays off.
        if (d.read.unusable >= 0) {
            draw();
            busy(false);
            info(73, kNotice);
            return;
        }
        detected_ = true;
        frame_->setVisible(true);
        profiles::CgiChannel c { records_, k.sKDT_DeviceType, k.iSub_CH_VideoID[ch], detected_ };
        profiles::DisplayCameraSetting(lists_, c, 0);
    } else if (k.sKDT_DeviceType == "KDT856") {
        // A single-video camera is asked with video number 0, and otherwise with the selected ID
        // (0 if it is not a number).
        const int16_t number = k.iSub_CH_VideoIDCount[ch] < 2
            ? int16_t { 0 }
            : static_cast<int16_t>(Number(lists_.videoId.text()).value_or(0));
        const int32_t r = GetRemoteConfig(
            *context_.control, k, context_.edit.currentPro, editChannel_, f, number, timeouts_);
        if (r != 0) {
            busy(false);
            info(Module_XML::DetectResultText(r), GetLangText(570));
            return;
        }
        brandText_ = std::to_string(k.iSub_CH_Brand[ch]);
        detected_ = true;
        frame_->setVisible(true);
        profiles::ShowCameraInfo(lists_, xmlChannel(), detected_);
    } else {
        // The newer XML family is shown only: its OK stays off.
        busy(false);
        return;
    }
    draw();
    busy(false);
    info(833, GetLangText(570));
    // OK is turned on only here, after a detection that succeeded.
    apply_[0]->setEnabled(true);
}

void ChannelPage::pick(int list, int position)
{
    profiles::StreamCombo* lists[] = { &lists_.videoId, &lists_.format, &lists_.resolution,
        &lists_.detail[kFps], &lists_.detail[kRateCtrl], &lists_.detail[kQuality], &lists_.detail[kBitrate] };
    // The selection is always recorded, even when the lists are not refilled afterwards.
    lists[list]->select(position);
    auto& k = context_.edit.current;
    // While filling, with no edited channel, or on "OrlaqPro", nothing is recomputed.
    if (lists_.filling || editChannel_ < 0 || k.sKDT_DeviceType == "OrlaqPro")
        return;
    const auto ch = static_cast<size_t>(editChannel_);
    const bool xml = k.sKDT_DeviceType == "KDT856";
    profiles::CgiChannel cgi { records_, k.sKDT_DeviceType, k.iSub_CH_VideoID[ch], detected_ };
    if (list == 0) {
        if (!xml) {
            profiles::DisplayCameraSetting(lists_, cgi, 0);
        } else {
            const int16_t id = static_cast<int16_t>(Number(lists_.videoId.text()).value_or(0));
            // Picking the video ID already stored causes no request; any other ID queries the
            // camera again, with OK off until the answer arrives.
            if (id == k.iSub_CH_VideoID[ch] || !context_.control)
                return;
            apply_[0]->setEnabled(false);
            busy(true);
            const int32_t r = GetRemoteConfig(
                *context_.control, k, context_.edit.currentPro, editChannel_, fields(), id, timeouts_);
            if (r >= 0) {
                detected_ = true;
                profiles::ShowCameraInfo(lists_, xmlChannel(), detected_);
            }
            busy(false);
            apply_[0]->setEnabled(true);
        }
    } else if (list == 1) {
        if (xml)
            profiles::FormatPickedXml(lists_, xmlChannel(), detected_);
        else
            profiles::DisplayCameraSetting(lists_, cgi, 1);
    } else if (list == 2) {
        if (xml)
            profiles::ChangeResolutionToUpdateFPSBPS(lists_, xmlChannel());
        else
            profiles::DisplayCameraSetting(lists_, cgi, 2);
    } else if (list == 4) {
        // Only the rate-control list (4) refills others among the right-hand lists; the XML road
        // passes its channel, the CGI road null. Picks in lists 3, 5 and 6 are only recorded.
        const auto channel = xmlChannel();
        profiles::RateControlPicked(lists_, xml ? &channel : nullptr);
    }
    draw();
}

void ChannelPage::takeCamera(const camerasearch::CameraPick& pick)
{
    // A found camera's name is trimmed to what the name box takes, and a port the box would refuse
    // is dropped.
    boxes_[0]->setText(q(fittingName(pick.name)));
    boxes_[1]->setText(q(pick.ip));
    boxes_[2]->setText(PortTextValid(pick.port) ? q(pick.port) : QString());
    context_.show(4);
    boxes_[3]->setFocus();
}

void ChannelPage::lbCamModifyApply_Click(int index)
{
    // Index 1 is cancel: the snapshot is put back and page 3 is shown.
    if (index == 1) {
        restore();
        context_.show(3);
        return;
    }
    if (editChannel_ < 0 || context_.edit.current.sKDT_DeviceType == "OrlaqPro")
        return;
    const auto check = CheckApply(
        fields(), context_.edit.current, editChannel_, detected_, db::KDTEditList(), context_.edit.number);
    // Text 716 is shown with the channel total kTotalChannels appended in brackets.
    if (check.text == 716) {
        infoText(GetLangText(716) + QStringLiteral("(%1)").arg(kTotalChannels), kNotice);
        return;
    }
    if (check.text != 0) {
        // The check chooses the caption, and a negative focus leaves focus where it is.
        info(check.text, check.noticeCaption ? kNotice : GetLangText(570));
        if (check.focus >= 0)
            boxes_[static_cast<size_t>(check.focus)]->setFocus();
        return;
    }
    busy(true);
    apply_[0]->setCursor(Qt::WaitCursor);
    cmbeditCam_Click(0);
    context_.show(3);
    apply_[0]->setCursor(Qt::PointingHandCursor);
    busy(false);
}

ApplyInput ChannelPage::applyInput()
{
    ApplyInput in;
    const CameraFields f = fields();
    in.name = f[0];
    in.ip = f[1];
    in.port = f[2];
    in.user = f[3];
    in.password = f[4];
    in.brand = brandText_;
    in.videoIdEnabled = lists_.videoId.enabled;
    in.videoIdText = lists_.videoId.text();
    in.format = lists_.format.text();
    const int r = lists_.resolution.selected;
    // An out-of-range or missing resolution selection leaves resolutionEntry empty.
    if (r >= 0 && r < static_cast<int>(lists_.resolutionEntries.size()))
        in.resolutionEntry = lists_.resolutionEntries[static_cast<size_t>(r)];
    // Hidden lists keep −1 (not offered). Shown lists are mapped to codes, and a text that is not
    // a number also gives −1.
    const auto code = [](const std::string& text) { return static_cast<int16_t>(Number(text).value_or(-1)); };
    if (lists_.detail[kFps].visible)
        in.fps = code(Module_PublicFunction::GetFPSMapping(lists_.detail[kFps].text(), 1));
    if (lists_.detail[kRateCtrl].visible)
        in.rateControl = code(Module_PublicFunction::GetsRateControl(lists_.detail[kRateCtrl].text(), 1));
    if (lists_.detail[kQuality].visible)
        in.quality = code(lists_.detail[kQuality].text());
    if (lists_.detail[kBitrate].visible)
        in.bitrate = code(Module_PublicFunction::GetsBitrate(lists_.detail[kBitrate].text(), 1));
    if (!records_.empty()) {
        size_t index = 0;
        // Once detected, the record follows the video ID, e.g. ID "2" with 3 records uses
        // records_[1]. An out-of-range ID, or no detection, uses records_[0].
        if (detected_) {
            const auto n = Number(lists_.videoId.text()).value_or(1);
            if (n >= 1 && n <= static_cast<int32_t>(records_.size()))
                index = static_cast<size_t>(n - 1);
        }
        in.capability = &records_[index];
    }
    return in;
}

void ChannelPage::cmbeditCam_Click(int mode)
{
    // Without a message sink the question counts as No, so nothing is sent.
    const int32_t answer = messages_ ? messages_->Show(window(), GetLangText(611), kNotice,
                               common::login::kBoxYesNo | common::login::kBoxQuestionIcon)
                                     : common::login::kAnswerNo;
    if (answer != common::login::kAnswerYes) {
        // On No the control timeout goes back to its default, the snapshot is restored and the
        // page closes through closing().
        if (context_.control)
            context_.control->setTimeout(platform::quillon::Quillon::kDefaultTimeoutSeconds);
        restore();
        closing();
        return;
    }
    if (!context_.control)
        return;
    const bool cgi = context_.edit.current.sKDT_DeviceType != "KDT856";
    // The pause runs a local event loop for the given milliseconds with user input held back, so
    // the window repaints during the wait before the read-back.
    ApplyContext c { *context_.control, context_.edit.current, context_.edit.currentPro, editChannel_,
        timeouts_, [](int ms) {
            // The window keeps painting through the pause.
            QEventLoop loop;
            QTimer::singleShot(ms, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        } };
    ApplyOutcome out;
    if (mode == 0) {
        const ApplyInput in = applyInput();
        out = ApplyChannel(c, in);
    } else {
        out = FreeChannel(c);
    }
    if (!out.completed) {
        restore();
        const QString text = out.text ? GetLangText(out.text) : q(out.message);
        if (!text.isEmpty())
            infoText(text, kNotice);
        // A failed free on the CGI road always clears the page, as does any outcome that asks for
        // it.
        if (out.clearPage || (mode == 1 && cgi))
            ClearCamEdit();
        return;
    }
    // The channel is marked modified only when the working records took the change.
    context_.edit.current.bSub_CH_Modified[static_cast<size_t>(editChannel_)] = true;
    closing();
}

void ChannelPage::closing()
{
    // Commits whatever the working records hold, restored or changed, then redraws, clears the
    // page, drops the snapshot and returns to page 3.
    context_.commit();
    context_.redraw();
    ClearCamEdit();
    snapshot_.reset();
    context_.show(3);
}

std::vector<RecorderPageEntry> ChannelPageEntries(
    common::login::MessageBoxSink* messages, ChannelTimeouts timeouts)
{
    // The shared pointer links the page 4 and page 5 builders, so a camera picked on the search
    // page reaches the channel page. The link is made only if page 4 was built first.
    auto channel = std::make_shared<ChannelPage*>(nullptr);
    RecorderPageEntry page4 { 4, 291,
        [messages, timeouts, channel](QWidget* parent, RecorderPageContext& context) {
            auto* page = new ChannelPage(parent, context, messages, timeouts);
            *channel = page;
            return static_cast<QWidget*>(page);
        } };
    RecorderPageEntry page5 { 5, 612, [timeouts, channel](QWidget* parent, RecorderPageContext& context) {
                                 auto* page = new camerasearch::CameraSearchPage(parent, context,
                                     timeouts.request_s, [channel](const camerasearch::CameraPick& pick) {
                                         if (*channel)
                                             (*channel)->takeCamera(pick);
                                     });
                                 if (*channel)
                                     (*channel)->setSearchPage(page);
                                 return static_cast<QWidget*>(page);
                             } };
    return { page4, page5 };
}

} // namespace setup::nvr::channels
