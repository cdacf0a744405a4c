#pragma once
// The main viewer's device tree: the top node, one node per recorder in use and, under
// each, the configured channels that the logged-in user may watch. Its nodes are dragged
// onto panes (the key travels in Tag); a pane dropped on the tree loses its channel.
#include <QTreeWidget>

#include <functional>

namespace viewer::live {

class LiveGrid;

class DeviceTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit DeviceTree(QWidget* parent = nullptr);

    // Whether the logged-in user may watch slot c of server s (right 0).
    void setLiveRight(std::function<bool(int server, int channel)> mayWatch)
    {
        mayWatch_ = std::move(mayWatch);
    }
    void setGrid(LiveGrid* grid) { grid_ = grid; }

    void TreeDeviceList_Draw();

    // The key of the dragged node.
    QString Tag;
    QString sTreeDownKey;
    // 1 begins dragging the node in Tag; 2 ends a drag.
    void Drag(int action);
    // The picture under the pointer while a node is dragged.
    int dragPicture() const { return dragPicture_; }
    bool dragging() const { return dragging_; }

    QTreeWidgetItem* nodeByKey(const QString& key) const;
    static QString keyOf(const QTreeWidgetItem* item);

    // The mouse handlers (button 1 left); x, y in the tree's pixels.
    void TreeDeviceList_MouseDown(int button, QPoint pos);
    void TreeDeviceList_MouseMove(int button, QPoint pos);
    void TreeDeviceList_MouseUp(int button);
    // A drop on the tree; `source` is the dragged control.
    void TreeDeviceList_DragDrop(QObject* source);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::function<bool(int, int)> mayWatch_;
    LiveGrid* grid_ = nullptr;
    int dragPicture_ = 0;
    bool dragging_ = false;
};

} // namespace viewer::live
