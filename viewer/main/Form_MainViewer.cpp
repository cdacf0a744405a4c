/*
 * Builds and drives the main live-monitor window: the constructor creates skin tiles and the
 * table-built controls, fits the frameless window to a chosen monitor, loads and scales the skin,
 * sets up the panels and applies the language. Most work is handed to MainViewerPanels, the live
 * grid and the service ports; this class routes clicks, mouse moves and timer ticks to them and
 * keeps caption hover colours in step. Steps run one by one inside Guarded. Teardown runs through
 * Form_Unload from the destructor, saving a kept layout and disconnecting the grid.
 */
#include "viewer/main/Form_MainViewer.h"

#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/login/MessageBoxSink.h"
#include "common/splitlayout/SplitLayoutTable.h"
#include "common/syslog/SystemLog.h"
#include "common/system/Module_GetMonitorInfo.h"
#include "common/system/PublicFunctionCpu.h"
#include "common/views/DefaultStart.h"
#include "common/views/Edition.h"
#include "common/views/ViewGlobals.h"
#include "platform/flexgrid/FlexGrid.h"
#include "viewer/device/Form_COM.h"
#include "viewer/events/EventGrids.h"
#include "viewer/events/EventListsPanel.h"
#include "viewer/live/DeviceTree.h"
#include "viewer/live/HostKernel.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/live/MonitorGrid.h"
#include "viewer/live/PaneToolsService.h"
#include "viewer/main/CaptionLabel.h"
#include "viewer/main/MainViewerDefaultStart.h"
#include "viewer/main/MainViewerGuard.h"
#include "viewer/main/MainViewerLayout.h"
#include "viewer/main/MainViewerLogic.h"
#include "viewer/main/MainViewerPanels.h"
#include "viewer/main/SkinArt.h"
#include "viewer/overview/Form_OverView.h"
#include "viewer/ptz/PtzPanel.h"
#include "viewer/sequence/PatternPanel.h"
#include "viewer/sequence/SequencePanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

namespace viewer::main {

namespace {

using Module_PublicFunction::GetLangText;
using platform::flexgrid::FlexGrid;

// Fifteen twips to a pixel, as in the form table; px truncates, so 1110 twips give 74 pixels.
constexpr int kTw = 15;
// Largest running number the system log shows; rows after it are numbered 0.
constexpr int kSystemLogNumberLimit = 32767;
// Caption colours: orange under the pointer, red while pressed, dark grey at rest.
const QColor kHoverColour(255, 128, 0);
const QColor kPressColour(255, 0, 0);
const QColor kRestColour(51, 51, 51);

int px(int twips)
{
    return twips / kTw;
}

void setTag(QWidget* w, const QString& tag)
{
    w->setProperty(Module_PublicFunction::kTagProperty, tag);
}

// The label is resized to the picture so that a transparent label covers exactly its picture.
void showPicture(QLabel* l, const QPixmap& picture)
{
    l->setPixmap(picture);
    l->resize(picture.size());
}

QLabel* pictureLabel(QWidget* parent, const QPixmap& picture, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setAttribute(Qt::WA_TranslucentBackground);
    showPicture(l, picture);
    return l;
}

} // namespace

// The whole window is built inside the constructor through Form_Load; WA_DeleteOnClose deletes the
// window once it has closed, which runs Form_Unload from the destructor.
Form_MainViewer::Form_MainViewer(QWidget* parent, MainViewerContext context)
    : QMainWindow(parent)
    , context_(std::move(context))
{
    setObjectName("Form_MainViewer");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("MainViewer"));
    Form_Load();
}

Form_MainViewer::~Form_MainViewer()
{
    // unloaded_ makes a second Form_Unload return at once; the unload handler is called after the
    // unload work.
    Form_Unload();
    if (unloadHandler_)
        unloadHandler_();
}

platform::flexgrid::FlexGrid& Form_MainViewer::Grid_EventInfo(int i) const
{
    // Index 2 is the system log owned by this form; any other index goes to the event list panel's
    // grids.
    return i == 2 ? *systemLog_ : panels_->eventLists().grid(i);
}

// ---------------------------------------------------------------- life cycle

void Form_MainViewer::Form_Load()
{
    Module_Log::LogSave(common::app::kAppName, 1, common::app::LoginUserName(),
        "Form_MainView - Form_Load : ", nowText().toStdString());
    // Registering for event notices needs a control host; without one the step is skipped.
    Guarded("Form_Load", [this] {
        if (context_.controlHost)
            context_.controlHost->proRegistEventNotify(this);
    });
    Guarded("Form_Load", [this] { buildControls(); });
    Guarded("Form_Load", [this] {
        // An explicit context rectangle wins; otherwise the stored screen number is 1-based, so 2
        // picks list[1], and a number outside 1..size falls back to the first monitor.
        QRect monitor;
        if (context_.monitor) {
            monitor = *context_.monitor;
        } else {
            const auto& list = Module_GetMonitorInfo::MonitorList();
            const int n = Module_DB_Access::ScreenLayoutInfo().Form_MainViewer;
            if (!list.empty()) {
                const auto& m = (n >= 1 && n <= static_cast<int>(list.size()))
                    ? list[static_cast<size_t>(n - 1)]
                    : list[0];
                monitor = QRect(m.Left, m.Top, m.Width, m.Height);
            } else if (QGuiApplication::primaryScreen()) {
                monitor = QGuiApplication::primaryScreen()->geometry();
            }
        }
        // A zero or negative size from any source becomes 1024 by 768, so that the skin layout
        // gets a usable size.
        if (monitor.width() <= 0 || monitor.height() <= 0)
            monitor = QRect(0, 0, 1024, 768);
        setGeometry(monitor);
        // The fixed size pins the window to the monitor; Skin_Scale below computes its layout from
        // this size.
        setFixedSize(monitor.size());
    });
    // Skin_Load fills the labels buildControls made and records ownSize_, which Skin_Scale then
    // needs, so these three steps keep this order.
    Skin_Load();
    int16_t mode = 0;
    // Skin_Scale acts only on mode 0.
    Skin_Scale(mode);
    Forminitial();
    // ChangeLanguage writes the system log's header cells, so it follows Forminitial, which set
    // that grid up.
    ChangeLanguage();
    SystemLogRec(QStringLiteral("Open Live Monitor"));
}

void Form_MainViewer::Form_Unload()
{
    // Only the first call does the work; later calls return here.
    if (unloaded_)
        return;
    unloaded_ = true;
    Guarded("Form_Unload", [this] {
        if (context_.controlHost)
            context_.controlHost->proUnRegistEventNotify(this);
    });
    Guarded("Form_Unload", [this] {
        auto& d = Module_DB_Access::DefaultStartInfo();
        // Only a fixed start in display mode 2 keeps its panes: the 64 channel codes and the
        // current split are saved for the next start.
        if (d.bFixStart && d.iFixDisplayMode == 2) {
            std::array<int32_t, 64> panes {};
            for (int i = 0; i < 64; ++i)
                panes[static_cast<size_t>(i)] = liveGrid_->lCurrentChannel(i);
            d.MVChannel = BuildKeptLayout(panes, liveGrid_->currentSplit());
            d.iLastSplit = static_cast<int16_t>(liveGrid_->currentSplit());
            Module_DB_Access::SaveDefaultStart();
        }
    });
    Guarded("Form_Unload", [this] {
        liveGrid_->Timer_ChkConnect().stop();
        liveGrid_->DisconnectAll();
    });
    Module_Log::LogSave(common::app::kAppName, 1, common::app::LoginUserName(),
        "Form_MainView - Form_Unload : ", nowText().toStdString());
    // The timers are null when buildControls stopped before creating them, hence the checks.
    if (timer1000_)
        timer1000_->stop();
    if (timerVideoStatus_)
        timerVideoStatus_->stop();
}

const common::time::Clock& Form_MainViewer::clock() const
{
    // A clock given in the context replaces the system clock for every time this form shows or
    // stores.
    return context_.clock ? *context_.clock : common::time::TheSystemClock();
}

QString Form_MainViewer::nowText() const
{
    // Local time of the clock's wall seconds, to the second.
    return QDateTime::fromSecsSinceEpoch(clock().wallSeconds())
        .toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

void Form_MainViewer::Unload()
{
    // Marking the close as wanted makes closeEvent accept it instead of handing it to the exit
    // handler.
    unloading_ = true;
    close();
}

void Form_MainViewer::closeEvent(QCloseEvent* e)
{
    // A close by the user, with an exit handler set, is refused and passed to that handler; after
    // Unload, or with no handler, the window closes.
    if (unloading_ || !exitHandler_) {
        e->accept();
        return;
    }
    e->ignore();
    exitHandler_();
}

void Form_MainViewer::Forminitial()
{
    Guarded("Forminitial", [this] {
        // Both stacks start on their first page, matching menu position 0 set below.
        tabControl_->setCurrentIndex(0);
        tabPtz_->setCurrentIndex(0);
    });
    Guarded("Forminitial", [this] {
        panels_->eventLists().SetUp();
        viewer::events::EventGrids::SetUpSystemLogGrid(*systemLog_);
    });
    Guarded("Forminitial", [this] {
        // The live grid is wired to the tree and monitor grid before its own Forminitial runs.
        panels_->wireLiveGrid(*tree_, *monitorGrid_);
        liveGrid_->Forminitial();
        panels_->EndPtzMode();
    });
    // The status timer starts only here, after the grids are set up; timer1000_ was already
    // started in buildControls.
    Guarded("Forminitial", [this] { timerVideoStatus_->start(); });
    Guarded("Forminitial", [this] { panels_->ptz().FillRecorders(Module_DB_Access::KDTList()); });
    Guarded("Forminitial", [this] {
        const std::string group = ports().CurrentSession().LoginGroupName();
        // An empty login group name is shown as ANONYMOUS.
        lbInfoRes_[1]->setText(group.empty() ? QStringLiteral("ANONYMOUS") : QString::fromStdString(group));
    });
    Guarded("Forminitial", [this] { ChangeMenuPosition(0); });
    Guarded("Forminitial", [this] { tree_->TreeDeviceList_Draw(); });
    // The default start runs after the tree is drawn, and may open the sequence tab through
    // lbTabSelect_Click(4).
    Guarded("Forminitial", [this] { CheckDefaultStart(); });
    Guarded("Forminitial", [this] { UpdateCurrentEventListToGrid(); });
}

// ---------------------------------------------------------------- skin

void Form_MainViewer::Skin_Load()
{
    // An empty skin folder in the context means the Images/Skin folder under the application
    // folder.
    const QString folder = context_.skinFolder.isEmpty()
        ? QString::fromStdString((common::app::AppFolder() / "Images" / "Skin").string())
        : context_.skinFolder;
    for (int i = 0; i < kSkinTileCount; ++i) {
        QPixmap picture;
        // Each tile is tried as .gif, then as .png; the first file that loads is kept.
        for (const char* ext : { ".gif", ".png" }) {
            const QString path = folder + "/" + SkinArt::SkinFileName(i + 1, QString::fromLatin1(ext));
            if (QFileInfo::exists(path) && picture.load(path))
                break;
        }
        if (picture.isNull()) {
            LogMainViewerError("Skin_Load",
                "skin picture " + std::to_string(i + 1) + " cannot be loaded from " + folder.toStdString());
            // For the first eight tiles a picture drawn by SkinArt at the tile's design size is
            // used instead; later tiles stay empty.
            if (i < 8)
                picture = SkinArt::SkinTile(i + 1, kSkinPictureSize[static_cast<size_t>(i)]);
        }
        auto* l = imageSkin_[static_cast<size_t>(i)];
        l->setPixmap(picture);
        // Tiles 0, 2, 6 and 10 keep their picture's own size for the layout; buildControls set
        // every other tile to stretch.
        if (!picture.isNull() && (i == 0 || i == 2 || i == 6 || i == 10))
            ownSize_[static_cast<size_t>(i)] = picture.size();
    }
    for (int i = 0; i < 9; ++i)
        imageSplit_[static_cast<size_t>(i)]->setPixmap(SkinArt::SplitIcon(i));
}

void Form_MainViewer::Skin_Scale(int16_t mode)
{
    if (mode != 0)
        return;
    // The layout depends on the window size, the own-size tiles and the split button width;
    // failures counts rectangles whose width or height came out below zero.
    layout_ = ComputeSkinLayout(width(), height(), ownSize_, imageSplit_[0]->width());
    for (int i = 0; i < layout_.failures; ++i)
        LogMainViewerError("Skin_Scale", "a width or height below zero is not applied");
    for (int i = 0; i < kSkinTileCount; ++i)
        imageSkin_[static_cast<size_t>(i)]->setGeometry(layout_.tile[static_cast<size_t>(i)]);
    // The panels are placed from the same layout, so they move with the tiles.
    layoutPanels();
}

// ---------------------------------------------------------------- controls

void Form_MainViewer::buildControls()
{
    // The skin tiles are created before the table-built controls, so the controls stack above
    // them.
    root_ = new QWidget(this);
    root_->setObjectName("FormRoot");
    setCentralWidget(root_);
    for (int i = 0; i < kSkinTileCount; ++i) {
        auto* l = new QLabel(root_);
        l->setObjectName(QStringLiteral("ImageSkin_%1").arg(i));
        const bool ownSize = i == 0 || i == 2 || i == 6 || i == 10;
        // Own-size tiles show their picture unscaled; the others stretch to their geometry.
        l->setScaledContents(!ownSize);
        l->setMouseTracking(true);
        // Through this filter, mouse moves over any tile reach ImageSkin_MouseMove.
        l->installEventFilter(this);
        l->resize(kSkinDesignSize[static_cast<size_t>(i)]);
        imageSkin_[static_cast<size_t>(i)] = l;
    }
    // Only these three names are built by the factory; any other Custom row gets nullptr and
    // BuildControls throws.
    controls_ = BuildControls(*root_, MainViewerControls(), [](const ControlSpec& spec, QWidget* parent) {
        QWidget* w = nullptr;
        if (spec.name == "FrameVideoMain")
            w = new viewer::live::LiveGrid(parent);
        else if (spec.name == "TreeDeviceList")
            w = new viewer::live::DeviceTree(parent);
        else if (spec.name == "GridFullscreen")
            w = new viewer::live::MonitorGrid(parent);
        return w;
    });
    const FormControls& c = controls_;
    liveGrid_ = c.get<viewer::live::LiveGrid>("FrameVideoMain");
    tree_ = c.get<viewer::live::DeviceTree>("TreeDeviceList");

    tabControl_ = c.get<QStackedWidget>("TabControl");
    for (int i = 0; i < tabControl_->count(); ++i)
        stylePage(tabControl_->widget(i));
    buildMenuPages();
    tabPtz_ = c.get<QStackedWidget>("TabPTZ");
    for (int i = 0; i < tabPtz_->count(); ++i)
        stylePage(tabPtz_->widget(i));
    // The panels reach back into the form through these callbacks: inform shows a language text as
    // an information box, systemLog adds a log row, and ptzPadShown slides the PTZ marker under
    // tab 5.
    MainViewerPanelsContext pc;
    pc.window = this;
    pc.ports = &context_.ports;
    pc.clock = &clock();
    pc.messages = context_.messages;
    pc.kernel = context_.kernel;
    pc.inform = [this](int32_t id) {
        showMessage(
            GetLangText(id), common::login::InfoBoxStyleFor(Module_PublicFunction::CurrentLanguage()));
    };
    pc.systemLog = [this](const QString& text) { SystemLogRec(text); };
    pc.ptzPadShown = [this] { image4_->move(lbTabSelect_[5]->x(), image4_->y()); };
    panels_ = std::make_unique<MainViewerPanels>(std::move(pc), *tabControl_, *tabPtz_, *liveGrid_);

    // Header of the side panel: two rows of three tabs and the marker.
    frameTabSelect_[0] = c.get<QWidget>("Frame_TabSelect_0");
    styleHeader(frameTabSelect_[0], QColor(36, 41, 49));
    for (int i : kSideTabs) {
        auto* shape = c.get<QLabel>(QStringLiteral("Shape_Menu_%1").arg(i).toStdString());
        shape->setAutoFillBackground(true);
        QPalette sp = shape->palette();
        sp.setColor(QPalette::Window, QColor(214, 220, 228));
        shape->setPalette(sp);
        shapeMenu_[static_cast<size_t>(i)] = shape;
    }
    image2_ = c.get<QLabel>("Image2");
    // 1110 by 340 twips gives a 74 by 22 pixel marker.
    showPicture(image2_, SkinArt::TabMarker(QSize(px(1110), px(340))));

    // The PTZ panel's header over its two tabs.
    frameTabSelect_[1] = c.get<QWidget>("Frame_TabSelect_1");
    styleHeader(frameTabSelect_[1], QColor(214, 220, 228));
    image4_ = c.get<QLabel>("Image4");
    // 1680 by 345 twips gives a 112 by 23 pixel marker.
    showPicture(image4_, SkinArt::TabMarker(QSize(px(1680), px(345))));

    // System information: the system log under its title tab.
    tabInfo_ = c.get<QWidget>("TabInfo");
    tabInfo_->setAutoFillBackground(true);
    QPalette ip = tabInfo_->palette();
    ip.setColor(QPalette::Window, Qt::white);
    tabInfo_->setPalette(ip);
    frameTabSelect_[2] = c.get<QWidget>("Frame_TabSelect_2");
    styleHeader(frameTabSelect_[2], QColor(52, 59, 70));
    systemLog_ = c.get<FlexGrid>("Grid_EventInfo_2");
    QFont small = systemLog_->Font();
    // The system log uses a smaller copy of the grid's own font.
    small.setPointSizeF(7.5);
    systemLog_->setGridFont(small);

    // Tabs 0 to 6, 8 and 9 are bound; slot 7 stays null, which the hover loops skip.
    for (int i : { 0, 1, 2, 3, 4, 9, 5, 6, 8 }) {
        auto* l = c.get<CaptionLabel>(QStringLiteral("lbTabSelect_%1").arg(i).toStdString());
        l->setAlignment(Qt::AlignCenter);
        QFont f(QStringLiteral("Verdana"));
        f.setPixelSize(11);
        f.setBold(true);
        l->setFont(f);
        // Each tab passes its own index to the shared handlers.
        connect(l, &CaptionLabel::clicked, this, [this, i] { lbTabSelect_Click(i); });
        connect(l, &CaptionLabel::moved, this, [this, i] { lbTabSelect_MouseMove(i); });
        lbTabSelect_[static_cast<size_t>(i)] = l;
    }
    // Tab 8 sits on the system information header and stays white; the hover handlers never
    // recolour 7 or 8.
    lbTabSelect_[8]->setTextColour(Qt::white);

    // Split selector: page 0 the split buttons, page 1 the monitor grid.
    tabSplit_ = c.get<QWidget>("Tab_Split");
    tabSplit_->setMouseTracking(true);
    tabSplit_->installEventFilter(this);
    for (int i = 0; i < 9; ++i) {
        auto* l = c.get<QLabel>(QStringLiteral("ImageSplit_%1").arg(i).toStdString());
        // Presses and moves over the split buttons are handled in eventFilter by object name.
        l->installEventFilter(this);
        l->setMouseTracking(true);
        imageSplit_[static_cast<size_t>(i)] = l;
    }
    monitorGrid_ = c.get<viewer::live::MonitorGrid>("GridFullscreen");
    // The monitor grid stays hidden until Img_Split_1 is pressed.
    monitorGrid_->hide();
    for (int i = 0; i < 2; ++i) {
        auto* b = c.get<QLabel>(QStringLiteral("Img_Split_%1").arg(i).toStdString());
        showPicture(b, SkinArt::SplitPageButton(i));
        b->installEventFilter(this);
    }

    // Status area.
    QPalette sp = root_->palette();
    sp.setColor(QPalette::WindowText, QColor(220, 224, 230));
    for (int i = 0; i < 3; ++i) {
        lbInfo_[static_cast<size_t>(i)] = c.get<QLabel>(QStringLiteral("lbInfo_%1").arg(i).toStdString());
        lbInfo_[static_cast<size_t>(i)]->setPalette(sp);
        auto* v = c.get<QLabel>(QStringLiteral("lbInfo_Res_%1").arg(i).toStdString());
        v->setAlignment(Qt::AlignCenter);
        // The first two values are boxed; the third, the CPU text, sits unframed beside its bar.
        v->setFrameShape(i < 2 ? QFrame::Box : QFrame::NoFrame);
        v->setPalette(sp);
        lbInfoRes_[static_cast<size_t>(i)] = v;
    }
    progressCpu_ = c.get<QProgressBar>("Progress_CPU");
    // The bar shows the CPU load as a percentage from 0 to 100.
    progressCpu_->setRange(0, 100);
    progressCpu_->setTextVisible(false);

    // timer1000_ starts at once but acts only when bmyEventListUpdate is set; the video status
    // timer is only created here, and Forminitial starts it.
    timer1000_ = new QTimer(this);
    timer1000_->setObjectName("Timer_1000");
    timer1000_->setInterval(1000);
    connect(timer1000_, &QTimer::timeout, this, &Form_MainViewer::Timer_1000_Timer);
    timer1000_->start();
    timerVideoStatus_ = new QTimer(this);
    timerVideoStatus_->setObjectName("Timer_VideoStatus");
    timerVideoStatus_->setInterval(1000);
    connect(timerVideoStatus_, &QTimer::timeout, this, &Form_MainViewer::Timer_VideoStatus_Timer);
}

// Pages are white and report the pointer (the hover colours reset over them).
void Form_MainViewer::stylePage(QWidget* page)
{
    page->setAutoFillBackground(true);
    QPalette p = page->palette();
    p.setColor(QPalette::Window, Qt::white);
    page->setPalette(p);
    page->setMouseTracking(true);
    // eventFilter reacts to moves only on pages whose name starts with TabControl_page.
    page->installEventFilter(this);
}

void Form_MainViewer::styleHeader(QWidget* header, QColor colour)
{
    header->setAutoFillBackground(true);
    QPalette p = header->palette();
    p.setColor(QPalette::Window, colour);
    header->setPalette(p);
    header->setMouseTracking(true);
    // eventFilter turns mouse moves over any header whose name starts with Frame_TabSelect_ into
    // Frame_TabSelect_MouseMove.
    header->installEventFilter(this);
}

void Form_MainViewer::buildMenuPages()
{
    // Each menu entry gets a bar picture, an icon and a caption on its side page, placed from the
    // entry's twips.
    for (const auto& m : kMenuEntries) {
        QWidget* page = tabControl_->widget(m.page);
        const auto i = static_cast<size_t>(m.index);
        image1_[i] = pictureLabel(page, SkinArt::MenuBar(), QStringLiteral("Image1_%1").arg(m.index));
        image1_[i]->move(px(720) - 8, px(m.barTop));
        imgManuIcon_[i]
            = pictureLabel(page, SkinArt::MenuIcon(m.index), QStringLiteral("imgManuIcon_%1").arg(m.index));
        imgManuIcon_[i]->move(px(m.index == 1 ? 80 : 75), px(m.iconTop));
        auto* l = new CaptionLabel(page);
        l->setObjectName(QStringLiteral("lbManu_%1").arg(m.index));
        // An entry with a text number gets its caption from that tag; one without shows a fixed
        // text.
        if (m.textId > 0)
            setTag(l, QStringLiteral("Caption:%1").arg(m.textId));
        else
            l->setText(QStringLiteral("KDV"));
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(9.75);
        f.setBold(true);
        l->setFont(f);
        // Example: an entry on page 0 is 2115 twips, 141 pixels, wide; elsewhere entries 6 and 8
        // get 135 pixels and the others 136, each 20 pixels high.
        const int width = m.page == 0 ? 2115 : (m.index == 6 || m.index == 8 ? 2025 : 2040);
        l->setGeometry(px(m.page == 0 ? 960 : 1005) - 12, px(m.labelTop) - 2, px(width), px(240) + 4);
        connect(l, &CaptionLabel::clicked, this, [this, idx = m.index] { lbManu_Click(idx); });
        connect(l, &CaptionLabel::moved, this, [this, idx = m.index] { lbManu_MouseMove(idx); });
        connect(l, &CaptionLabel::pressed, this, [this, idx = m.index] { lbManu_MouseDown(idx); });
        lbManu_[i] = l;
    }
    if (!Module_DB_Access::kVideoWallEdition) {
        // Without video walls the console entry goes and the list closes up.
        const auto hideAndShift = [this](size_t from, size_t to) {
            lbManu_[to]->move(lbManu_[to]->x(), lbManu_[from]->y());
            image1_[to]->move(image1_[to]->x(), image1_[from]->y());
            imgManuIcon_[to]->move(imgManuIcon_[to]->x(), imgManuIcon_[from]->y());
        };
        lbManu_[4]->hide();
        image1_[4]->hide();
        imgManuIcon_[4]->hide();
        // The order matters: entry 5 first takes entry 11's row, then 11 takes the hidden entry
        // 4's row; the other way round, both would end on 4's row.
        hideAndShift(11, 5);
        hideAndShift(4, 11);
    }
}

void Form_MainViewer::layoutPanels()
{
    const SkinLayout& L = layout_;
    liveGrid_->setGeometry(L.videoArea);
    tabControl_->setGeometry(L.tabControl);
    // Header heights: 735 twips is 49 pixels here, 495 is 33 and 375 is 25 below.
    frameTabSelect_[0]->setGeometry(L.tabControl.x(), L.tabControl.y(), L.tabControl.width(), px(735));
    tabPtz_->setGeometry(L.tabPtz);
    frameTabSelect_[1]->setGeometry(L.tabPtz.x(), L.tabPtz.y(), L.tabPtz.width(), px(495));
    tabInfo_->setGeometry(L.tabInfo);
    frameTabSelect_[2]->setGeometry(0, 0, L.tabInfo.width(), px(375));
    lbTabSelect_[8]->setGeometry(0, 4, L.tabInfo.width(), px(255));
    // The log fills TabInfo below a 390 twip, 26 pixel, top band.
    systemLog_->setGeometry(0, px(390), L.tabInfo.width(), L.tabInfo.height() - px(390));
    tabSplit_->setGeometry(L.tabSplit);
    monitorGrid_->move(px(630), px(90));
    // w and h turn the first button's pixel size back into twips, so one step along a row is w +
    // 100 twips.
    const int w = imageSplit_[0]->width() * kTw;
    const int h = imageSplit_[0]->height() * kTw;
    // Buttons 0 to 4 form the top row and 5 to 8 the second; with 30 pixel buttons, w is 450
    // twips, so button 6 (k = 1) sits at px(1180), 78 pixels.
    for (int i = 0; i < 9; ++i) {
        const int k = i < 5 ? i : i - 5;
        imageSplit_[static_cast<size_t>(i)]->move(px(630 + k * (w + 100)), i < 5 ? px(90) : px(h + 150));
    }
    // Frame_Split is a 26 pixel strip down the left edge of the split tab.
    controls_.find("Frame_Split")->setGeometry(0, 0, 26, L.tabSplit.height());
    panels_->eventLists().Place(L.tabControl.height(), kTabControlWidth);
    // Status area.
    const QPoint c0 = L.statusCaption;
    for (int i = 0; i < 3; ++i) {
        lbInfo_[static_cast<size_t>(i)]->setGeometry(c0.x(), c0.y() + 35 * i, 150, 16);
        lbInfoRes_[static_cast<size_t>(i)]->setGeometry(
            c0.x() + 20, c0.y() + 18 + 35 * i, i < 2 ? 145 : 34, 16);
    }
    // The bar sits 35 pixels right of the third value and 3 pixels lower.
    progressCpu_->setGeometry(lbInfoRes_[2]->x() + 35, lbInfoRes_[2]->y() - 5 + 8, 110, 10);
    // The headers are raised last so that they stay above the pages placed under them.
    frameTabSelect_[0]->raise();
    frameTabSelect_[1]->raise();
}

bool Form_MainViewer::eventFilter(QObject* watched, QEvent* event)
{
    // "Img_Split_" is 10 characters, so mid(10) is the page number; the press is consumed.
    if (event->type() == QEvent::MouseButtonPress && watched->objectName().startsWith("Img_Split_")) {
        Img_Split_Click(watched->objectName().mid(10).toInt());
        return true;
    }
    // "ImageSplit_" is 11 characters, so ImageSplit_7 selects split button 7; the press is
    // consumed.
    if (event->type() == QEvent::MouseButtonPress && watched->objectName().startsWith("ImageSplit_")) {
        const int b = watched->objectName().mid(11).toInt();
        Guarded("ImageSplit_Click", [&] { liveGrid_->ImageSplit_Click(b); });
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        const QString name = watched->objectName();
        if (name.startsWith("ImageSkin_"))
            ImageSkin_MouseMove();
        else if (name.startsWith("Frame_TabSelect_"))
            Frame_TabSelect_MouseMove();
        else if (name.startsWith("TabControl_page"))
            TabControl_MouseMove();
        else if (name.startsWith("ImageSplit_")) {
            // The button under the pointer takes its hover picture; the others keep theirs.
            const int b = name.mid(11).toInt();
            imageSplit_.at(static_cast<size_t>(b))->setPixmap(SkinArt::SplitIcon(b, true));
        } else if (name == "Tab_Split") {
            for (int i = 0; i < 9; ++i)
                imageSplit_[static_cast<size_t>(i)]->setPixmap(SkinArt::SplitIcon(i));
            monitorGrid_->resetHover();
        }
    }
    // Mouse moves, like every event except the two presses above, go on to the base filter.
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- language

void Form_MainViewer::ChangeLanguage()
{
    // Captions tagged at build time are reloaded first; the texts set in code follow.
    Module_PublicFunction::LoadFormCaptions(*this);
    Guarded("ChangeLanguage", [this] {
        panels_->sequence().ChangeLanguage();
        setWindowTitle(GetLangText(100));
        panels_->eventLists().ChangeLanguage();
        systemLog_->setTextMatrix(0, 1, GetLangText(128));
        systemLog_->setTextMatrix(0, 2, GetLangText(131));
        panels_->patterns().ChangeLanguage();
    });
}

// ---------------------------------------------------------------- system log

void Form_MainViewer::SystemLogRec(const QString& sEvent)
{
    const int64_t now = clock().wallSeconds();
    Guarded("SystemLogRec", [&] {
        // Saving to the database and adding the grid row are separate guarded steps.
        Module_DB_Access::SaveSystemLog(
            static_cast<int32_t>(now), common::app::LoginUserName(), sEvent.toStdString());
    });
    Guarded("SystemLogRec", [&] {
        int number = 0;
        // Example: after 32766 numbered rows the next gets 32767; every row after that gets 0 and
        // an overflow is logged.
        if (systemLogCount_ < kSystemLogNumberLimit) {
            number = systemLogCount_ + 1;
            ++systemLogCount_;
        } else {
            LogMainViewerError("SystemLogRec", "running number overflow");
        }
        viewer::events::EventGrids::AppendSystemLog(*systemLog_, number, nowText(), sEvent);
    });
}

// ---------------------------------------------------------------- event lists

void Form_MainViewer::UpdateCurrentEventListToGrid()
{
    panels_->eventLists().UpdateCurrentEventList(device::MyCurrentEventList());
}

void Form_MainViewer::RefreshResetList()
{
    panels_->eventLists().RefreshResetList();
}

void Form_MainViewer::Timer_1000_Timer()
{
    // Nothing happens until other code sets bmyEventListUpdate; the flag is cleared before the
    // work, so a set during the work is seen on the next tick.
    if (!bmyEventListUpdate)
        return;
    bmyEventListUpdate = false;
    Guarded("Timer_1000_Timer", [this] {
        UpdateCurrentEventListToGrid();
        // Element 0 of the current list is taken as the newest event.
        const auto& newest = device::MyCurrentEventList()[0];
        for (int i = 0; i < viewer::live::kPaneCount; ++i) {
            const int32_t code = liveGrid_->lCurrentChannel(i);
            // A channel code packs server times 64 plus channel: code 130 is server 2, channel 2.
            const int32_t server = code / 64;
            const int32_t channel = code % 64;
            if (server == newest.iServer && channel == newest.iChannel) {
                // Each pane showing that camera turns its light red and starts its own trigger
                // timer.
                liveGrid_->setStateLight(i, QColor(255, 0, 0));
                liveGrid_->Timer_Tri(i).start();
            }
        }
    });
}

void Form_MainViewer::Timer_VideoStatus_Timer()
{
    Guarded("Timer_VideoStatus_Timer", [this] { lbInfoRes_[0]->setText(nowText()); });
    Guarded("Timer_VideoStatus_Timer", [this] {
        // When the load cannot be read, cpuText_ keeps its last value, which the lines below still
        // show.
        if (const auto text = Module_PublicFunction::GetCPUUsageText())
            cpuText_ = *text;
        else
            throw std::runtime_error("the CPU load cannot be read");
    });
    lbInfoRes_[2]->setText(cpuText_);
    progressCpu_->setValue(CpuBarValue(cpuText_));
}

void Form_MainViewer::Grid_EventInfo_MouseDown(int index, int y_twips)
{
    panels_->eventLists().MouseDown(index, y_twips);
}

void Form_MainViewer::Grid_EventInfo_DblClick(int index)
{
    panels_->eventLists().DblClick(index);
}

// ---------------------------------------------------------------- menu

int32_t Form_MainViewer::showMessage(const QString& text, int32_t style)
{
    const QString title = GetLangText(570);
    // Without a sink in the context, a local Qt message box sink shows the text.
    if (context_.messages)
        return context_.messages->Show(this, text, title, style);
    common::login::QtMessageBoxSink sink;
    return sink.Show(this, text, title, style);
}

void Form_MainViewer::lbManu_Click(int index)
{
    // Menu entries do nothing while the service is closing.
    if (ports().Service().CloseState())
        return;
    const int32_t info = common::login::InfoBoxStyleFor(Module_PublicFunction::CurrentLanguage());
    Guarded("lbManu_Click", [&] {
        switch (index) {
        case 1:
            ports().EventMonitor().OpenEventMonitor();
            break;
        case 2:
            ports().Playback().OpenPlayBack();
            break;
        case 3:
            ports().EMap().OpenEMap();
            break;
        case 4:
            // The console needs the video wall edition, at least two monitors and a video wall
            // monitor; the first two missing cases share one message, the last has its own.
            if (!Module_DB_Access::kVideoWallEdition || ports().CurrentSession().MonitorCount() < 2)
                showMessage(GetLangText(768), info);
            else if (!ports().Walls().AnyVideoWallMonitor())
                showMessage(GetLangText(769), info);
            else
                ports().Walls().OpenConsole();
            break;
        case 5:
            ports().Service().SetCloseSystem();
            break;
        case 6:
            // Hiding also ends PTZ mode, resets the pane tools if there are any, and clears the
            // digital PTZ flags of every recorder.
            ports().Service().SetHideInSystem();
            panels_->EndPtzMode();
            if (auto* tools = panels_->paneTools())
                tools->Reset();
            for (auto& kdt : Module_DB_Access::KDTList())
                kdt.bSub_CH_DigitalPTZ.fill(false);
            break;
        case 7: {
            viewer::overview::OverviewContext ctx;
            if (context_.controlHost)
                ctx.quillon = &context_.controlHost->QuillonCtrl1();
            // The overview gets the host's control when one exists, and asks this callback whether
            // the service is closing.
            ctx.closing = [this] { return ports().Service().CloseState(); };
            viewer::overview::Form_OverView overview(this, ctx);
            overview.exec();
            break;
        }
        case 8:
            ports().Service().PopupLanguageMenu(this, QCursor::pos());
            break;
        case 9:
            showMessage(QStringLiteral("Tarvex\r\n\r\n2.0.0.1\r\n"), info);
            break;
        case 10:
            ports().Service().LockWindows();
            break;
        case 11:
            // Only a group allowed to control decoders opens the decoder console; others get a
            // message.
            if (ports().CurrentSession().GroupMayControlDecoders())
                ports().Decoder().OpenDecoderConsole();
            else
                showMessage(GetLangText(139), info);
            break;
        default:
            break;
        }
    });
}

void Form_MainViewer::lbManu_MouseMove(int index)
{
    // at() throws for an index outside the menu entries instead of reading past them.
    lbManu_.at(static_cast<size_t>(index))->setTextColour(kHoverColour);
}

void Form_MainViewer::lbManu_MouseDown(int index)
{
    lbManu_.at(static_cast<size_t>(index))->setTextColour(kPressColour);
}

// ---------------------------------------------------------------- side tabs

void Form_MainViewer::ChangeMenuPosition(int index)
{
    // The free function computes the row tops in twips; each caption sits 2 pixels below its
    // computed top, and the marker moves only when a left edge is given.
    const TabRowLayout L = main::ChangeMenuPosition(index);
    for (int i : kSideTabs) {
        shapeMenu_[static_cast<size_t>(i)]->move(
            shapeMenu_[static_cast<size_t>(i)]->x(), px(L.shapeTop[static_cast<size_t>(i)]));
        lbTabSelect_[static_cast<size_t>(i)]->move(
            lbTabSelect_[static_cast<size_t>(i)]->x(), px(L.labelTop[static_cast<size_t>(i)]) + 2);
    }
    if (L.markerLeft)
        image2_->move(px(*L.markerLeft), image2_->y());
}

void Form_MainViewer::lbTabSelect_Click(int index)
{
    const int32_t question = common::login::QuestionBoxStyleFor(Module_PublicFunction::CurrentLanguage());
    const int32_t info = common::login::InfoBoxStyleFor(Module_PublicFunction::CurrentLanguage());
    // DecideTabClick chooses the case from the tab, whether full screen is on the main monitor,
    // and whether a sequence is running.
    const TabClick click = DecideTabClick(
        index, ports().FullScreen().FullScreenOnMainMonitor(), panels_->sequence().running());
    switch (click.kind) {
    case TabClick::Kind::Ignored:
        return;
    case TabClick::Kind::RefusedFullScreen:
        showMessage(GetLangText(137), info);
        return;
    case TabClick::Kind::PtzPage:
        Guarded("lbTabSelect_Click", [&] {
            // The state and the marker change only when the PTZ panel accepts the page.
            if (panels_->ptz().ShowPage(click.page)) {
                state_ = AfterTabClick(state_, click);
                image4_->move(lbTabSelect_[static_cast<size_t>(index)]->x(), image4_->y());
            }
        });
        return;
    case TabClick::Kind::SidePage:
        break;
    }
    // Some side pages ask first; a No answer leaves page, state and sequence as they were.
    if (click.asksFirst && showMessage(GetLangText(723), question) == common::login::kAnswerNo)
        return;
    Guarded("lbTabSelect_Click", [&] {
        ChangeMenuPosition(index);
        tabControl_->setCurrentIndex(click.page);
    });
    // The previous sequenceTab flag is read before AfterTabClick replaces state_, and is handed to
    // Leave.
    const bool kept = state_.sequenceTab;
    state_ = AfterTabClick(state_, click);
    if (!click.opensSequence) {
        Guarded("lbTabSelect_Click", [&] { panels_->sequence().Leave(kept); });
        return;
    }
    // Opening the sequence page also ends PTZ mode.
    Guarded("lbTabSelect_Click", [this] {
        panels_->sequence().Enter();
        panels_->EndPtzMode();
    });
}

void Form_MainViewer::lbTabSelect_MouseMove(int index)
{
    // All other bound tabs return to rest, then the tab under the pointer turns orange; tabs 7 and
    // 8 keep their colour.
    for (size_t i = 0; i < lbTabSelect_.size(); ++i)
        if (i != 7 && i != 8 && lbTabSelect_[i])
            lbTabSelect_[i]->setTextColour(kRestColour);
    if (index != 8 && index != 7)
        lbTabSelect_.at(static_cast<size_t>(index))->setTextColour(kHoverColour);
}

void Form_MainViewer::Frame_TabSelect_MouseMove()
{
    // Over a header the tabs go black rather than the resting grey.
    for (size_t i = 0; i < lbTabSelect_.size(); ++i)
        if (i != 7 && i != 8 && lbTabSelect_[i])
            lbTabSelect_[i]->setTextColour(QColor(0, 0, 0));
}

void Form_MainViewer::TabControl_MouseMove()
{
    Guarded("TabControl_MouseMove", [this] {
        // Moving over a side page returns pattern buttons, side tabs and menu captions to rest.
        panels_->patterns().ButtonsAtRest();
        for (size_t i = 0; i < lbTabSelect_.size(); ++i)
            if (i != 7 && i != 8 && lbTabSelect_[i])
                lbTabSelect_[i]->setTextColour(kRestColour);
        for (auto* l : lbManu_)
            l->setTextColour(kRestColour);
    });
}

void Form_MainViewer::ImageSkin_MouseMove()
{
    Guarded("ImageSkin_MouseMove", [this] {
        panels_->patterns().ButtonsAtRest();
        // The pointer over a skin tile returns split icons, menu captions, side tabs and the PTZ
        // and pattern buttons to rest.
        for (int i = 0; i < 8; ++i)
            imageSplit_[static_cast<size_t>(i)]->setPixmap(SkinArt::SplitIcon(i));
        for (auto* l : lbManu_)
            l->setTextColour(kRestColour);
        for (size_t i = 0; i < lbTabSelect_.size(); ++i)
            if (i != 7 && i != 8 && lbTabSelect_[i])
                lbTabSelect_[i]->setTextColour(kRestColour);
        panels_->ptz().ButtonsAtRest();
    });
}

// ---------------------------------------------------------------- live grid

// The split panel's page selectors: 0 the split buttons, 1 the monitor grid.
void Form_MainViewer::Img_Split_Click(int index)
{
    Guarded("Img_Split_Click", [&] {
        // Page 1 shows the monitor grid and hides all nine split buttons; any other index shows
        // the buttons and hides the grid.
        const bool monitors = index == 1;
        monitorGrid_->setVisible(monitors);
        for (auto* b : imageSplit_)
            b->setVisible(!monitors);
    });
}

void Form_MainViewer::CheckDefaultStart()
{
    // The default start opens the sequence tab through the same path as a click on tab 4.
    ApplyDefaultStart(Module_DB_Access::DefaultStartInfo(), *liveGrid_, panels_->sequence(),
        [this] { lbTabSelect_Click(4); });
}

// ---------------------------------------------------------------- pane tools

const viewer::live::ManualRecordLists& Form_MainViewer::manualRecordLists() const
{
    return panels_->manualRecordLists();
}

void Form_MainViewer::Drumvane_OnGetSnapshot(int32_t id, int32_t index, const std::string& fullFilePath)
{
    // Snapshot results are passed straight on to the panels.
    panels_->onGetSnapshot(id, index, fullFilePath);
}

} // namespace viewer::main
