/*
 * Builds and handles the live viewer's device tree: a root, one node per recorder slot that has an
 * address, and one child per channel that has an address and that mayWatch_, when set, allows.
 * Each item carries a string key in a custom data role. Mouse-down stores the key in Tag and
 * sTreeDownKey, and a left-button move over the same key starts a drag of that key. Dropping a
 * video pane that shows a channel onto the tree asks grid_ to handle that pane.
 */
#include "viewer/live/DeviceTree.h"

#include "common/db/Globals.h"
#include "common/log/Module_Log.h"
#include "platform/tessaline/Tessaline.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/live/PanePictures.h"
#include "viewer/live/PaneTitle.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <exception>

namespace viewer::live {

namespace {

// The role just past Qt::UserRole that holds each item's key string.
constexpr int kKeyRole = Qt::UserRole + 1;
// A private MIME type, so only receivers that know it read the dragged key.
constexpr char kTreeMimeType[] = "application/x-dv-device-node";

} // namespace

DeviceTree::DeviceTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TreeDeviceList"));
    setHeaderHidden(true);
    setAcceptDrops(true);
    setDragEnabled(false); // drags start from our own mouse handlers
}

QString DeviceTree::keyOf(const QTreeWidgetItem* item)
{
    // A null item gives an empty key.
    return item ? item->data(0, kKeyRole).toString() : QString();
}

QTreeWidgetItem* DeviceTree::nodeByKey(const QString& key) const
{
    // Walks every item depth-first and returns the first one whose key matches, or nullptr. The
    // const_cast is there because the iterator takes a non-const tree.
    QTreeWidgetItemIterator it(const_cast<DeviceTree*>(this));
    for (; *it; ++it)
        if (keyOf(*it) == key)
            return *it;
    return nullptr;
}

void DeviceTree::TreeDeviceList_Draw()
{
    clear();
    auto* root = new QTreeWidgetItem(this);
    root->setText(0, QStringLiteral("Tarvex"));
    root->setIcon(0, DevicePicture(1));
    root->setData(0, kKeyRole, QStringLiteral("Root"));
    const auto& list = Module_DB_Access::KDTList();
    for (int s = 0; s < kServerCount; ++s) {
        // Each recorder has its own try, so a failing row is logged and the other recorders are
        // still drawn.
        try {
            const auto& kdt = list[static_cast<size_t>(s)];
            if (kdt.sKDT_IP.empty())
                continue;
            auto* node = new QTreeWidgetItem(root);
            node->setText(0, QString::fromStdString(RecorderCaption(kdt.iKDT_Num, kdt.sKDT_Name)));
            node->setIcon(0, DevicePicture(kdt.sKDT_DeviceType == "OrlaqPro" ? 3 : 2));
            node->setData(0, kKeyRole, QString::fromStdString(ServerKey(s)));
            // Keeps c between 0 and kChannelsPerServer even when the stored maximum is negative or
            // larger.
            const int slotCount = std::clamp<int>(kdt.iKDT_Maxchannel, 0, kChannelsPerServer);
            for (int c = 0; c < slotCount; ++c) {
                if (kdt.sSub_CH_IP[static_cast<size_t>(c)].empty())
                    continue;
                // Channels the user may not watch are not offered at all.
                if (mayWatch_ && !mayWatch_(s, c))
                    continue;
                auto* ch = new QTreeWidgetItem(node);
                ch->setText(0,
                    QString::fromStdString(ChannelCaption(
                        kdt.iSub_Channel[static_cast<size_t>(c)], kdt.sSub_CH_Name[static_cast<size_t>(c)])));
                ch->setIcon(0, DevicePicture(4));
                // Channel keys number channels across all servers: server 2, channel 3 gives 2 *
                // kChannelsPerServer + 3.
                ch->setData(0, kKeyRole, QString::fromStdString(ChannelKey(s * kChannelsPerServer + c)));
            }
        } catch (const std::exception& e) {
            Module_Log::LogError("Form_MainViewer - TreeDeviceList_Draw", e.what());
        }
    }
    // The root starts open and each recorder starts collapsed.
    root->setExpanded(true);
    for (int i = 0; i < root->childCount(); ++i)
        root->child(i)->setExpanded(false);
}

void DeviceTree::Drag(int action)
{
    // Actions 0 and 2 only clear the drag flag, and any value other than 1 does nothing.
    if (action == 2 || action == 0) {
        dragging_ = false;
        return;
    }
    if (action != 1)
        return;
    dragging_ = true;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(kTreeMimeType, Tag.toUtf8());
    drag->setMimeData(data);
    drag->setPixmap(DevicePicture(dragPicture_));
    // exec blocks until the drop or cancel, so dragging_ is true for the whole drag.
    drag->exec(Qt::MoveAction | Qt::CopyAction);
    dragging_ = false;
}

void DeviceTree::TreeDeviceList_MouseDown(int button, QPoint pos)
{
    if (button != 1)
        return;
    QTreeWidgetItem* node = itemAt(pos);
    setCurrentItem(node);
    if (!node)
        return;
    Tag = keyOf(node);
    sTreeDownKey = Tag;
}

void DeviceTree::TreeDeviceList_MouseMove(int button, QPoint pos)
{
    if (button != 1)
        return;
    QTreeWidgetItem* node = itemAt(pos);
    if (!node)
        return;
    setCurrentItem(node);
    const QString key = keyOf(node);
    Tag = key;
    if (key == sTreeDownKey) {
        // Picture 1 is for a key starting with 'R' (the root's key is "Root"), 2 for one starting
        // with 'S', and 4 for any other.
        dragPicture_ = key.startsWith('R') ? 1 : key.startsWith('S') ? 2 : 4;
        Drag(1);
    } else {
        Drag(2);
    }
}

void DeviceTree::TreeDeviceList_MouseUp(int button)
{
    if (button != 1)
        return;
    sTreeDownKey.clear();
}

void DeviceTree::TreeDeviceList_DragDrop(QObject* source)
{
    auto* video = qobject_cast<platform::tessaline::Tessaline*>(source);
    // Only a pane named "Video" that shows a channel is handled, and only when a grid is attached.
    if (!video || video->objectName() != QStringLiteral("Video") || video->lCurrentChannel() == -1 || !grid_)
        return;
    grid_->dropPaneOnTree(video->Index());
}

void DeviceTree::mousePressEvent(QMouseEvent* event)
{
    QTreeWidget::mousePressEvent(event);
    // The base handler runs first, so the press updates selection. Any button other than left maps
    // to 2, which MouseDown ignores.
    TreeDeviceList_MouseDown(event->button() == Qt::LeftButton ? 1 : 2, event->position().toPoint());
}

void DeviceTree::mouseMoveEvent(QMouseEvent* event)
{
    // Only a move with the left button alone held can start a drag. The event is not passed to
    // QTreeWidget.
    if (event->buttons() == Qt::LeftButton)
        TreeDeviceList_MouseMove(1, event->position().toPoint());
}

void DeviceTree::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    TreeDeviceList_MouseUp(event->button() == Qt::LeftButton ? 1 : 2);
}

void DeviceTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (auto* v = qobject_cast<platform::tessaline::Tessaline*>(event->source()))
        v->setDragIcon(DevicePicture(5));
    event->acceptProposedAction();
}

void DeviceTree::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void DeviceTree::dropEvent(QDropEvent* event)
{
    TreeDeviceList_DragDrop(event->source());
    event->acceptProposedAction();
}

} // namespace viewer::live
