/*
 * Qt widget for the e-map setup page: it builds the tabs, tree, node panel and map canvas, passes
 * mouse and button events to the state functions, and then shows the updated EditorState. Each
 * handler fetches the working copies through ports_.working(), calls a state function, and shows
 * the result with showState, showPanel or paint. Tab 0 holds the tree and panel; tab 1 holds the
 * map choice and canvas. paint rebuilds the canvas widgets from the scene, canvasMouse moves them,
 * and dragElement stores where they end up. filling_ keeps tab and combo changes made in code from
 * being handled as the operator's choices.
 */
#include "setup/emap/EMapPage.h"

#include "common/app/AppGlobals.h"
#include "common/lang/LangText.h"
#include "common/mappicture/MapPictures.h"
#include "common/views/Edition.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/emap/EMapApply.h"
#include "setup/emap/EMapEditorArt.h"
#include "setup/emap/EMapGroups.h"
#include "setup/emap/EMapPageLayout.h"
#include "setup/emap/EMapPicture.h"
#include "setup/emap/EMapTabs.h"
#include "setup/emap/EMapTreeDrop.h"
#include "setup/grids/FileChooser.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace setup::emap {
namespace {

using Module_PublicFunction::GetLangText;
using setup::shell::TwipsRect;

// Each tree item carries its node key in this data role.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kTextInvalidPicture = 822;
constexpr int kMapChoiceDelay_ms = 100;

// Integer division truncates: 1000 twips gives 66 pixels.
QRect px(const TwipsRect& r)
{
    return { r.left / kTwipsPerPixel, r.top / kTwipsPerPixel, r.width / kTwipsPerPixel,
        r.height / kTwipsPerPixel };
}
// This overload rounds instead: 1000 twips gives 67 pixels.
QRect px(const RectF& r)
{
    return { static_cast<int>(std::lround(r.left / kTwipsPerPixel)),
        static_cast<int>(std::lround(r.top / kTwipsPerPixel)),
        static_cast<int>(std::lround(r.width / kTwipsPerPixel)),
        static_cast<int>(std::lround(r.height / kTwipsPerPixel)) };
}

// Creates a child widget named after its layout control and placed at that control's rectangle in
// pixels.
template <class W> W* make(QWidget* parent, const PageLayout::Control& c)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size())));
    w->setGeometry(px(c.rect));
    return w;
}

QString memberType(MemberType t)
{
    switch (t) {
    case MemberType::Group:
        return GetLangText(423);
    case MemberType::Recorder:
        return QStringLiteral("NVR");
    case MemberType::Channel:
        return GetLangText(55);
    case MemberType::None:
        break;
    }
    return {};
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

EMapPagePorts ProgramPorts(std::function<void()> save, std::function<bool(int, bool)> message)
{
    namespace db = Module_DB_Access;
    EMapPagePorts ports;
    // Each call builds a new Working from the database edit lists.
    ports.working = [] {
        return Working { db::EMapGroupEditList(), db::EMapIconEditList(), db::KDTEditList() };
    };
    ports.saved = [] { return SavedCopies { db::EMapGroupList(), db::EMapIconList() }; };
    ports.save = std::move(save);
    ports.message = std::move(message);
    ports.appFolder = common::app::AppFolder();
    ports.videoWallEdition = Module_DB_Access::kVideoWallEdition;
    return ports;
}

EMapPage::EMapPage(EMapPagePorts ports, QWidget* parent)
    : QFrame(parent)
    , ports_(std::move(ports))
{
    setObjectName("Frame_EMap");
    // When the caller gave no chooser, a file dialog starting at `start` is used; if nothing is
    // chosen the path is empty.
    if (!ports_.chooseFile)
        ports_.chooseFile = [this](const std::filesystem::path& start) {
            QString chosen;
            setup::grids::Form_OpenFile chooser(this);
            chooser.setWindowTitle(GetLangText(kTextSelectImage));
            chooser.GetFileSelect(&chosen, q(start.string()), QString::fromLatin1(kPicturePatterns));
            chooser.exec();
            return std::filesystem::path(chosen.toStdString());
        };
    // The language text for the main map must be set before the first tree is built.
    state_.mainText = GetLangText(437).toStdString();
    build();
    OpenEMapConfigFrame();
}

void EMapPage::build()
{
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("SSTab_Emap");
    tabs_->setGeometry(px(PageLayout::Tabs));
    auto* tab0 = new QWidget;
    auto* tab1 = new QWidget;
    tabs_->addTab(tab0, GetLangText(705));
    tabs_->addTab(tab1, GetLangText(708));

    tree_ = make<QTreeWidget>(tab0, PageLayout::Tree);
    tree_->setHeaderHidden(true);
    // The widget's own dragging stays off; tree drags are handled by hand in eventFilter.
    tree_->setDragEnabled(false);
    // Mouse events on a tree view arrive at its viewport, so the filter goes there.
    tree_->viewport()->installEventFilter(this);

    auto* frame = make<QGroupBox>(tab0, PageLayout::GroupFrame);
    frame->setTitle(GetLangText(PageLayout::GroupFrame.text));
    make<QLabel>(frame, PageLayout::NameCaption)->setText(GetLangText(630) + ":");
    name_ = make<QLineEdit>(frame, PageLayout::Name);
    name_->setReadOnly(true);
    make<QLabel>(frame, PageLayout::MemberCaption)->setText(GetLangText(707));
    members_ = make<QTreeWidget>(frame, PageLayout::Members);
    members_->setRootIsDecorated(false);
    members_->setHeaderLabels({ GetLangText(725), GetLangText(362) });
    // The type column takes 30% of the list's width.
    members_->setColumnWidth(0, px(PageLayout::Members.rect).width() * 3 / 10);
    members_->setSortingEnabled(false); // rows stay in the order they were added
    auto* modify = make<QGroupBox>(frame, PageLayout::GroupModify);
    make<QLabel>(modify, PageLayout::GroupNameCaption)->setText(GetLangText(630) + ":");
    groupName_ = make<QLineEdit>(modify, PageLayout::GroupName);
    groupName_->installEventFilter(this);
    const PageLayout::Control* cmds[] = { &PageLayout::Add, &PageLayout::Modify, &PageLayout::Remove };
    for (int i = 0; i < 3; ++i) {
        commands_[i] = make<QPushButton>(modify, *cmds[i]);
        commands_[i]->setText(GetLangText(cmds[i]->text));
        // The button's index selects the command in groupCommand: 0 Add, 1 Modify, 2 Remove.
        connect(commands_[i], &QPushButton::clicked, this, [this, i] { groupCommand(i); });
    }

    mapChoice_ = make<QComboBox>(tab1, PageLayout::MapChoice);
    connect(mapChoice_, &QComboBox::activated, this, [this](int i) { chooseMap(i); });
    canvas_ = make<QFrame>(tab1, PageLayout::Canvas);
    mapPicture_ = new QLabel(canvas_);
    mapPicture_->setObjectName("ImgMapBG");
    // The background covers the whole canvas; its filter catches the double click that chooses a
    // picture.
    mapPicture_->setGeometry(0, 0, canvas_->width(), canvas_->height());
    mapPicture_->setFrameShape(QFrame::Box);
    mapPicture_->setScaledContents(true);
    mapPicture_->installEventFilter(this);
    small_ = new QLabel(canvas_);
    small_->setObjectName("Img_smallMainMap");
    small_->setFrameShape(QFrame::Box);
    small_->setScaledContents(true);
    small_->installEventFilter(this);
    // The small map stays hidden until a scene asks for it.
    small_->hide();

    const PageLayout::Control* applies[] = { &PageLayout::Ok, &PageLayout::Cancel };
    for (int i = 0; i < 2; ++i) {
        apply_[i] = make<QPushButton>(this, *applies[i]);
        apply_[i]->setText(GetLangText(applies[i]->text));
        connect(apply_[i], &QPushButton::clicked, this, [this, i] { apply(i); });
    }
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
        // Tab changes made in code are ignored here; they happen with filling_ set.
        if (!filling_)
            switchTab(tab);
    });
    choiceTimer_ = new QTimer(this);
    // Single-shot timer: every choice restarts it, so afterMapChoice runs once, 100 ms after the
    // last choice.
    choiceTimer_->setSingleShot(true);
    choiceTimer_->setInterval(kMapChoiceDelay_ms);
    connect(choiceTimer_, &QTimer::timeout, this, [this] { afterMapChoice(); });
}

void EMapPage::OpenEMapConfigFrame()
{
    OpenPage(state_, ports_.working());
    // Switching to tab 0 under filling_ keeps currentChanged from calling switchTab.
    filling_ = true;
    tabs_->setCurrentIndex(0);
    filling_ = false;
    clearCanvas();
    showState();
}

void EMapPage::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    // Shows that the program asks for reopen the page; shows that come from the window system keep
    // the state.
    if (!e->spontaneous())
        OpenEMapConfigFrame();
}

void EMapPage::showState()
{
    showTree();
    showPanel();
    apply_[0]->setEnabled(state_.applyEnabled);
    apply_[1]->setEnabled(state_.applyEnabled);
}

void EMapPage::showTree()
{
    tree_->clear();
    std::unordered_map<std::string, QTreeWidgetItem*> items;
    for (const auto& n : state_.tree) {
        // Parents must precede their children in state_.tree. An unknown parent key inserts a null
        // entry into the map, and the item becomes a top-level one.
        auto* parent = n.parentKey.empty() ? nullptr : items[n.parentKey];
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, q(n.text));
        item->setData(0, kKeyRole, q(n.key));
        item->setIcon(0, EditorArt::TreePicture(n.picture));
        items[n.key] = item;
    }
    tree_->expandAll();
    // The current item is set only when the chosen key is in the tree.
    if (const auto it = items.find(state_.selKey); it != items.end())
        tree_->setCurrentItem(it->second);
}

void EMapPage::showPanel()
{
    const auto& p = state_.panel;
    name_->setText(q(p.name));
    groupName_->setText(q(p.nameBox));
    groupName_->setEnabled(p.nameBoxEnabled);
    commands_[0]->setEnabled(p.add);
    commands_[1]->setEnabled(p.modify);
    commands_[2]->setEnabled(p.remove);
    members_->clear();
    for (const auto& m : p.members)
        new QTreeWidgetItem(members_, { memberType(m.type), q(m.name) });
    // Keep the tree's highlight on the chosen node.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, kKeyRole).toString() == q(state_.selKey))
            tree_->setCurrentItem(*it);
    // OK and Cancel follow applyEnabled after every panel change, including a canvas drag.
    apply_[0]->setEnabled(state_.applyEnabled);
    apply_[1]->setEnabled(state_.applyEnabled);
    // The name box takes the focus only in the video-wall edition.
    if (ports_.videoWallEdition && p.focusNameBox)
        groupName_->setFocus(Qt::OtherFocusReason);
}

void EMapPage::pressNode(const QString& key, Qt::MouseButton button)
{
    const std::string k = key.toStdString();
    const auto b = button == Qt::LeftButton ? MouseButton::Left
        : button == Qt::RightButton         ? MouseButton::Right
                                            : MouseButton::Other;
    // An empty key (a press on empty space) is passed as null.
    PressNode(state_, ports_.working(), key.isEmpty() ? nullptr : &k, b);
    showPanel();
}

void EMapPage::dropOnNode(const QString& key)
{
    const std::string k = key.toStdString();
    // A drop can change the rows, so the tree is shown again as well as the panel.
    DropOnNode(state_, ports_.working(), key.isEmpty() ? nullptr : &k);
    showState();
}

void EMapPage::switchTab(int tab)
{
    if (tab == 1) {
        // OpenMapTab fills the combo entries and the chosen index from the group rows.
        OpenMapTab(state_, ports_.working().groups);
        filling_ = true;
        // switchTab can also come from a double click on the tree, so the tab is set here under
        // filling_.
        if (tabs_->currentIndex() != 1)
            tabs_->setCurrentIndex(1);
        mapChoice_->clear();
        for (const auto& e : state_.combo)
            mapChoice_->addItem(q(e.text));
        // Set while filling_ is still on, so the combo's signal is ignored by chooseMap.
        mapChoice_->setCurrentIndex(state_.comboIndex);
        filling_ = false;
        paint();
    } else {
        // Back on the tree tab, only the tree is shown again.
        BackToTreeTab(state_);
        filling_ = true;
        tabs_->setCurrentIndex(0);
        filling_ = false;
        showTree();
    }
}

void EMapPage::chooseMap(int index)
{
    // A combo change made while it is being filled is not a choice.
    if (filling_)
        return;
    ChooseMap(state_, index);
    choiceTimer_->start();
}

void EMapPage::afterMapChoice()
{
    choiceTimer_->stop();
    // The chosen map is painted before AfterMapChoice updates the state that showPanel then shows.
    paint();
    AfterMapChoice(state_, ports_.working());
    showPanel();
}

void EMapPage::groupCommand(int index)
{
    // One fetch of the working copies serves whichever command runs.
    const auto w = ports_.working();
    const std::string name = groupName_->text().toStdString();
    GroupOutcome out;
    if (index == 0)
        out = AddMap(state_, w, name, ports_.appFolder);
    else if (index == 1)
        out = ModifyMap(state_, w, name);
    else if (index == 2 && ports_.message(Text::AskRemove, true))
        out = RemoveMap(state_, w);
    // A refusal shows its text as a notice; the second argument is false, as for the other
    // notices.
    if (out.message)
        ports_.message(out.message, false);
    showState();
}

void EMapPage::apply(int index)
{
    // OK saves through the port; Cancel puts the saved rows and icons back into the working
    // copies. Both reopen the page, which switches OK and Cancel off again.
    if (index == 0) {
        ports_.save();
    } else if (index == 1) {
        const auto saved = ports_.saved();
        CancelEdits(ports_.working(), saved.groups, saved.icons);
    }
    OpenEMapConfigFrame();
}

void EMapPage::chooseMapPicture()
{
    // The chooser starts in the program's MAP folder.
    const auto file = ports_.chooseFile(ports_.appFolder / "MAP");
    // The picture is stored for the shown map's row; the call may also enable OK and Cancel.
    switch (ChooseMapPicture(ports_.working(), scene_.mapRow, file, state_.applyEnabled)) {
    case PictureOutcome::NoFile:
        return;
    case PictureOutcome::TooLarge:
        ports_.message(kTextFileTooLarge, false);
        return;
    case PictureOutcome::Refused:
        ports_.message(kTextInvalidPicture, false);
        return;
    case PictureOutcome::Stored:
        break;
    }
    // The background is reloaded only once a picture has been stored.
    mapPicture_->setPixmap(QPixmap::fromImage(common::mappicture::LoadMapPicture(
        file.string(), ports_.appFolder, canvas_->size(), "Form_Initial - ImgMapBG_DblClick")));
    showPanel();
}

SizeF EMapPage::measure(const std::string& caption) const
{
    const QFontMetrics fm(font());
    // Text size plus 6 by 4 pixels of padding, in twips: a 40 by 14 pixel caption gives 690 by
    // 270.
    const QSize s = fm.size(Qt::TextSingleLine, q(caption)) + QSize(6, 4);
    return { static_cast<double>(s.width() * kTwipsPerPixel),
        static_cast<double>(s.height() * kTwipsPerPixel) };
}

void EMapPage::clearCanvas()
{
    // The element widgets are deleted by hand; a missing info box is a null pointer, which delete
    // ignores.
    for (auto& s : shown_) {
        delete s.icon;
        delete s.label;
        delete s.info;
    }
    shown_.clear();
    small_->hide();
}

QLabel* EMapPage::newElement(const RectF& r, int picture, QSize pixels)
{
    auto* l = new QLabel(canvas_);
    l->setGeometry(px(r));
    l->setScaledContents(true);
    l->setPixmap(EditorArt::Draw(picture, pixels));
    // The filter sends this element's mouse events to canvasMouse.
    l->installEventFilter(this);
    l->show();
    return l;
}

void EMapPage::paint()
{
    const auto w = ports_.working();
    // The main map's picture path is filled in before the scene is built from the rows.
    FillMainMapPath(w.groups, ports_.appFolder);
    scene_ = PaintMap(
        w, state_.tree, state_.selKey, state_.prevKey, [this](const std::string& c) { return measure(c); });
    // The old element widgets are removed before the new scene's widgets are made.
    clearCanvas();
    if (scene_.mapPath)
        mapPicture_->setPixmap(QPixmap::fromImage(common::mappicture::LoadMapPicture(
            *scene_.mapPath, ports_.appFolder, canvas_->size(), "Form_Initial - PaintSubCHIcon")));
    else
        mapPicture_->clear();
    // Lowered so every element lies above the background.
    mapPicture_->lower();
    for (size_t i = 0; i < scene_.elements.size(); ++i) {
        const auto& e = scene_.elements[i];
        Shown s;
        if (e.infoVisible) {
            // An info box is drawn at its own pixel size; icons are always drawn at 32 by 32.
            s.info = newElement(e.info, e.infoPicture, px(e.info).size());
            s.info->setFrameShape(QFrame::Box);
        }
        s.icon = newElement(e.icon, e.iconPicture, QSize(32, 32));
        s.icon->setToolTip(q(e.tooltip));
        // Labels get no event filter and no properties, so they never start a drag; they only
        // follow their icon.
        s.label = new QLabel(q(e.caption), canvas_);
        s.label->setGeometry(px(e.label));
        s.label->setFrameShape(QFrame::Box);
        s.label->setAutoFillBackground(true);
        s.label->setAlignment(Qt::AlignCenter);
        s.label->show();
        for (auto* wdg : { static_cast<QWidget*>(s.info), static_cast<QWidget*>(s.icon) })
            if (wdg) {
                // Inactive elements are disabled, and canvasMouse ignores disabled widgets, so
                // only active elements can be dragged.
                wdg->setEnabled(e.active);
                wdg->setProperty("element", static_cast<int>(i));
            }
        // The layer tells canvasMouse whether the info box (1) or the icon (0) was pressed.
        if (s.info)
            s.info->setProperty("layer", 1);
        s.icon->setProperty("layer", 0);
        shown_.push_back(s);
    }
    if (scene_.smallVisible) {
        small_->setGeometry(px(scene_.small));
        small_->setPixmap(
            QPixmap::fromImage(common::mappicture::LoadMapPicture(scene_.smallPath.value_or(std::string()),
                ports_.appFolder, small_->size(), "Form_Initial - PaintSubCHIcon")));
        small_->show();
        // The small map lies above the background; the elements raised below then lie above it.
        small_->raise();
    }
    // Info box, icon, label of each element in order: the active one, last, lies on top.
    for (auto& s : shown_) {
        if (s.info)
            s.info->raise();
        s.icon->raise();
        s.label->raise();
    }
}

void EMapPage::dragElement(int element, bool info, QPoint from, QPoint to)
{
    // Element -1 stands for the small map.
    const bool smallMap = element < 0;
    // An element index past the current scene is ignored.
    if (!smallMap && (element >= static_cast<int>(scene_.elements.size())))
        return;
    // A default element to bind `e` to when the small map is dragged.
    CanvasElement none;
    CanvasElement& e = smallMap ? none : scene_.elements[element];
    RectF& rect = smallMap ? scene_.small : (info ? e.info : e.icon);
    // Pixels to twips, at the same 15 twips per pixel as kTwipsPerPixel.
    auto twips = [](QPoint p) { return PointF { p.x() * 15.0, p.y() * 15.0 }; };
    // The press and the move are replayed together, from the press point to the release point, on
    // the stored rectangle; canvasMouse has already put the widget back at its start.
    drag_ = PressElement(rect, twips(from));
    if (const auto pos = MoveElement(drag_, twips(to), { rect.width, rect.height })) {
        rect.left = pos->x;
        rect.top = pos->y;
    }
    QWidget* moved = smallMap ? static_cast<QWidget*>(small_)
        : info                ? shown_[element].info
                              : shown_[element].icon;
    if (moved)
        moved->setGeometry(px(rect));
    if (!smallMap && !info) {
        // The icon's label is re-centred under the icon's new place.
        scene_.elements[element].label = FollowIcon(rect, { e.label.width, e.label.height });
        shown_[element].label->setGeometry(px(scene_.elements[element].label));
    }
    // Camera-group elements store as group icon or info; all other elements as member icon or
    // info; the small map has a kind of its own.
    const DragKind kind = smallMap ? DragKind::SmallMap
        : e.cameraGroup            ? (info ? DragKind::GroupInfo : DragKind::GroupIcon)
                                   : (info ? DragKind::MemberInfo : DragKind::MemberIcon);
    // The small map is stored in the shown map's row, at index 0.
    const int tag = smallMap ? scene_.mapRow : e.tag;
    const int index = smallMap ? 0 : e.index;
    // The release clears drag_ and enables OK and Cancel, which showPanel then shows.
    ReleaseElement(drag_, ports_.working(), state_.selKey, kind, tag, index, rect, state_.applyEnabled);
    showPanel();
}

bool EMapPage::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == tree_->viewport()) {
        // Events on the viewport that are not mouse events pass on untouched.
        auto* me = dynamic_cast<QMouseEvent*>(e);
        if (!me)
            return false;
        auto* item = tree_->itemAt(me->position().toPoint());
        const QString key = item ? item->data(0, kKeyRole).toString() : QString();
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            if (item)
                pressNode(key, me->button());
            // Presses are consumed, so the tree does not change the current item by itself;
            // showPanel sets it from selKey.
            return true;
        case QEvent::MouseMove:
            // While a tree drag runs with the left button held over an item, the cursor shows the
            // drag picture for that item.
            if (state_.treeDrag && item && (me->buttons() & Qt::LeftButton))
                if (const auto pic = DragPicture(state_, key.toStdString()))
                    tree_->viewport()->setCursor(QCursor(EditorArt::Draw(*pic, QSize(32, 32))));
            return true;
        case QEvent::MouseButtonRelease:
            tree_->viewport()->unsetCursor();
            // A drop happens only on an item, with the left button, after a press that started a
            // tree drag.
            if (state_.treeDrag && me->button() == Qt::LeftButton && item)
                dropOnNode(key);
            return true;
        case QEvent::MouseButtonDblClick:
            // A double click opens the map tab for the chosen node.
            switchTab(1);
            tree_->expandAll();
            return true;
        default:
            return false;
        }
    }
    if (watched == groupName_) {
        // The whole name is selected on entry, so typing replaces it.
        if (e->type() == QEvent::FocusIn)
            QTimer::singleShot(0, groupName_, [box = groupName_] { box->selectAll(); });
        return false;
    }
    if (watched == mapPicture_ && e->type() == QEvent::MouseButtonDblClick) {
        chooseMapPicture();
        return true;
    }
    // Mouse events on the element widgets and the small map go to canvasMouse and still reach the
    // widget.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove
        || e->type() == QEvent::MouseButtonRelease) {
        canvasMouse(watched, e);
        return false;
    }
    return QFrame::eventFilter(watched, e);
}

void EMapPage::canvasMouse(QObject* watched, QEvent* e)
{
    auto* me = static_cast<QMouseEvent*>(e);
    auto* w = qobject_cast<QWidget*>(watched);
    // The background, non-widgets and disabled (inactive) elements never move.
    if (!w || w == mapPicture_ || !w->isEnabled())
        return;
    const bool smallMap = w == small_;
    const int element = smallMap ? -1 : w->property("element").toInt();
    const bool info = w->property("layer").toInt() == 1;
    // Canvas coordinates come from the global position, which stays stable while the widget under
    // the pointer moves.
    const QPoint at = canvas_->mapFromGlobal(me->globalPosition().toPoint());
    // Only the left button alone moves anything.
    if (e->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton
        && me->buttons() == Qt::LeftButton) {
        // The press point is remembered on the widget itself, which is raised above the others
        // while it is dragged.
        w->setProperty("pressAt", at);
        w->raise();
    } else if (e->type() == QEvent::MouseMove && me->buttons() == Qt::LeftButton
        && w->property("pressAt").isValid()) {
        const QPoint from = w->property("pressAt").toPoint();
        // The widget's place at the first move is kept as the start of the drag.
        const QPoint startPx = w->property("startAt").isValid() ? w->property("startAt").toPoint() : w->pos();
        if (!w->property("startAt").isValid())
            w->setProperty("startAt", startPx);
        const QPoint to = startPx + (at - from);
        // The widget follows the pointer but stays inside the canvas.
        w->move(std::clamp(to.x(), 0, canvas_->width() - w->width()),
            std::clamp(to.y(), 0, canvas_->height() - w->height()));
    } else if (e->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton
        && w->property("pressAt").isValid()) {
        const QPoint from = w->property("pressAt").toPoint();
        const QPoint startPx = w->property("startAt").isValid() ? w->property("startAt").toPoint() : w->pos();
        // The widget returns to its start so that dragElement can place it from the stored
        // rectangle.
        w->move(startPx);
        // The drag properties are cleared so the next press starts afresh.
        w->setProperty("pressAt", QVariant());
        w->setProperty("startAt", QVariant());
        dragElement(element, info, from, at);
    }
}

} // namespace setup::emap
