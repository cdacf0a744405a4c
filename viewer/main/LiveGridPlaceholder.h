#pragma once
// Stand-in for the live video grid of the video area (built by the live-grid work): it
// keeps what this window itself uses of the 64 panes (each pane's channel code, its
// state light and 5 s flash timer) and paints the current split with pane numbers.
#include <QColor>
#include <QWidget>

#include <array>
#include <cstdint>

class QTimer;

namespace viewer::main {

class LiveGridPlaceholder : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPaneCount = 64;
    static constexpr int kFlash_ms = 5000;

    explicit LiveGridPlaceholder(QWidget* parent = nullptr);

    int32_t lCurrentChannel(int pane) const { return channel_.at(static_cast<size_t>(pane)); }
    void setCurrentChannel(int pane, int32_t code);
    QColor stateLight(int pane) const { return light_.at(static_cast<size_t>(pane)); }
    void setStateLight(int pane, QColor colour);
    QTimer& Timer_Tri(int pane) { return *flash_.at(static_cast<size_t>(pane)); }
    int currentSplit() const { return split_; }
    void setCurrentSplit(int split);

signals:
    void flashEnded(int pane);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::array<int32_t, kPaneCount> channel_ {};
    std::array<QColor, kPaneCount> light_ {};
    std::array<QTimer*, kPaneCount> flash_ {};
    int split_ = 16;
};

} // namespace viewer::main
