/*
 * Builds the event-server dialog from a table of box specs, one stacked page per server kind, and
 * routes its buttons into the checks of EventServerState and the background runs of ServerTestRun.
 * ChangePage must be called first: until it sets page_, OK and Test do nothing. It picks the
 * working entry, fills that page's boxes and leaves OK off until a box is edited. OK checks the
 * boxes with EventSave, stores them into the working entry and calls the save routine before
 * accepting. Test checks with CheckServerTest, plays the sound page itself and hands the other
 * pages to the run, keeping the buttons off until its done callback reports; Cancel, Esc and the
 * close box are held while a test runs.
 */
#include "setup/events/Form_EventServer.h"

#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/grids/FileChooser.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <system_error>

namespace setup::events {

namespace db = Module_DB_Access;
using Module_PublicFunction::GetLangText;

namespace {

// The boxes of the four pages, in the order they stand.
struct BoxSpec {
    ServerPage page;
    // Index within the page's control array, not the row position: the mail port (index 4) stands
    // third in its form.
    int index;
    // Language text number of the row's label, also used for its caption tag.
    int16_t label;
    // Port rows allow five characters, enough for 65535; their validator keeps them to digits.
    int maxLength;
    bool password;
    bool port;
    const char* tip;
};
// Rows appear in this order within each page's form; every port row uses label text 470, and the
// FTP and alert pages share 465/466 for user and password.
constexpr BoxSpec kBoxes[] = {
    { ServerPage::Mail, 0, 463, 50, false, false, "someone@example.com" },
    { ServerPage::Mail, 1, 464, 50, false, false, "mail.example.com" },
    { ServerPage::Mail, 4, 470, 5, false, true, "ex:25" },
    { ServerPage::Mail, 2, 465, 50, false, false, "User Account" },
    { ServerPage::Mail, 3, 466, 50, true, false, "Password" },
    { ServerPage::Ftp, 0, 469, 50, false, false, "ex:192.168.0.1" },
    { ServerPage::Ftp, 1, 470, 5, false, true, "ex:21" },
    { ServerPage::Ftp, 2, 465, 50, false, false, "" },
    { ServerPage::Ftp, 3, 466, 50, true, false, "" },
    { ServerPage::Ftp, 4, 434, 200, false, false, "ex:/Folder" },
    { ServerPage::Alert, 0, 469, 50, false, false, "ex:192.168.0.1" },
    { ServerPage::Alert, 1, 470, 5, false, true, "ex:10000" },
    { ServerPage::Alert, 2, 465, 50, false, false, "" },
    { ServerPage::Alert, 3, 466, 50, true, false, "" },
    { ServerPage::Alert, 4, 471, 200, false, false, "" },
    { ServerPage::Sound, 0, 472, 50, false, false, "" },
    { ServerPage::Sound, 1, 473, 200, false, false, "" },
};
// Object-name prefixes of each page's boxes; with the index they give names such as txtFTP1, which
// the tests look up.
constexpr const char* kArrays[kServerPages] = { "txtMail", "txtFTP", "txtAlert", "txtWarn" };
// Title text shown above each page, indexed by ServerPage.
constexpr int16_t kTitles[kServerPages] = { 464, 477, 478, 480 };

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Value of the tag property on labels and buttons, e.g. text 474 gives "Caption:474".
QString caption(int16_t text)
{
    return QStringLiteral("Caption:%1").arg(text);
}

} // namespace

Form_EventServer::Form_EventServer(ServerDialogPorts& ports, QWidget* owner)
    : QDialog(owner)
    , ports_(ports)
    , run_(new ServerTestRun(ports.tests, this))
{
    setObjectName(QStringLiteral("Form_EventServer"));
    setModal(true);
    auto* body = new QVBoxLayout(this);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("lbTitle"));
    body->addWidget(title_);
    pages_ = new QStackedWidget(this);
    body->addWidget(pages_, 1);
    // Frame names in ServerPage order; a frame's stack index equals its page number, which box(),
    // boxes() and ChangePage rely on.
    const char* frames[kServerPages] = { "Frame_Mail", "Frame_FTP", "Frame_Msg", "Frame_Sound" };
    std::array<QFormLayout*, kServerPages> forms {};
    for (int p = 0; p < kServerPages; ++p) {
        auto* frame = new QWidget(pages_);
        frame->setObjectName(QString::fromLatin1(frames[p]));
        auto* rows = new QVBoxLayout(frame);
        forms[p] = new QFormLayout;
        rows->addLayout(forms[p]);
        pages_->addWidget(frame);
    }
    // One validator for every port box: up to five digits, so typed or pasted letters are dropped
    // ("9a9" becomes "99"). The range is left to OK, which refuses "0" although the validator
    // accepts it.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), this);
    for (const BoxSpec& s : kBoxes) {
        const int p = static_cast<int>(s.page);
        QWidget* frame = pages_->widget(p);
        auto* edit = new QLineEdit(frame);
        edit->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(kArrays[p])).arg(s.index));
        edit->setMaxLength(s.maxLength);
        if (s.password)
            edit->setEchoMode(QLineEdit::Password);
        if (s.port)
            edit->setValidator(digits); // pasted text included
        edit->setToolTip(QString::fromLatin1(s.tip));
        // Only user edits (textEdited) enable OK; setText in ChangePage does not emit it, so
        // filling leaves OK off.
        connect(edit, &QLineEdit::textEdited, this, [this] { UpdateEventServerSettingButton(true, true); });
        auto* label = new QLabel(GetLangText(s.label), frame);
        label->setProperty(Module_PublicFunction::kTagProperty, caption(s.label));
        forms[p]->addRow(label, edit);
        // Slots are indexed by control-array index; the sound page leaves slots 2..4 null, which
        // boxes() and ChangePage skip.
        boxes_[p][s.index] = edit;
    }
    // The receiver of the test mail: never loaded or stored, and typing it changes nothing.
    mailClient_ = new QLineEdit(pages_->widget(0));
    mailClient_->setObjectName(QStringLiteral("txtMailClient"));
    mailClient_->setMaxLength(50);
    mailClient_->setToolTip(QStringLiteral("someone@example.com"));
    auto* mailTo = new QGroupBox(GetLangText(476), pages_->widget(0));
    auto* mailToRows = new QFormLayout(mailTo);
    mailToRows->addRow(GetLangText(468), mailClient_);
    // Appended under the mail form in the frame's outer VBoxLayout made above, so the cast holds.
    static_cast<QVBoxLayout*>(pages_->widget(0)->layout())->addWidget(mailTo);
    auto* wave = new QPushButton(QStringLiteral("..."), pages_->widget(3));
    wave->setObjectName(QStringLiteral("Img_file0"));
    connect(wave, &QPushButton::clicked, this, [this] { Img_file_Click(0); });
    // The wave chooser button sits under the sound page's two boxes and opens Img_file_Click.
    forms[3]->addRow(QString(), wave);
    for (int p = 0; p < kServerPages; ++p) {
        auto* test = new QPushButton(GetLangText(474), pages_->widget(p));
        test->setObjectName(QStringLiteral("lbTest%1").arg(p));
        test->setProperty(Module_PublicFunction::kTagProperty, caption(474));
        test->setCursor(Qt::PointingHandCursor);
        connect(test, &QPushButton::clicked, this, [this, p] { lbTest_Click(p); });
        // Test buttons go below each page's form, right-aligned; tests_ keeps them by page for
        // setTesting.
        static_cast<QVBoxLayout*>(pages_->widget(p)->layout())->addWidget(test, 0, Qt::AlignRight);
        tests_[p] = test;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Position 0 is OK and position 1 Cancel; lbServerApply_Click and
    // UpdateEventServerSettingButton use these positions.
    const int16_t applyTexts[2] = { 755, 475 };
    for (int i = 0; i < 2; ++i) {
        apply_[i] = new QPushButton(GetLangText(applyTexts[i]), this);
        apply_[i]->setObjectName(QStringLiteral("lbServerApply%1").arg(i));
        apply_[i]->setProperty(Module_PublicFunction::kTagProperty, caption(applyTexts[i]));
        apply_[i]->setCursor(Qt::PointingHandCursor);
        // Not auto-default, so Enter in a box does not press OK.
        apply_[i]->setAutoDefault(false);
        connect(apply_[i], &QPushButton::clicked, this, [this, i] { lbServerApply_Click(i); });
        buttons->addWidget(apply_[i]);
    }
    body->addLayout(buttons);
    // Centres the dialog over its owner.
    if (owner)
        move(owner->geometry().center() - rect().center());
}

Form_EventServer::~Form_EventServer() = default;

// Maps a refusal's box index to its edit: kMailClientBox (-1) gives the test receiver; any other
// index must be 0..4, and a slot may be null on the sound page.
QLineEdit* Form_EventServer::box(ServerPage page, int index) const
{
    if (index == kMailClientBox)
        return mailClient_;
    return boxes_[static_cast<size_t>(page)][static_cast<size_t>(index)];
}

// Null slots stay empty strings, so a sound page gives two texts and three empty ones.
ServerBoxes Form_EventServer::boxes(ServerPage page) const
{
    ServerBoxes b;
    for (size_t i = 0; i < b.size(); ++i)
        if (auto* e = boxes_[static_cast<size_t>(page)][i])
            b[i] = e->text().toStdString();
    return b;
}

void Form_EventServer::ChangePage(int16_t iPage, int16_t iItemSel)
{
    // An entry outside 0..kListenServerCount-1 changes nothing; a page outside 0..3 only updates
    // the entry.
    if (iItemSel < 0 || iItemSel >= db::kListenServerCount)
        return;
    entry_ = iItemSel;
    if (iPage < 0 || iPage >= kServerPages)
        return;
    page_ = iPage;
    const auto page = static_cast<ServerPage>(iPage);
    pages_->setCurrentIndex(iPage);
    const ServerBoxes b = BoxesFrom(page, db::ListenServerEditList()[static_cast<size_t>(entry_)]);
    for (size_t i = 0; i < b.size(); ++i)
        if (auto* e = boxes_[static_cast<size_t>(iPage)][i])
            e->setText(q(b[i]));
    title_->setText(GetLangText(kTitles[iPage]));
    // Filling ends with OK off and Cancel on, since the boxes now match the entry.
    UpdateEventServerSettingButton(false, true);
}

void Form_EventServer::UpdateEventServerSettingButton(bool ok, bool cancel)
{
    apply_[0]->setEnabled(ok);
    apply_[1]->setEnabled(cancel);
}

void Form_EventServer::tell(int16_t text)
{
    // Without a message sink nothing is shown; text 570 is the box's title.
    if (ports_.messages)
        ports_.messages->Show(this, GetLangText(text), GetLangText(570),
            common::login::InfoBoxStyleFor(Module_PublicFunction::CurrentLanguage()));
}

void Form_EventServer::refuse(ServerPage page, const ServerRefusal& r)
{
    tell(r.text);
    // The box may be null, and then only the message is shown.
    if (auto* e = box(page, r.box))
        e->setFocus();
}

void Form_EventServer::lbServerApply_Click(int index)
{
    // The guard also covers direct calls, so a disabled OK stores nothing even when called from
    // code, and no button acts during a test.
    if (run_->running() || !apply_[static_cast<size_t>(index)]->isEnabled())
        return;
    if (index != 0) {
        QDialog::reject();
        return;
    }
    // Before ChangePage there is no page to store.
    if (page_ < 0)
        return;
    const auto page = static_cast<ServerPage>(page_);
    auto& entry = db::ListenServerEditList()[static_cast<size_t>(entry_)];
    // EventSave leaves the entry untouched on a refusal, so the dialog stays open with the old
    // entry and the focus on the refused box.
    if (const auto refusal = EventSave(page, boxes(page), entry)) {
        refuse(page, *refusal);
        return;
    }
    // The save routine runs only after the entry was stored.
    ports_.saveCheck();
    accept();
}

void Form_EventServer::setTesting(bool testing)
{
    // Remembers OK's state, so ending the test restores it instead of turning it on; Cancel stays
    // off during the test.
    if (testing)
        okBeforeTest_ = apply_[0]->isEnabled();
    for (auto* t : tests_)
        t->setEnabled(!testing);
    UpdateEventServerSettingButton(testing ? false : okBeforeTest_, !testing);
    if (testing)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void Form_EventServer::lbTest_Click(int)
{
    if (page_ < 0 || run_->running())
        return;
    const auto page = static_cast<ServerPage>(page_);
    const ServerBoxes b = boxes(page);
    if (const auto refusal = CheckServerTest(page, b, mailClient_->text().toStdString())) {
        refuse(page, *refusal);
        return;
    }
    // The sound test plays the chosen wave at once and never starts a run, so the buttons stay
    // enabled.
    if (page == ServerPage::Sound) {
        if (ports_.sound)
            grids::PlaySound(b[1], *ports_.sound);
        return;
    }
    setTesting(true);
    // The run calls this once, from the event loop, with the outcome text; it shows that text and
    // turns the buttons back on.
    run_->Start(page, b, mailClient_->text().toStdString(), [this](int16_t text) {
        tell(text);
        setTesting(false);
    });
}

void Form_EventServer::Img_file_Click(int)
{
    const QString start = QString::fromStdString(ports_.waveFolder.string());
    QString chosen;
    if (ports_.chooseWave) {
        // An injected chooser replaces the modal file dialog, e.g. in tests.
        chosen = ports_.chooseWave(this, start);
    } else {
        grids::Form_OpenFile chooser(this);
        chooser.setWindowTitle(GetLangText(524));
        chooser.GetFileSelect(&chosen, start, QStringLiteral("*.wav"));
        chooser.exec();
    }
    auto* path = boxes_[3][1];
    // An empty choice (cancelled) keeps the old path and leaves OK as it was.
    if (!chosen.isEmpty()) {
        path->setText(chosen);
        UpdateEventServerSettingButton(true, true);
    }
    // The size check also runs on a path that did not change.
    if (path->text().isEmpty())
        return;
    std::error_code ec;
    // A missing or unreadable file sets ec and is kept; only a size above 5,000,000 bytes clears
    // the box, so a file of exactly 5,000,000 bytes passes.
    const auto size = std::filesystem::file_size(path->text().toStdString(), ec);
    if (!ec && size > kMaxWaveBytes) {
        tell(506);
        path->clear();
    }
}

void Form_EventServer::reject()
{
    // Esc while a test runs would close the dialog under it.
    if (!run_->running() && apply_[1]->isEnabled())
        QDialog::reject();
}

void Form_EventServer::closeEvent(QCloseEvent* e)
{
    // The close box is ignored during a test, for the same reason as Esc in reject.
    if (run_->running())
        e->ignore();
    else
        QDialog::closeEvent(e);
}

} // namespace setup::events
