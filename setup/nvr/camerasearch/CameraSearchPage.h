#pragma once
// Page 5 of the recorder form: the cameras the open recorder finds on its network. Thin:
// CameraSearch reads the replies; the page asks, draws the grid and hands a double-clicked
// row to the channel page.
#include "setup/nvr/RecorderPages.h"
#include "setup/nvr/camerasearch/CameraSearch.h"

#include <QWidget>

namespace platform::flexgrid {
class FlexGrid;
}

namespace setup::nvr::camerasearch {

class CameraSearchPage : public QWidget {
    Q_OBJECT
public:
    CameraSearchPage(QWidget* parent, RecorderPageContext& context, int32_t timeout_s,
        std::function<void(const CameraPick&)> take);
    // The channel page's Search: asks only while at most one camera of this recorder is
    // listed, then shows the page.
    void lbCamSearch_Click();
    void SearchCam();
    const std::vector<CamRow>& rows() const { return rows_; }
    // A double-click on grid row `row` (0 is the header).
    void takeRow(int row);

private:
    void draw();
    RecorderPageContext& context_;
    int32_t timeout_s_;
    std::function<void(const CameraPick&)> take_;
    platform::flexgrid::FlexGrid* grid_ = nullptr;
    std::vector<CamRow> rows_;
    int16_t recorder_ = 0; // the recorder the rows belong to
    std::string recorderIp_;
};

} // namespace setup::nvr::camerasearch
