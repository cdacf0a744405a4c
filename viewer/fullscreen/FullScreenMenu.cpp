/*
 * Builds one pop-up menu shared by all full-screen windows and routes each entry to the window
 * chosen by the last right click. build creates every entry once with fixed captions;
 * mnu_Fullscreen_Click swaps in language texts each time the menu is about to show. Prepare
 * records the window and pane, rebuilds the pattern entries and sets enabled and checked states
 * from PrepareMenu's result. Handlers look the window up by slot through the context, so a click
 * does nothing when that slot has no window. The code, not Qt's own toggling, owns the check
 * marks.
 */
#include "viewer/fullscreen/FullScreenMenu.h"

#include "common/db/Globals.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/login/MessageBoxSink.h"
#include "common/views/ViewGlobals.h"
#include "platform/tessaline/Tessaline.h"
#include "viewer/fullscreen/Form_FullScreen.h"
#include "viewer/fullscreen/FullScreenOsd.h"
#include "viewer/service/SessionGlobals.h"

#include <QMenu>
#include <QPixmap>

namespace viewer::fullscreen {

namespace {

// Language text numbers for the three sequence entries, in seqBy_ order.
constexpr int kSeqCaption[] = { 79, 80, 81 };

QString text(int32_t n)
{
    return Module_PublicFunction::GetLangText(n);
}

// Several entries share an object name, as sizes and colours are all made through here with one
// name each.
QAction* checkable(QMenu* menu, const QString& caption, const char* name)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    a->setCheckable(true);
    return a;
}

} // namespace

FullScreenMenu::FullScreenMenu(FullScreenMenuContext context, QObject* parent)
    : QObject(parent)
    , context_(std::move(context))
{
    build();
}

FullScreenMenu::~FullScreenMenu() = default;

void FullScreenMenu::build()
{
    top_ = std::make_unique<QMenu>(QStringLiteral("Fullscreen"));
    top_->setObjectName("mnu_Fullscreen");
    // Re-captioning on every opening shows a language change without rebuilding the menu.
    connect(top_.get(), &QMenu::aboutToShow, this, [this] { mnu_Fullscreen_Click(); });

    patternTitle_ = top_->addMenu(QStringLiteral("Pattern"));
    patternTitle_->setObjectName("mnu_PatternTitle");

    splitTitle_ = top_->addMenu(QStringLiteral("Split"));
    splitTitle_->setObjectName("mnu_splittitle");
    // Nine split entries; SplitOfEntry maps the entry index to the split shown as its caption.
    for (int i = 0; i < 9; ++i) {
        QAction* a = splitTitle_->addAction(QString::number(SplitOfEntry(i)));
        a->setObjectName(QStringLiteral("mnu_Spilt%1").arg(i));
        connect(a, &QAction::triggered, this, [this, i] { mnu_Spilt_Click(i); });
    }

    channelTitle_ = top_->addMenu(QStringLiteral("Change Channel"));
    channelTitle_->setObjectName("mnu_kdttitle");
    CreateSubMenu();

    osd_ = top_->addMenu(QStringLiteral("OSD"));
    osd_->setObjectName("mnu_OSD");
    osdDisplay_ = osd_->addMenu(QStringLiteral("OSD Display"));
    osdAll_ = checkable(osdDisplay_, QStringLiteral("OSD ALL"), "mnu_OSD_All");
    osdChannel_ = checkable(osdDisplay_, QStringLiteral("OSD CH Display"), "mnu_OSD_CH_Display");
    osdAll_->setChecked(true);
    osdChannel_->setChecked(true);
    // The menu sets the marks itself; Qt must not flip them before the handler does.
    connect(osdAll_, &QAction::triggered, this, [this] {
        // Undoing Qt's toggle restores the mark from before the click, which the handler then
        // inverts, so each click flips the mark once.
        osdAll_->setChecked(!osdAll_->isChecked());
        mnu_OSD_All_Click();
    });
    connect(osdChannel_, &QAction::triggered, this, [this] {
        osdChannel_->setChecked(!osdChannel_->isChecked());
        mnu_OSD_CH_Display_Click();
    });
    osdSize_ = osd_->addMenu(QStringLiteral("OSD Size"));
    for (int i = 0; i < 3; ++i) {
        // All three sizes read "Size" until mnu_Fullscreen_Click gives each its own text.
        sizes_[static_cast<size_t>(i)] = checkable(osdSize_, QStringLiteral("Size"), "mnu_OSD_Size");
        connect(
            sizes_[static_cast<size_t>(i)], &QAction::triggered, this, [this, i] { mnu_OSD_Size_Click(i); });
    }
    osdColour_ = osd_->addMenu(QStringLiteral("OSD Color"));
    for (int i = 0; i < 7; ++i) {
        QAction* a = checkable(osdColour_, QString(), "mnu_OSD_Color");
        // Colours show only as swatches; this relies on OsdColorOf giving a colour for each index
        // 0 to 6.
        const Rgb c = *OsdColorOf(static_cast<int16_t>(i));
        QPixmap swatch(32, 12);
        swatch.fill(QColor(c.red, c.green, c.blue));
        a->setIcon(QIcon(swatch));
        colours_[static_cast<size_t>(i)] = a;
        connect(a, &QAction::triggered, this, [this, i] { mnu_OSD_Color_Click(i); });
    }

    initial_ = top_->addAction(QStringLiteral("FullScreen Initial"));
    initial_->setObjectName("mnu_FullScreen_Initial");
    connect(initial_, &QAction::triggered, this, [this] { mnu_FullScreen_Initial_Click(); });

    seq_ = top_->addMenu(QStringLiteral("SEQ"));
    seq_->setObjectName("mnuFullscreenSEQ");
    seqConfig_ = seq_->addAction(QStringLiteral("Config"));
    seqConfig_->setObjectName("mnuFullscreenSEQConfig");
    connect(seqConfig_, &QAction::triggered, this, [this] { mnuFullscreenSEQConfig_Click(); });
    seq_->addSeparator();
    static constexpr const char* seqNames[]
        = { "mnuFullscreenSEQByCH", "mnuFullscreenSEQByNVR", "mnuFullscreenSEQByPattern" };
    static constexpr const char* seqDesign[] = { "SEQ by CH", "SEQ by NVR", "SEQ by Pattern" };
    for (int i = 0; i < 3; ++i) {
        QAction* a = checkable(seq_, QString::fromLatin1(seqDesign[i]), seqNames[i]);
        seqBy_[static_cast<size_t>(i)] = a;
        connect(a, &QAction::triggered, this, [this, a, i] {
            a->setChecked(!a->isChecked()); // the window's start decides the mark
            // Entry i starts or stops mode i + 1.
            mnuFullscreenSEQ_Click(static_cast<int16_t>(i + 1));
        });
    }
    seqStop_ = seq_->addAction(QStringLiteral("Stop"));
    seqStop_->setObjectName("mnuFullscreenSEQByStop");
    seqStop_->setVisible(false);
    connect(seqStop_, &QAction::triggered, this, [this] { mnuFullscreenSEQByStop_Click(); });

    exit_ = top_->addAction(QStringLiteral("Exit"));
    exit_->setObjectName("mnu_Exit_Fullscreen");
    connect(exit_, &QAction::triggered, this, [this] { mnu_Exit_Fullscreen_Click(); });
}

void FullScreenMenu::CreateSubMenu()
{
    // Built once from the recorders loaded at start-up; rights are checked on a choice.
    const auto& kdt = Module_DB_Access::KDTList();
    // A recorder without an address is skipped but keeps its number: the caption uses s + 1 and
    // the command s * 64 + c, so the third recorder's fifth channel gives 1000 + 128 + 4 = 1132.
    for (size_t s = 0; s < kdt.size(); ++s) {
        if (kdt[s].sKDT_IP.empty())
            continue;
        QMenu* recorder = channelTitle_->addMenu(
            QStringLiteral("KDT:%1 %2").arg(s + 1).arg(QString::fromStdString(kdt[s].sKDT_Name)));
        // Capping at 64 channels keeps the command ranges of neighbouring recorders from
        // overlapping.
        const int max = std::min<int>(kdt[s].iKDT_Maxchannel, 64);
        for (int c = 0; c < max; ++c) {
            if (kdt[s].sSub_CH_IP[static_cast<size_t>(c)].empty())
                continue;
            QAction* a = recorder->addAction(
                QStringLiteral("CH:%1 %2")
                    .arg(c + 1)
                    .arg(QString::fromStdString(kdt[s].sSub_CH_Name[static_cast<size_t>(c)])));
            const int id = kChannelCommandBase + static_cast<int>(s) * 64 + c;
            a->setData(id);
            connect(a, &QAction::triggered, this, [this, id] { ChannelCommand(id); });
        }
    }
}

Form_FullScreen* FullScreenMenu::selected() const
{
    return context_.window ? context_.window(selectedWindow_) : nullptr;
}

// The answer counts as yes only when a message sink exists and the user picks yes; with no sink
// every question counts as declined.
bool FullScreenMenu::ask(int32_t n) const
{
    if (!context_.messages)
        return false;
    return context_.messages->Show(nullptr, text(n), text(570), common::login::kBoxYesNo)
        == common::login::kAnswerYes;
}

void FullScreenMenu::Prepare(Form_FullScreen& window, int pane)
{
    selectedPane_ = pane;
    // Pattern entries: the user's named patterns in order; one empty entry when none.
    patternTitle_->clear();
    bool anyPattern = false;
    for (const auto& p : Module_DB_Access::PatternList()) {
        if (p.sName.empty())
            continue;
        anyPattern = true;
        QAction* a = patternTitle_->addAction(QString::fromStdString(EscapeMenuText(p.sName)));
        a->setObjectName("mnu_Pattern");
        const QString name = QString::fromStdString(p.sName);
        a->setData(name);
        connect(a, &QAction::triggered, this, [this, name] { mnu_Pattern_Click(name); });
    }
    // The placeholder gets no handler, and mnu_Pattern_Click ignores empty names as well.
    if (!anyPattern)
        patternTitle_->addAction(QString())->setObjectName("mnu_Pattern");
    // Every handler acts on the window and pane recorded here, until the next right click.
    selectedWindow_ = window.FullscreenIndex();

    MenuInputs in;
    in.slot = selectedWindow_;
    in.mode = window.SEQMode();
    in.content = window.CheckSEQContent(in.mode);
    in.modes = viewer::service::FullScreenSEQMode();
    // A pane outside 0..kFullScreenPanes - 1 reads its channel as -1 and its size and colour from
    // pane 0.
    const bool paneOk = pane >= 0 && pane < kFullScreenPanes;
    in.paneChannel = paneOk ? window.Video(pane).lCurrentChannel() : -1;
    const auto p = static_cast<size_t>(paneOk ? pane : 0);
    in.savedChannel = paneOk ? window.Saved().Channel[p] : -1;
    in.allOsdOn = window.AllOsdOn();
    in.savedChannelOsdOn = window.OsdFlag(in.savedChannel);
    in.osdSize = window.Saved().OSD_Size[p];
    in.osdColor = window.Saved().OSD_Color[p];
    // Set once any recorder has an address.
    for (const auto& k : Module_DB_Access::KDTList())
        in.anyRecorder = in.anyRecorder || !k.sKDT_IP.empty();
    in.anyNamedPattern = anyPattern;

    const MenuStates s = PrepareMenu(in);
    // With no tick chosen the sequence marks stay as they were.
    if (s.seqTicked)
        UpdateFullscreenSEQPopmenu(*s.seqTicked, true);
    patternTitle_->setEnabled(s.pattern);
    splitTitle_->setEnabled(s.split);
    channelTitle_->setEnabled(s.channel);
    initial_->setEnabled(s.initial);
    osd_->setEnabled(s.osd);
    // An empty sizeTicked unticks all sizes; colours are handled the same way.
    for (size_t i = 0; i < sizes_.size(); ++i)
        sizes_[i]->setChecked(s.sizeTicked && static_cast<size_t>(*s.sizeTicked) == i);
    for (size_t i = 0; i < colours_.size(); ++i)
        colours_[i]->setChecked(s.colourTicked && static_cast<size_t>(*s.colourTicked) == i);
    osdAll_->setChecked(s.osdAll);
    // An empty value leaves the channel caption mark unchanged.
    if (s.osdChannel)
        osdChannel_->setChecked(*s.osdChannel);
    seqBy_[0]->setEnabled(s.seqByChannel);
    seqBy_[1]->setEnabled(s.seqByRecorder);
    seqBy_[2]->setEnabled(s.seqByPattern);
}

void FullScreenMenu::Popup(Form_FullScreen& window, int pane, const QPoint& at)
{
    Prepare(window, pane);
    top_->popup(at);
}

void FullScreenMenu::mnu_Fullscreen_Click()
{
    patternTitle_->setTitle(text(104));
    splitTitle_->setTitle(text(52));
    channelTitle_->setTitle(text(53));
    osdDisplay_->setTitle(text(54));
    osdSize_->setTitle(text(687));
    for (size_t i = 0; i < sizes_.size(); ++i)
        sizes_[i]->setText(text(689 + static_cast<int32_t>(i)));
    osdColour_->setTitle(text(688));
    initial_->setText(text(692));
    seq_->setTitle(text(146));
    seqConfig_->setText(text(756));
    for (size_t i = 0; i < seqBy_.size(); ++i)
        seqBy_[i]->setText(text(kSeqCaption[i]));
    seqStop_->setText(text(118));
    exit_->setText(text(51));
}

void FullScreenMenu::mnu_Pattern_Click(const QString& name)
{
    if (name.isEmpty())
        return;
    if (auto* w = selected())
        w->PatternVideo_Connect(name.toStdString());
}

void FullScreenMenu::mnu_Spilt_Click(int index)
{
    // An entry whose split is 0 is ignored.
    const int split = SplitOfEntry(index);
    auto* w = selected();
    if (!w || split == 0)
        return;
    // Layout, saved split and reconnection follow in that order; the channel sub-menu is then
    // enabled.
    w->ChangeSplitMode(split);
    w->Saved().iSplit = static_cast<int16_t>(split);
    w->VideoConnect();
    channelTitle_->setEnabled(true);
}

void FullScreenMenu::mnu_FullScreen_Initial_Click()
{
    auto* w = selected();
    if (!w)
        return;
    auto& saved = w->Saved();
    // Every pane returns to a 16 split with no channel, colour index 0 and size index 1 before
    // InitialVideo redraws the window.
    saved.iSplit = 16;
    saved.Channel.fill(-1);
    saved.OSD_Color.fill(0);
    saved.OSD_Size.fill(1);
    w->InitialVideo();
}

void FullScreenMenu::mnu_Exit_Fullscreen_Click()
{
    if (auto* w = selected())
        w->Unload();
}

void FullScreenMenu::mnu_OSD_All_Click()
{
    // After the triggered lambda has undone Qt's toggle, inverting here gives the new state; a
    // direct call also flips the current mark.
    const bool on = !osdAll_->isChecked();
    osdAll_->setChecked(on);
    if (auto* w = selected()) {
        w->OSDOnOff(-1, on);
        w->UpdateOSDonVideo();
    }
}

void FullScreenMenu::mnu_OSD_CH_Display_Click()
{
    const bool on = !osdChannel_->isChecked();
    osdChannel_->setChecked(on);
    if (auto* w = selected())
        w->SwitchChannelOsd(selectedPane_, on);
}

void FullScreenMenu::mnu_OSD_Size_Click(int index)
{
    // Exactly one size stays ticked, the one chosen; colours below work alike.
    for (size_t i = 0; i < sizes_.size(); ++i)
        sizes_[i]->setChecked(static_cast<int>(i) == index);
    if (auto* w = selected())
        w->SetPaneOsdSize(selectedPane_, static_cast<int16_t>(index));
}

void FullScreenMenu::mnu_OSD_Color_Click(int index)
{
    for (size_t i = 0; i < colours_.size(); ++i)
        colours_[i]->setChecked(static_cast<int>(i) == index);
    if (auto* w = selected())
        w->SetPaneOsdColor(selectedPane_, static_cast<int16_t>(index));
}

void FullScreenMenu::ChannelCommand(int id)
{
    // Only codes of the 16 recorder slots name a channel.
    const int code = id - kChannelCommandBase;
    // Accepts codes 0 to 1023, 16 recorders times 64 channels; id 1132 becomes code 132, and ids
    // from later recorders are ignored.
    if (code < 0 || code >= 16 * 64)
        return;
    if (auto* w = selected())
        w->PutChannel(selectedPane_, code);
}

void FullScreenMenu::mnuFullscreenSEQ_Click(int16_t mode)
{
    auto* w = selected();
    if (!w)
        return;
    // ChooseSequence weighs the running mode against the chosen one; stopping goes through
    // StartSEQ(0) so captions are re-applied, and a declined question leaves the running sequence
    // alone.
    switch (ChooseSequence(w->SEQMode(), mode)) {
    case SeqChoice::Start:
        w->StartSEQ(mode);
        break;
    case SeqChoice::Stop:
        w->StartSEQ(0);
        break;
    case SeqChoice::Ask:
        if (ask(SequenceQuestion(mode)))
            w->StartSEQ(mode);
        break;
    }
}

void FullScreenMenu::mnuFullscreenSEQByStop_Click()
{
    // Same effect as choosing mode 0.
    if (auto* w = selected())
        w->StartSEQ(0);
}

void FullScreenMenu::mnuFullscreenSEQConfig_Click()
{
    auto* w = selected();
    if (!w)
        return;
    const int16_t mode = w->SEQMode();
    // A sequence that is running with content must be stopped before set-up, after a yes to the
    // question; a no abandons opening the dialog.
    if (mode > 0 && w->CheckSEQContent(mode)) {
        if (!ask(84))
            return;
        w->StopSEQ();
    }
    if (context_.openSequenceSetup)
        context_.openSequenceSetup(selectedWindow_, SequenceSetupPage(mode));
}

void FullScreenMenu::UpdateFullscreenSEQPopmenu(int16_t mode, bool content)
{
    // An empty result leaves every mark; otherwise only the entry numbered mode is ticked, so mode
    // 0 unticks all three because entries are numbered from 1.
    const auto ticked = SequenceTicks(mode, content);
    if (!ticked)
        return;
    for (size_t i = 0; i < seqBy_.size(); ++i)
        seqBy_[i]->setChecked(static_cast<int16_t>(i + 1) == *ticked);
}

} // namespace viewer::fullscreen
