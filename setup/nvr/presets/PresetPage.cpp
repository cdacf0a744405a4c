#include "setup/nvr/presets/PresetPage.h"

#include "common/devicecmd/ModuleCGI.h"
#include "common/lang/LangText.h"
#include "platform/quillon/Quillon.h"
#include "setup/nvr/presets/PresetExchange.h"
#include "setup/nvr/presets/PresetRules.h"
#include "setup/nvr/presets/PresetStore.h"
#include "setup/nvr/presets/PresetSync.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace setup::nvr::presets {

namespace {

using Module_PublicFunction::GetLangText;

QPushButton* button(int text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(GetLangText(text), parent);
    b->setObjectName(name);
    return b;
}

} // namespace

PresetPage::PresetPage(QWidget* parent, RecorderPageContext& context, common::login::MessageBoxSink* messages)
    : QWidget(parent)
    , context_(context)
    , messages_(messages)
{
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(GetLangText(153), this);
    title->setObjectName(QStringLiteral("lbTitle6"));
    layout->addWidget(title);
    sync_ = button(286, QStringLiteral("cmdSyncKDT"), this);
    layout->addWidget(sync_);
    lstPreset_ = new QListWidget(this);
    lstPreset_->setObjectName(QStringLiteral("lstPreset"));
    lstPreset_->setIconSize(QSize(135, 97));
    layout->addWidget(lstPreset_);
    edit_ = new QWidget(this);
    edit_->setObjectName(QStringLiteral("fra_PresetEdit"));
    auto* grid = new QGridLayout(edit_);
    grid->addWidget(new QLabel(GetLangText(393), edit_), 0, 0);
    lbPresetNo_ = new QLabel(edit_);
    lbPresetNo_->setObjectName(QStringLiteral("lbPresetNo"));
    grid->addWidget(lbPresetNo_, 0, 1);
    grid->addWidget(new QLabel(GetLangText(394), edit_), 1, 0);
    txtPresetName_ = new QLineEdit(edit_);
    txtPresetName_->setObjectName(QStringLiteral("txtPresetName"));
    txtPresetName_->setMaxLength(kPresetNameMax);
    grid->addWidget(txtPresetName_, 1, 1);
    auto* hint = new QLabel(GetLangText(704), edit_);
    hint->setStyleSheet(QStringLiteral("color: red"));
    grid->addWidget(hint, 2, 1);
    layout->addWidget(edit_);
    ok_ = button(755, QStringLiteral("lbPresetApply0"), this);
    cancel_ = button(475, QStringLiteral("lbPresetApply1"), this);
    layout->addWidget(ok_);
    layout->addWidget(cancel_);

    // Every change is checked, pasted text included: an edit that breaks the rule is undone.
    connect(txtPresetName_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const std::string kept = PresetNameAfterEdit(name_.toStdString(), text.toStdString());
        name_ = QString::fromStdString(kept);
        if (name_ != text) {
            txtPresetName_->setText(name_);
            return;
        }
        if (!name_.isEmpty() && !viewOnly())
            ok_->setEnabled(true);
    });
    connect(lstPreset_, &QListWidget::itemClicked, this,
        [this](QListWidgetItem* item) { lstPreset_ItemClick(lstPreset_->row(item)); });
    connect(sync_, &QPushButton::clicked, this, [this] { cmdSyncKDT_Click(); });
    connect(ok_, &QPushButton::clicked, this, [this] { lbPresetApply_Click(0); });
    connect(cancel_, &QPushButton::clicked, this, [this] { lbPresetApply_Click(1); });
}

void PresetPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    SetPresetPoint();
}

bool PresetPage::viewOnly() const
{
    return context_.edit.current.sKDT_DeviceType == "OrlaqPro";
}

void PresetPage::info(int text)
{
    if (messages_)
        messages_->Show(this, GetLangText(text), GetLangText(570), common::login::kBoxInformationIcon);
}

void PresetPage::list(const std::vector<std::string>& items)
{
    lstPreset_->clear();
    for (const std::string& item : items)
        lstPreset_->addItem(QString::fromStdString(item));
}

void PresetPage::SetPresetPoint()
{
    lstPreset_->clear();
    lbPresetNo_->clear();
    txtPresetName_->clear();
    ok_->setEnabled(false);
    const auto& kdt = context_.edit.current;
    const int ch = context_.channel;
    if (ch < 0 || ch >= Module_DB_Access::kMaxChannel || !context_.control)
        return;
    if (!ModuleCGI::GetGID(
            *context_.control, kdt.sKDT_IP, kdt.iKDT_HttpPort, kdt.sKDT_UserName, kdt.sKDT_Password)) {
        info(222);
        return;
    }
    std::vector<std::string> items;
    for (int k = 1; k <= Module_DB_Access::kMaxPreset; ++k)
        items.push_back(
            std::to_string(k) + ":" + kdt.Sub_CH_Presets[static_cast<size_t>(ch)].sSub_CH_PresetName[k - 1]);
    list(items);
    if (kdt.sKDT_DeviceType == "OrlaqPro" || kdt.sKDT_DeviceType == "KDT856")
        cmdSyncKDT_Click();
    edit_->setEnabled(!viewOnly());
    ok_->setEnabled(!viewOnly());
}

void PresetPage::cmdSyncKDT_Click()
{
    lstPreset_->clear();
    lbPresetNo_->clear();
    txtPresetName_->clear();
    ok_->setEnabled(false);
    auto& kdt = context_.edit.current;
    const int ch = context_.channel;
    if (ch < 0 || ch >= Module_DB_Access::kMaxChannel || !context_.control)
        return;
    if (!ModuleCGI::GetGID(
            *context_.control, kdt.sKDT_IP, kdt.iKDT_HttpPort, kdt.sKDT_UserName, kdt.sKDT_Password)) {
        info(222);
        return;
    }
    if (kdt.sKDT_DeviceType != "OrlaqPro" && kdt.sKDT_DeviceType != "KDT856")
        return; // the plain-CGI answer needs the command control's query 8
    const auto presets = ReadXmlPresets(*context_.control,
        { kdt.sKDT_IP, kdt.iKDT_HttpPort, kdt.sKDT_UserName, kdt.sKDT_Password },
        static_cast<int16_t>(ch + 1));
    if (!presets)
        return;
    list(SyncXmlAnswer(kdt.Sub_CH_Presets[static_cast<size_t>(ch)], *presets, static_cast<int16_t>(ch + 1)));
}

void PresetPage::lstPreset_ItemClick(int row)
{
    QListWidgetItem* item = lstPreset_->item(row);
    const int ch = context_.channel;
    if (!item || item->text().isEmpty() || ch < 0 || ch >= Module_DB_Access::kMaxChannel)
        return;
    const int k = item->text().at(0).digitValue();
    if (k < 1 || k > Module_DB_Access::kMaxPreset)
        return;
    const auto& p = context_.edit.current.Sub_CH_Presets[static_cast<size_t>(ch)];
    const std::string& name = p.sSub_CH_PresetName[static_cast<size_t>(k - 1)];
    if (name.empty()) {
        lbPresetNo_->setText(QString::number(k));
        txtPresetName_->clear();
    } else {
        const int16_t no = p.iSub_CH_PresetNo[static_cast<size_t>(k - 1)];
        lbPresetNo_->setText(QString::number(no != 0 ? no : k));
        txtPresetName_->setText(QString::fromStdString(name));
    }
    ok_->setEnabled(!txtPresetName_->text().isEmpty() && !viewOnly());
}

void PresetPage::lbPresetApply_Click(int index)
{
    if (index != 0) {
        context_.show(4);
        return;
    }
    if (viewOnly() || ProcessPreset() != 1)
        return;
    if (context_.commit)
        context_.commit();
    const int32_t answer = messages_ ? messages_->Show(this, GetLangText(621), QStringLiteral("Notice"),
                               common::login::QuestionBoxStyleFor(Module_PublicFunction::CurrentLanguage()))
                                     : common::login::kAnswerNo;
    if (answer == common::login::kAnswerYes)
        SetPresetPoint();
    else
        context_.show(4);
}

int16_t PresetPage::ProcessPreset()
{
    auto& kdt = context_.edit.current;
    const int ch = context_.channel;
    if (ch < 0 || ch >= Module_DB_Access::kMaxChannel || !context_.control)
        return -1;
    auto& presetSlots = kdt.Sub_CH_Presets[static_cast<size_t>(ch)];
    const int slot = lbPresetNo_->text().toInt();
    const std::string name = txtPresetName_->text().toStdString();
    if (const int16_t refused = PresetStoreCheck(presetSlots, slot, name); refused != 0) {
        info(refused);
        if (refused == 499)
            txtPresetName_->clear();
        return -1;
    }
    if (!ModuleCGI::GetGID(
            *context_.control, kdt.sKDT_IP, kdt.iKDT_HttpPort, kdt.sKDT_UserName, kdt.sKDT_Password)) {
        info(222);
        return 1;
    }
    if (kdt.sKDT_DeviceType != "KDT856")
        return 1; // the plain-CGI store needs the command control's command 8
    const std::string image = PresetImagePrefix(context_.edit.number - 1, ch, slot) + "_1.jpg";
    const PresetStoreResult r = StoreXmlPreset(*context_.control,
        { kdt.sKDT_IP, kdt.iKDT_HttpPort, kdt.sKDT_UserName, kdt.sKDT_Password }, presetSlots, ch, slot, name,
        context_.edit.currentPro.bCH_Pro_ABS[static_cast<size_t>(ch)], image);
    if (r.message != 0) {
        info(r.message);
        return 1;
    }
    presetSlots = r.presets;
    kdt.bSub_CH_Modified[static_cast<size_t>(ch)] = true;
    std::vector<std::string> items;
    for (int k = 1; k <= Module_DB_Access::kMaxPreset; ++k)
        items.push_back(SlotItemText(presetSlots, k));
    list(items);
    return 1;
}

std::vector<RecorderPageEntry> PresetPageEntries(common::login::MessageBoxSink* messages)
{
    return { RecorderPageEntry { 6, 153, [messages](QWidget* parent, RecorderPageContext& context) {
                                    return static_cast<QWidget*>(new PresetPage(parent, context, messages));
                                } } };
}

} // namespace setup::nvr::presets
