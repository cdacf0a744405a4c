#include "viewer/main/Form_MainViewer.h"

#include "common/app/AppGlobals.h"
#include "common/db/CheckPrivilege.h"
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
#include "viewer/live/DeviceTree.h"
#include "viewer/live/HostKernel.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/live/MonitorGrid.h"
#include "viewer/main/CaptionLabel.h"
#include "viewer/main/EventGrids.h"
#include "viewer/main/MainViewerLogic.h"
#include "viewer/main/SkinArt.h"
#include "viewer/overview/Form_OverView.h"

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

// The grid's information boxes are this window's message boxes.
class InformationBoxes : public viewer::live::Notices {
public:
    explicit InformationBoxes(std::function<void(int32_t)> inform)
        : inform_(std::move(inform))
    {
    }
    void ShowInformation(int32_t textId) override { inform_(textId); }

private:
    std::function<void(int32_t)> inform_;
};

using Module_PublicFunction::GetLangText;
using platform::flexgrid::FlexGrid;

constexpr int kTw = 15;
constexpr int kSystemLogNumberLimit = 32767;
const QColor kHoverColour(255, 128, 0);
const QColor kPressColour(255, 0, 0);
const QColor kRestColour(51, 51, 51);

int px(int twips)
{
    return twips / kTw;
}

void logError(const char* procedure, const std::string& text)
{
    Module_Log::LogError(std::string("Form_MainViewer - ") + procedure, text);
}

template <class F> void guarded(const char* procedure, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        logError(procedure, e.what());
    }
}

void setTag(QWidget* w, const QString& tag)
{
    w->setProperty(Module_PublicFunction::kTagProperty, tag);
}

QLabel* pictureLabel(QWidget* parent, const QPixmap& picture, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setPixmap(picture);
    l->resize(picture.size());
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

} // namespace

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
    Form_Unload();
    if (unloadHandler_)
        unloadHandler_();
}

// ---------------------------------------------------------------- life cycle

void Form_MainViewer::Form_Load()
{
    Module_Log::LogSave(common::app::kAppName, 1, common::app::LoginUserName(),
        "Form_MainView - Form_Load : ",
        QDateTime::currentDateTime().toString("yyyy/MM/dd HH:mm:ss").toStdString());
    guarded("Form_Load", [this] {
        if (context_.controlHost)
            context_.controlHost->proRegistEventNotify(this);
    });
    guarded("Form_Load", [this] { buildControls(); });
    guarded("Form_Load", [this] {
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
        if (monitor.width() <= 0 || monitor.height() <= 0)
            monitor = QRect(0, 0, 1024, 768);
        setGeometry(monitor);
        setFixedSize(monitor.size());
    });
    Skin_Load();
    int16_t mode = 0;
    Skin_Scale(mode);
    Forminitial();
    ChangeLanguage();
    SystemLogRec(QStringLiteral("Open Live Monitor"));
}

void Form_MainViewer::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    guarded("Form_Unload", [this] {
        if (context_.controlHost)
            context_.controlHost->proUnRegistEventNotify(this);
    });
    guarded("Form_Unload", [this] {
        auto& d = Module_DB_Access::DefaultStartInfo();
        if (d.bFixStart && d.iFixDisplayMode == 2) {
            std::array<int32_t, 64> panes {};
            for (int i = 0; i < 64; ++i)
                panes[static_cast<size_t>(i)] = liveGrid_->lCurrentChannel(i);
            d.MVChannel = BuildKeptLayout(panes, liveGrid_->currentSplit());
            d.iLastSplit = static_cast<int16_t>(liveGrid_->currentSplit());
            Module_DB_Access::SaveDefaultStart();
        }
    });
    guarded("Form_Unload", [this] {
        liveGrid_->Timer_ChkConnect().stop();
        liveGrid_->DisconnectAll();
    });
    Module_Log::LogSave(common::app::kAppName, 1, common::app::LoginUserName(),
        "Form_MainView - Form_Unload : ",
        QDateTime::currentDateTime().toString("yyyy/MM/dd HH:mm:ss").toStdString());
    if (timer1000_)
        timer1000_->stop();
    if (timerVideoStatus_)
        timerVideoStatus_->stop();
}

void Form_MainViewer::Unload()
{
    unloading_ = true;
    close();
}

void Form_MainViewer::closeEvent(QCloseEvent* e)
{
    if (unloading_ || !exitHandler_) {
        e->accept();
        return;
    }
    e->ignore();
    exitHandler_();
}

void Form_MainViewer::Forminitial()
{
    guarded("Forminitial", [this] {
        tabControl_->setCurrentIndex(0);
        tabPtz_->setCurrentIndex(0);
    });
    guarded("Forminitial", [this] {
        EventGrids::SetUpEventGrid(*grids_[0], 0);
        EventGrids::SetUpEventGrid(*grids_[1], 1);
        EventGrids::SetUpSystemLogGrid(*grids_[2]);
    });
    guarded("Forminitial", [this] {
        wireLiveGrid();
        liveGrid_->Forminitial();
        lPTZCh_Enable = -1;
        lPTZVideo = -1;
        cmbLensMode_->hide();
    });
    guarded("Forminitial", [this] { timerVideoStatus_->start(); });
    guarded("Forminitial", [this] {
        const auto& kdt = Module_DB_Access::KDTList();
        for (int s = 0; s < Module_DB_Access::kMaxKDT; ++s) {
            const auto& k = kdt[static_cast<size_t>(s)];
            if (k.sKDT_IP.empty())
                continue;
            cmbPtzKdt_->addItem(QStringLiteral("%1:%2").arg(s + 1).arg(QString::fromStdString(k.sKDT_Name)));
            for (int c = 0; c < std::min<int>(k.iKDT_Maxchannel, Module_DB_Access::kMaxChannel); ++c)
                if (!k.sSub_CH_IP[static_cast<size_t>(c)].empty() && k.bSub_CH_PTZ[static_cast<size_t>(c)])
                    cmbPtzCh_->addItem(QStringLiteral("%1:%2").arg(c + 1).arg(
                        QString::fromStdString(k.sSub_CH_Name[static_cast<size_t>(c)])));
        }
        cmbPtzKdt_->setCurrentIndex(-1);
        cmbPtzCh_->setCurrentIndex(-1);
    });
    guarded("Forminitial", [this] {
        const std::string group = ports().CurrentSession().LoginGroupName();
        lbInfoRes_[1]->setText(group.empty() ? QStringLiteral("ANONYMOUS") : QString::fromStdString(group));
    });
    guarded("Forminitial", [this] { ChangeMenuPosition(0); });
    guarded("Forminitial", [this] { tree_->TreeDeviceList_Draw(); });
    guarded("Forminitial", [this] { CheckDefaultStart(); });
    guarded("Forminitial", [this] { UpdateCurrentEventListToGrid(); });
}

// ---------------------------------------------------------------- skin

void Form_MainViewer::Skin_Load()
{
    const QString folder = context_.skinFolder.isEmpty()
        ? QString::fromStdString((common::app::AppFolder() / "Images" / "Skin").string())
        : context_.skinFolder;
    for (int i = 0; i < kSkinTileCount; ++i) {
        QPixmap picture;
        for (const char* ext : { ".gif", ".png" }) {
            const QString path = folder + "/" + SkinArt::SkinFileName(i + 1, QString::fromLatin1(ext));
            if (QFileInfo::exists(path) && picture.load(path))
                break;
        }
        if (picture.isNull()) {
            logError("Skin_Load",
                "skin picture " + std::to_string(i + 1) + " cannot be loaded from " + folder.toStdString());
            if (i < 8)
                picture = SkinArt::SkinTile(i + 1, kSkinPictureSize[static_cast<size_t>(i)]);
        }
        auto* l = imageSkin_[static_cast<size_t>(i)];
        l->setPixmap(picture);
        if (!picture.isNull() && (i == 0 || i == 2 || i == 6 || i == 10))
            ownSize_[static_cast<size_t>(i)] = picture.size();
    }
    for (int i = 0; i < 9; ++i)
        imageSplit_[static_cast<size_t>(i)]->setPixmap(SkinArt::SplitIcon(i));
    for (int i = 0; i < 22; ++i)
        imgPtz_[static_cast<size_t>(i)]->setPixmap(SkinArt::PtzButton(i, false));
}

void Form_MainViewer::Skin_Scale(int16_t mode)
{
    if (mode != 0)
        return;
    layout_ = ComputeSkinLayout(width(), height(), ownSize_, imageSplit_[0]->width());
    for (int i = 0; i < layout_.failures; ++i)
        logError("Skin_Scale", "a width or height below zero is not applied");
    for (int i = 0; i < kSkinTileCount; ++i)
        imageSkin_[static_cast<size_t>(i)]->setGeometry(layout_.tile[static_cast<size_t>(i)]);
    layoutPanels();
}

// ---------------------------------------------------------------- controls

QWidget* Form_MainViewer::newPage(QStackedWidget* stack, int index)
{
    auto* page = new QWidget(stack);
    page->setObjectName(QStringLiteral("%1_page%2").arg(stack->objectName()).arg(index));
    page->setAutoFillBackground(true);
    QPalette p = page->palette();
    p.setColor(QPalette::Window, Qt::white);
    page->setPalette(p);
    page->setMouseTracking(true);
    page->installEventFilter(this);
    stack->addWidget(page);
    return page;
}

void Form_MainViewer::buildControls()
{
    root_ = new QWidget(this);
    root_->setObjectName("FormRoot");
    setCentralWidget(root_);
    for (int i = 0; i < kSkinTileCount; ++i) {
        auto* l = new QLabel(root_);
        l->setObjectName(QStringLiteral("ImageSkin_%1").arg(i));
        const bool ownSize = i == 0 || i == 2 || i == 6 || i == 10;
        l->setScaledContents(!ownSize);
        l->setMouseTracking(true);
        l->installEventFilter(this);
        l->resize(kSkinDesignSize[static_cast<size_t>(i)]);
        imageSkin_[static_cast<size_t>(i)] = l;
    }
    liveGrid_ = new viewer::live::LiveGrid(root_);

    tabControl_ = new QStackedWidget(root_);
    tabControl_->setObjectName("TabControl");
    for (int i = 0; i < 6; ++i)
        newPage(tabControl_, i);
    buildMenuPages();
    {
        // Device tree and user patterns.
        tree_ = new viewer::live::DeviceTree(tabControl_->widget(1));
        tree_->setGeometry(6, 56, kTabControlWidth - 12, 300);
        auto* lbPattern = new QLabel(tabControl_->widget(2));
        lbPattern->setObjectName("lbPattern");
        setTag(lbPattern, "Caption:104");
        lbPattern->setGeometry(8, 56, 200, 18);
        auto* patterns = new FlexGrid(tabControl_->widget(2));
        patterns->setObjectName("Grid_Pattern");
        patterns->setGeometry(6, 78, kTabControlWidth - 12, 260);
        patterns->setCols(3);
        patterns->setRows(1);
        for (int i = 0; i < 2; ++i) {
            imgPattern_[static_cast<size_t>(i)] = pictureLabel(tabControl_->widget(2),
                SkinArt::PatternButton(13 + 2 * i), QStringLiteral("Img_Pattern_%1").arg(i));
            imgPattern_[static_cast<size_t>(i)]->move(30 + i * 90, 346);
        }
    }
    buildEventPage(tabControl_->widget(3));
    buildSeqPage(tabControl_->widget(4));

    // Header of the side panel: two rows of three tabs and the marker.
    auto* header = new QWidget(root_);
    header->setObjectName("Frame_TabSelect_0");
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, QColor(36, 41, 49));
    header->setPalette(hp);
    header->setMouseTracking(true);
    header->installEventFilter(this);
    frameTabSelect_[0] = header;
    const std::array<int, 6> textIds { 142, 143, 144, 127, 146, 147 };
    for (size_t k = 0; k < kSideTabs.size(); ++k) {
        const int i = kSideTabs[k];
        auto* shape = new QLabel(header);
        shape->setObjectName(QStringLiteral("Shape_Menu_%1").arg(i));
        shape->setAutoFillBackground(true);
        QPalette sp = shape->palette();
        sp.setColor(QPalette::Window, QColor(214, 220, 228));
        shape->setPalette(sp);
        shape->setGeometry(
            px(std::array { 50, 1120, 2200 }[static_cast<size_t>(SideTabColumn(i))]), 0, px(1050), px(300));
        shapeMenu_[static_cast<size_t>(i)] = shape;
    }
    image2_ = pictureLabel(header, SkinArt::TabMarker(QSize(px(1110), px(340))), "Image2");
    image2_->move(0, px(330));
    for (size_t k = 0; k < kSideTabs.size(); ++k) {
        const int i = kSideTabs[k];
        auto* l = new CaptionLabel(header);
        l->setObjectName(QStringLiteral("lbTabSelect_%1").arg(i));
        setTag(l, QStringLiteral("Caption:%1").arg(textIds[k]));
        l->setAlignment(Qt::AlignCenter);
        QFont f(QStringLiteral("Verdana"));
        f.setPixelSize(11);
        f.setBold(true);
        l->setFont(f);
        l->setGeometry(
            px(std::array { 105, 1185, 2250 }[static_cast<size_t>(SideTabColumn(i))]), 0, px(990), px(255));
        connect(l, &CaptionLabel::clicked, this, [this, i] { lbTabSelect_Click(i); });
        connect(l, &CaptionLabel::moved, this, [this, i] { lbTabSelect_MouseMove(i); });
        lbTabSelect_[static_cast<size_t>(i)] = l;
    }

    buildPtzPanel();
    buildInfoPanel();
    buildSplitSelector();
    buildStatusArea();

    timer1000_ = new QTimer(this);
    timer1000_->setObjectName("Timer_1000");
    timer1000_->setInterval(1000);
    connect(timer1000_, &QTimer::timeout, this, &Form_MainViewer::Timer_1000_Timer);
    timer1000_->start();
    timerVideoStatus_ = new QTimer(this);
    timerVideoStatus_->setObjectName("Timer_VideoStatus");
    timerVideoStatus_->setInterval(1000);
    connect(timerVideoStatus_, &QTimer::timeout, this, &Form_MainViewer::Timer_VideoStatus_Timer);
    timeSeq_ = new QTimer(this);
    timeSeq_->setObjectName("timeSEQ");
    timeSeq_->setInterval(999);
}

void Form_MainViewer::buildMenuPages()
{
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
        if (m.textId > 0)
            setTag(l, QStringLiteral("Caption:%1").arg(m.textId));
        else
            l->setText(QStringLiteral("KDV"));
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(9.75);
        f.setBold(true);
        l->setFont(f);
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
        hideAndShift(11, 5);
        hideAndShift(4, 11);
    }
}

void Form_MainViewer::buildEventPage(QWidget* page)
{
    const std::array<int, 2> textIds { 196, 168 };
    const std::array<int, 2> labelTops { 780, 2640 };
    for (int i = 0; i < 2; ++i) {
        auto* l = new QLabel(page);
        l->setObjectName(QStringLiteral("lbEventList_%1").arg(i));
        setTag(l, QStringLiteral("Caption:%1").arg(textIds[static_cast<size_t>(i)]));
        l->setGeometry(8, px(labelTops[static_cast<size_t>(i)]), kTabControlWidth - 16, 16);
        lbEventList_[static_cast<size_t>(i)] = l;
    }
    grids_[1] = new FlexGrid(page);
    grids_[1]->setObjectName("Grid_EventInfo_1");
    grids_[0] = new FlexGrid(page);
    grids_[0]->setObjectName("Grid_EventInfo_0");
    for (int i = 0; i < 2; ++i) {
        auto* g = grids_[static_cast<size_t>(i)];
        connect(g, &FlexGrid::MouseDown, this,
            [this, i](int, int, int, int y) { Grid_EventInfo_MouseDown(i, y); });
        connect(g, &FlexGrid::DblClick, this, [this, i] { Grid_EventInfo_DblClick(i); });
    }
}

void Form_MainViewer::buildSeqPage(QWidget* page)
{
    const std::array<int, 2> frameText { 115, 119 };
    for (int i = 0; i < 2; ++i) {
        auto* f = new QGroupBox(page);
        f->setObjectName(QStringLiteral("frameSEQ_%1").arg(i));
        setTag(f, QStringLiteral("Caption:%1").arg(frameText[static_cast<size_t>(i)]));
        f->setGeometry(6, i == 0 ? 56 : 130, kTabControlWidth - 12, i == 0 ? 68 : 250);
        frameSeq_[static_cast<size_t>(i)] = f;
    }
    txtSeq_ = new QLineEdit(QStringLiteral("10"), frameSeq_[0]);
    txtSeq_->setObjectName("txtSEQ");
    txtSeq_->setGeometry(10, 24, 50, 22);
    auto* seconds = new QLabel(frameSeq_[0]);
    seconds->setObjectName("lbSecond");
    setTag(seconds, "Caption:116");
    seconds->setGeometry(66, 26, 80, 18);
    for (int i = 0; i < 3; ++i) {
        auto* o = new QRadioButton(frameSeq_[1]);
        o->setObjectName(QStringLiteral("optSEQMode_%1").arg(i));
        if (i != 1)
            setTag(o, QStringLiteral("Caption:%1").arg(i == 0 ? 120 : 122));
        o->setGeometry(10, 20 + i * 22, 180, 20);
        optSeqMode_[static_cast<size_t>(i)] = o;
    }
    optSeqMode_[0]->setChecked(true);
    auto* kdtList = new QListWidget(frameSeq_[1]);
    kdtList->setObjectName("ListKdtSEQ");
    kdtList->setGeometry(10, 90, kTabControlWidth - 32, 150);
    cmdSeq_ = new QPushButton(page);
    cmdSeq_->setObjectName("cmdSEQ");
    setTag(cmdSeq_, "Caption:117");
    cmdSeq_->setGeometry(60, 390, 100, 26);
}

void Form_MainViewer::buildPtzPanel()
{
    tabPtz_ = new QStackedWidget(root_);
    tabPtz_->setObjectName("TabPTZ");
    QWidget* pad = newPage(tabPtz_, 0);
    QWidget* preset = newPage(tabPtz_, 1);
    const std::array<int, 22> tips { 246, 247, 248, 249, 250, 251, 252, 253, 254, 255, 256, 259, 257, 258,
        260, 261, 262, 266, 267, 263, 264, 265 };
    // Direction pad: upper left, up, upper right / left, home, right / lower left, down, lower right.
    const std::array<int, 9> padOrder { 4, 0, 5, 2, 8, 3, 6, 1, 7 };
    for (int i = 0; i < 22; ++i) {
        QWidget* parent = i < 19 ? pad : preset;
        auto* l = new QLabel(parent);
        l->setObjectName(QStringLiteral("ImgPTZ_%1").arg(i));
        setTag(l, QStringLiteral("ToolTip:%1").arg(tips[static_cast<size_t>(i)]));
        l->resize(28, 28);
        imgPtz_[static_cast<size_t>(i)] = l;
    }
    for (int k = 0; k < 9; ++k)
        imgPtz_[static_cast<size_t>(padOrder[static_cast<size_t>(k)])]->move(
            10 + (k % 3) * 32, 42 + (k / 3) * 32);
    for (int i = 9; i < 17; ++i)
        imgPtz_[static_cast<size_t>(i)]->move(120 + ((i - 9) % 3) * 32, 42 + ((i - 9) / 3) * 32);
    imgPtz_[17]->move(120 + 2 * 32, 42 + 2 * 32);
    imgPtz_[18]->move(120 + 2 * 32, 42 + 3 * 32);
    auto* speed = new QProgressBar(pad);
    speed->setObjectName("ProgressBar_PTZ");
    speed->setRange(1, 10);
    speed->setValue(3);
    speed->setTextVisible(false);
    speed->setGeometry(10, 146, 96, 10);
    cmbLensMode_ = new QComboBox(pad);
    cmbLensMode_->setObjectName("Cmb_LensMode");
    setTag(cmbLensMode_, "ToolTip:767");
    cmbLensMode_->setGeometry(10, 162, 96, 22);

    const std::array<QString, 5> presetTags { QString(), "Caption:148", "Caption:136", "Caption:231",
        "Caption:156" };
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(preset);
        l->setObjectName(QStringLiteral("LbPreset_%1").arg(i));
        if (!presetTags[static_cast<size_t>(i)].isEmpty())
            setTag(l, presetTags[static_cast<size_t>(i)]);
        l->setGeometry(8, 40 + i * 30, 80, 20);
        if (i == 0)
            l->setText(QStringLiteral("NVR :"));
    }
    cmbPtzKdt_ = new QComboBox(preset);
    cmbPtzKdt_->setObjectName("CmbPtz_KDT");
    cmbPtzKdt_->setGeometry(90, 38, 125, 22);
    cmbPtzCh_ = new QComboBox(preset);
    cmbPtzCh_->setObjectName("CmbPtz_CH");
    cmbPtzCh_->setGeometry(90, 68, 125, 22);
    auto* cmbPreset = new QComboBox(preset);
    cmbPreset->setObjectName("cmbPreset");
    cmbPreset->setGeometry(90, 98, 125, 22);
    for (int i = 19; i < 22; ++i)
        imgPtz_[static_cast<size_t>(i)]->move(90 + (i - 19) * 32, 126);
    auto* patrol = new QPushButton(preset);
    patrol->setObjectName("Cmd_Patrol");
    setTag(patrol, "Caption:117");
    patrol->setGeometry(90, 160, 100, 24);

    auto* header = new QWidget(root_);
    header->setObjectName("Frame_TabSelect_1");
    header->setMouseTracking(true);
    header->installEventFilter(this);
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, QColor(214, 220, 228));
    header->setPalette(hp);
    frameTabSelect_[1] = header;
    image4_ = pictureLabel(header, SkinArt::TabMarker(QSize(px(1680), px(345))), "Image4");
    image4_->move(0, 6);
    for (int i : { 5, 6 }) {
        auto* l = new CaptionLabel(header);
        l->setObjectName(QStringLiteral("lbTabSelect_%1").arg(i));
        if (i == 6)
            setTag(l, "Caption:135");
        else
            l->setText(QStringLiteral("PTZ"));
        l->setAlignment(Qt::AlignCenter);
        QFont f(QStringLiteral("Verdana"));
        f.setPixelSize(11);
        f.setBold(true);
        l->setFont(f);
        l->setGeometry(i == 5 ? 0 : px(1680), 8, i == 5 ? px(1635) : px(1605), 20);
        connect(l, &CaptionLabel::clicked, this, [this, i] { lbTabSelect_Click(i); });
        connect(l, &CaptionLabel::moved, this, [this, i] { lbTabSelect_MouseMove(i); });
        lbTabSelect_[static_cast<size_t>(i)] = l;
    }
}

void Form_MainViewer::buildInfoPanel()
{
    tabInfo_ = new QWidget(root_);
    tabInfo_->setObjectName("TabInfo");
    tabInfo_->setAutoFillBackground(true);
    QPalette p = tabInfo_->palette();
    p.setColor(QPalette::Window, Qt::white);
    tabInfo_->setPalette(p);
    auto* header = new QWidget(tabInfo_);
    header->setObjectName("Frame_TabSelect_2");
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, QColor(52, 59, 70));
    header->setPalette(hp);
    header->setMouseTracking(true);
    header->installEventFilter(this);
    frameTabSelect_[2] = header;
    auto* l = new CaptionLabel(header);
    l->setObjectName("lbTabSelect_8");
    setTag(l, "Caption:130");
    l->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(11);
    f.setBold(true);
    l->setFont(f);
    l->setTextColour(Qt::white);
    connect(l, &CaptionLabel::clicked, this, [this] { lbTabSelect_Click(8); });
    connect(l, &CaptionLabel::moved, this, [this] { lbTabSelect_MouseMove(8); });
    lbTabSelect_[8] = l;
    grids_[2] = new FlexGrid(tabInfo_);
    grids_[2]->setObjectName("Grid_EventInfo_2");
    QFont small = grids_[2]->Font();
    small.setPointSizeF(7.5);
    grids_[2]->setGridFont(small);
}

void Form_MainViewer::buildSplitSelector()
{
    tabSplit_ = new QWidget(root_);
    tabSplit_->setObjectName("Tab_Split");
    tabSplit_->setMouseTracking(true);
    tabSplit_->installEventFilter(this);
    for (int i = 0; i < 9; ++i) {
        auto* l = new QLabel(tabSplit_);
        l->setObjectName(QStringLiteral("ImageSplit_%1").arg(i));
        l->resize(40, 40);
        l->installEventFilter(this);
        l->setMouseTracking(true);
        imageSplit_[static_cast<size_t>(i)] = l;
    }
    monitorGrid_ = new viewer::live::MonitorGrid(tabSplit_);
    monitorGrid_->hide(); // page 1, the split buttons, is shown first
    auto* strip = new QWidget(tabSplit_);
    strip->setObjectName("Frame_Split");
    for (int i = 0; i < 2; ++i) {
        auto* b = pictureLabel(strip, SkinArt::SplitPageButton(i), QStringLiteral("Img_Split_%1").arg(i));
        b->move(2, i * 48);
        b->installEventFilter(this);
    }
}

void Form_MainViewer::buildStatusArea()
{
    const std::array<int, 3> texts { 132, 133, 134 };
    for (int i = 0; i < 3; ++i) {
        auto* c = new QLabel(root_);
        c->setObjectName(QStringLiteral("lbInfo_%1").arg(i));
        setTag(c, QStringLiteral("Caption:%1").arg(texts[static_cast<size_t>(i)]));
        QPalette p = c->palette();
        p.setColor(QPalette::WindowText, QColor(220, 224, 230));
        c->setPalette(p);
        lbInfo_[static_cast<size_t>(i)] = c;
        auto* v = new QLabel(root_);
        v->setObjectName(QStringLiteral("lbInfo_Res_%1").arg(i));
        v->setAlignment(Qt::AlignCenter);
        v->setFrameShape(i < 2 ? QFrame::Box : QFrame::NoFrame);
        v->setPalette(p);
        lbInfoRes_[static_cast<size_t>(i)] = v;
    }
    progressCpu_ = new QProgressBar(root_);
    progressCpu_->setObjectName("Progress_CPU");
    progressCpu_->setRange(0, 100);
    progressCpu_->setTextVisible(false);
}

void Form_MainViewer::layoutPanels()
{
    const SkinLayout& L = layout_;
    liveGrid_->setGeometry(L.videoArea);
    tabControl_->setGeometry(L.tabControl);
    frameTabSelect_[0]->setGeometry(L.tabControl.x(), L.tabControl.y(), L.tabControl.width(), px(735));
    tabPtz_->setGeometry(L.tabPtz);
    frameTabSelect_[1]->setGeometry(L.tabPtz.x(), L.tabPtz.y(), L.tabPtz.width(), px(495));
    tabInfo_->setGeometry(L.tabInfo);
    frameTabSelect_[2]->setGeometry(0, 0, L.tabInfo.width(), px(375));
    lbTabSelect_[8]->setGeometry(0, 4, L.tabInfo.width(), px(255));
    grids_[2]->setGeometry(0, px(390), L.tabInfo.width(), L.tabInfo.height() - px(390));
    tabSplit_->setGeometry(L.tabSplit);
    monitorGrid_->move(px(630), px(90));
    const int w = imageSplit_[0]->width() * kTw;
    const int h = imageSplit_[0]->height() * kTw;
    for (int i = 0; i < 9; ++i) {
        const int k = i < 5 ? i : i - 5;
        imageSplit_[static_cast<size_t>(i)]->move(px(630 + k * (w + 100)), i < 5 ? px(90) : px(h + 150));
    }
    if (auto* strip = tabSplit_->findChild<QWidget*>("Frame_Split"))
        strip->setGeometry(0, 0, 26, L.tabSplit.height());
    // Side panel contents: the event grids fill the page's height.
    const int ch = L.tabControl.height() * kTw;
    grids_[1]->move(6, px(1020));
    grids_[1]->resize(kTabControlWidth - 12, px(1530));
    grids_[0]->move(6, px(2880));
    grids_[0]->resize(kTabControlWidth - 12, std::max(px(255), px(ch - 2880 - 60)));
    // Status area.
    const QPoint c0 = L.statusCaption;
    for (int i = 0; i < 3; ++i) {
        lbInfo_[static_cast<size_t>(i)]->setGeometry(c0.x(), c0.y() + 35 * i, 150, 16);
        lbInfoRes_[static_cast<size_t>(i)]->setGeometry(
            c0.x() + 20, c0.y() + 18 + 35 * i, i < 2 ? 145 : 34, 16);
    }
    progressCpu_->setGeometry(lbInfoRes_[2]->x() + 35, lbInfoRes_[2]->y() - 5 + 8, 110, 10);
    frameTabSelect_[0]->raise();
    frameTabSelect_[1]->raise();
}

bool Form_MainViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->objectName().startsWith("Img_Split_")) {
        Img_Split_Click(watched->objectName().mid(10).toInt());
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched->objectName().startsWith("ImageSplit_")) {
        const int b = watched->objectName().mid(11).toInt();
        guarded("ImageSplit_Click", [&] { liveGrid_->ImageSplit_Click(b); });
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
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- language

void Form_MainViewer::ChangeLanguage()
{
    Module_PublicFunction::LoadFormCaptions(*this);
    guarded("ChangeLanguage", [this] {
        const int id = timeSeq_ && timeSeq_->isActive() ? 118 : 117;
        cmdSeq_->setText(GetLangText(id));
        cmdSeq_->setToolTip(GetLangText(id));
        optSeqMode_[1]->setText(QStringLiteral("NVR ") + GetLangText(121));
        setWindowTitle(GetLangText(100));
        for (int i = 0; i < 2; ++i) {
            grids_[static_cast<size_t>(i)]->setTextMatrix(0, 1, QStringLiteral("NVR"));
            grids_[static_cast<size_t>(i)]->setTextMatrix(0, 2, GetLangText(55));
            grids_[static_cast<size_t>(i)]->setTextMatrix(0, 3, GetLangText(128));
        }
        grids_[2]->setTextMatrix(0, 1, GetLangText(128));
        grids_[2]->setTextMatrix(0, 2, GetLangText(131));
        if (auto* patterns = findChild<FlexGrid*>("Grid_Pattern")) {
            patterns->setTextMatrix(0, 1, GetLangText(105));
            patterns->setTextMatrix(0, 2, GetLangText(106));
        }
    });
}

// ---------------------------------------------------------------- system log

void Form_MainViewer::SystemLogRec(const QString& sEvent)
{
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    guarded("SystemLogRec", [&] {
        Module_DB_Access::SaveSystemLog(
            static_cast<int32_t>(now), common::app::LoginUserName(), sEvent.toStdString());
    });
    guarded("SystemLogRec", [&] {
        int number = 0;
        if (systemLogCount_ < kSystemLogNumberLimit) {
            number = systemLogCount_ + 1;
            ++systemLogCount_;
        } else {
            logError("SystemLogRec", "running number overflow");
        }
        EventGrids::AppendSystemLog(*grids_[2], number,
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")), sEvent);
    });
}

// ---------------------------------------------------------------- event lists

void Form_MainViewer::UpdateCurrentEventListToGrid()
{
    guarded("UpdateCurrentEventListToGrid", [this] {
        EventGrids::FillCurrentEvents(*grids_[0], device::MyCurrentEventList(),
            [this](int32_t type) { return ports().Resets().GetEventIcon(type); });
    });
}

void Form_MainViewer::RefreshResetList()
{
    try {
        EventGrids::FillResetEvents(*grids_[1], ports().Resets().NonResetEventList());
    } catch (const std::exception& e) {
        Module_Log::LogSave("R_QDX", 1, "", "Form_MainViewer -RefreshResetList", e.what());
    }
}

void Form_MainViewer::Timer_1000_Timer()
{
    if (!bmyEventListUpdate)
        return;
    bmyEventListUpdate = false;
    guarded("Timer_1000_Timer", [this] {
        UpdateCurrentEventListToGrid();
        const auto& newest = device::MyCurrentEventList()[0];
        for (int i = 0; i < viewer::live::kPaneCount; ++i) {
            const int32_t code = liveGrid_->lCurrentChannel(i);
            const int32_t server = code / 64;
            const int32_t channel = code % 64;
            if (server == newest.iServer && channel == newest.iChannel) {
                liveGrid_->setStateLight(i, QColor(255, 0, 0));
                liveGrid_->Timer_Tri(i).start();
            }
        }
    });
}

void Form_MainViewer::Timer_VideoStatus_Timer()
{
    guarded("Timer_VideoStatus_Timer", [this] {
        lbInfoRes_[0]->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    });
    guarded("Timer_VideoStatus_Timer", [this] {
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
    if (index != 1)
        return;
    resetGuard_ = false;
    const auto& g = *grids_[1];
    resetGuard_ = y_twips / kTw <= 17 || g.TextMatrix(g.Row(), 5).isEmpty();
}

void Form_MainViewer::Grid_EventInfo_DblClick(int index)
{
    if (index != 1)
        return;
    guarded("Grid_EventInfo_DblClick", [this] {
        const auto& g = *grids_[1];
        const int r = g.Row();
        if (resetGuard_ || r <= 0 || g.TextMatrix(r, 8).isEmpty())
            return;
        bool ok[4] {};
        const int32_t idx = g.TextMatrix(r, 8).toInt(&ok[0]);
        const int32_t channel = g.TextMatrix(r, 5).toInt(&ok[1]);
        const int32_t time = g.TextMatrix(r, 6).toInt(&ok[2]);
        const int32_t trigger = g.TextMatrix(r, 7).toInt(&ok[3]);
        if (!(ok[0] && ok[1] && ok[2] && ok[3]))
            throw std::runtime_error("the row cannot be read");
        ports().Resets().ResetEvent(idx, g.TextMatrix(r, 4).toStdString(), channel, time, trigger);
    });
}

// ---------------------------------------------------------------- menu

int32_t Form_MainViewer::showMessage(const QString& text, int32_t style)
{
    const QString title = GetLangText(570);
    if (context_.messages)
        return context_.messages->Show(this, text, title, style);
    common::login::QtMessageBoxSink sink;
    return sink.Show(this, text, title, style);
}

void Form_MainViewer::lbManu_Click(int index)
{
    if (ports().Service().CloseState())
        return;
    const int32_t info = common::login::InfoBoxStyleFor(Module_PublicFunction::CurrentLanguage());
    guarded("lbManu_Click", [&] {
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
            ports().Service().SetHideInSystem();
            lPTZCh_Enable = -1;
            cmbLensMode_->hide();
            lPTZVideo = -1;
            for (auto& kdt : Module_DB_Access::KDTList())
                kdt.bSub_CH_DigitalPTZ.fill(false);
            break;
        case 7: {
            viewer::overview::OverviewContext ctx;
            if (context_.controlHost)
                ctx.quillon = &context_.controlHost->QuillonCtrl1();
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
    lbManu_.at(static_cast<size_t>(index))->setTextColour(kHoverColour);
}

void Form_MainViewer::lbManu_MouseDown(int index)
{
    lbManu_.at(static_cast<size_t>(index))->setTextColour(kPressColour);
}

// ---------------------------------------------------------------- side tabs

void Form_MainViewer::ChangeMenuPosition(int index)
{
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
    if (index == 4 && ports().FullScreen().FullScreenOnMainMonitor()) {
        showMessage(GetLangText(137), info);
        return;
    }
    if (index == 7 || index == 8 || index > 9 || index < 0)
        return;
    if (index == 5 || index == 6) {
        guarded("lbTabSelect_Click", [&] {
            if (index == 6 && cmbPtzKdt_->count() > 0 && lPTZCh_Enable == -1) {
                if (!cmbPtzKdt_->itemText(0).isEmpty())
                    cmbPtzKdt_->setCurrentIndex(0);
                if (cmbPtzCh_->count() > 0 && !cmbPtzCh_->itemText(0).isEmpty())
                    cmbPtzCh_->setCurrentIndex(0);
            }
            if (cmbPtzKdt_->count() > 0 && !cmbPtzKdt_->currentText().isEmpty()) {
                tabPtz_->setCurrentIndex(index - 5);
                image4_->move(lbTabSelect_[static_cast<size_t>(index)]->x(), image4_->y());
            }
        });
        return;
    }
    if (timeSeq_->isActive() && showMessage(GetLangText(723), question) == common::login::kAnswerNo)
        return;
    guarded("lbTabSelect_Click", [&] {
        ChangeMenuPosition(index);
        tabControl_->setCurrentIndex(index == 9 ? 5 : index);
    });
    if (index != 4) {
        guarded("lbTabSelect_Click", [this] {
            timeSeq_->stop();
            frameSeq_[0]->setEnabled(true);
            frameSeq_[1]->setEnabled(true);
            cmdSeq_->setText(GetLangText(117));
            cmdSeq_->setToolTip(GetLangText(117));
            if (Module_DB_Access::DefaultStartInfo().iFixDisplayMode != 2)
                txtSeq_->setText(QStringLiteral("10"));
            txtSeq_->setText(ClampDwell(txtSeq_->text()));
            // The grid takes the kept layout back, which clears the flag with it.
            if (seqEnter_) {
                int32_t start = 0;
                liveGrid_->ChangeSplitMode(3, true, start, liveGrid_->layout().returnSplit());
            }
            seqEnter_ = false;
            liveGrid_->leaveSequence();
        });
        return;
    }
    guarded("lbTabSelect_Click", [this] {
        seqEnter_ = true;
        txtSeq_->setEnabled(true);
        liveGrid_->enterSequence();
        lPTZCh_Enable = -1;
        cmbLensMode_->hide();
        lPTZVideo = -1;
        optSeqMode_[0]->setChecked(true);
    });
}

void Form_MainViewer::lbTabSelect_MouseMove(int index)
{
    for (size_t i = 0; i < lbTabSelect_.size(); ++i)
        if (i != 7 && i != 8 && lbTabSelect_[i])
            lbTabSelect_[i]->setTextColour(kRestColour);
    if (index != 8 && index != 7)
        lbTabSelect_.at(static_cast<size_t>(index))->setTextColour(kHoverColour);
}

void Form_MainViewer::Frame_TabSelect_MouseMove()
{
    for (size_t i = 0; i < lbTabSelect_.size(); ++i)
        if (i != 7 && i != 8 && lbTabSelect_[i])
            lbTabSelect_[i]->setTextColour(QColor(0, 0, 0));
}

void Form_MainViewer::TabControl_MouseMove()
{
    guarded("TabControl_MouseMove", [this] {
        imgPattern_[0]->setPixmap(SkinArt::PatternButton(13));
        imgPattern_[1]->setPixmap(SkinArt::PatternButton(15));
        for (size_t i = 0; i < lbTabSelect_.size(); ++i)
            if (i != 7 && i != 8 && lbTabSelect_[i])
                lbTabSelect_[i]->setTextColour(kRestColour);
        for (auto* l : lbManu_)
            l->setTextColour(kRestColour);
    });
}

void Form_MainViewer::ImageSkin_MouseMove()
{
    guarded("ImageSkin_MouseMove", [this] {
        imgPattern_[0]->setPixmap(SkinArt::PatternButton(13));
        imgPattern_[1]->setPixmap(SkinArt::PatternButton(15));
        for (int i = 0; i < 8; ++i)
            imageSplit_[static_cast<size_t>(i)]->setPixmap(SkinArt::SplitIcon(i));
        for (auto* l : lbManu_)
            l->setTextColour(kRestColour);
        for (size_t i = 0; i < lbTabSelect_.size(); ++i)
            if (i != 7 && i != 8 && lbTabSelect_[i])
                lbTabSelect_[i]->setTextColour(kRestColour);
        for (int i = 0; i < 22; ++i)
            imgPtz_[static_cast<size_t>(i)]->setPixmap(SkinArt::PtzButton(i, false));
    });
}

// ---------------------------------------------------------------- live grid

void Form_MainViewer::wireLiveGrid()
{
    if (gridNotices_)
        return;
    gridNotices_ = std::make_unique<InformationBoxes>([this](int32_t id) {
        showMessage(
            GetLangText(id), common::login::InfoBoxStyleFor(Module_PublicFunction::CurrentLanguage()));
    });
    liveGrid_->setPorts({ .notices = gridNotices_.get() });
    liveGrid_->setKernel(context_.kernel);
    const auto privilege = [this](int s, int c, int right) {
        return Module_PublicFunction::CheckPrivilege(ports().CurrentSession().LoggedInGroup(),
            static_cast<int16_t>(s), static_cast<int16_t>(c), static_cast<int16_t>(right));
    };
    liveGrid_->setPrivilege(privilege);
    tree_->setLiveRight([privilege](int s, int c) { return privilege(s, c, 0); });
    tree_->setGrid(liveGrid_);
    liveGrid_->setDeviceTree(tree_);
    monitorGrid_->setGrid(liveGrid_);
    monitorGrid_->setMonitorCount(ports().CurrentSession().MonitorCount());
    monitorGrid_->setOpenFullScreen([this](int n) { ports().FullScreen().ShowFullScreen(n); });
    monitorGrid_->DrawFullscreenGrid();
    monitorGrid_->iHoverRow = monitorGrid_->iHoverCol = -1;
    connect(liveGrid_, &viewer::live::LiveGrid::paneDragStarted, this,
        [this](int p) { liveGrid_->Video(p).Drag(platform::tessaline::vbBeginDrag); });
}

// The split panel's page selectors: 0 the split buttons, 1 the monitor grid.
void Form_MainViewer::Img_Split_Click(int index)
{
    guarded("Img_Split_Click", [&] {
        const bool monitors = index == 1;
        monitorGrid_->setVisible(monitors);
        for (auto* b : imageSplit_)
            b->setVisible(!monitors);
    });
}

void Form_MainViewer::CheckDefaultStart()
{
    constexpr const char* kProc = "CheckDefaultStart";
    auto& d = Module_DB_Access::DefaultStartInfo();
    auto& g = *liveGrid_;
    // No recorder is chosen yet, so this is the paging of all recorders.
    const auto pagingReset = [&] { g.settlePaging(); };
    const auto osdSizes = [&] {
        for (int p = 0; p < viewer::live::kPaneCount; ++p)
            g.Video(p).set_lOsdSize(
                common::splitlayout::OsdSizeForHeightTwips(g.pane(p).childTwips(g.Video(p)).height()));
    };
    int32_t start = 0;
    if (d.iForm_MainViewer == 0) {
        guarded(kProc, [&] { g.ChangeSplitMode(0, true, start, d.iStartSplit); });
        pagingReset();
        return;
    }
    if (d.bFixStart) {
        for (int p = 0; p < viewer::live::kPaneCount; ++p)
            guarded(kProc, [&] {
                g.initialICON(p);
                g.pane(p).hide();
            });
        const auto& patterns = Module_DB_Access::PatternList();
        const bool named
            = std::any_of(patterns.begin(), patterns.end(), [](const auto& e) { return !e.sName.empty(); });
        switch (d.iFixDisplayMode) {
        case 0:
            guarded(kProc, [&] { g.ChangeSplitMode(0, true, start, d.iStartSplit); });
            pagingReset();
            return;
        case 1:
            if (!d.sStartPatternName.empty() && named) {
                for (size_t i = 0; i < patterns.size(); ++i) {
                    if (patterns[i].sName != d.sStartPatternName)
                        continue;
                    guarded(kProc, [&] {
                        const int16_t split = patterns[i].iSplit;
                        g.ComponentLocation(split, 0);
                        int32_t index = static_cast<int32_t>(i);
                        g.Video_Connect(1, index, split, std::string());
                        g.showStoredLayout(split);
                    });
                    break;
                }
                osdSizes();
                return;
            }
            guarded(kProc, [&] { g.ChangeSplitMode(0, true, start, 16); });
            pagingReset();
            return;
        case 2:
            guarded(kProc, [&] {
                if (!d.MVChannel.empty() && !HasAnyChannel(d.MVChannel))
                    d.MVChannel = BuildDefaultStartChannelList(Module_DB_Access::KDTList(), d.iLastSplit);
                g.ComponentLocation(d.iLastSplit, 0);
                g.Video_Connect(4, start, d.iLastSplit, d.MVChannel);
                g.showStoredLayout(d.iLastSplit);
            });
            osdSizes();
            return;
        default:
            return;
        }
    }
    if (d.bSEQStart) {
        guarded(kProc, [&] { g.ChangeSplitMode(0, true, start, 16); });
        guarded(kProc, [&] { lbTabSelect_Click(4); });
    }
}

} // namespace viewer::main
