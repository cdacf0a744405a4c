/*
 * Page 5 of the recorder form: asks the open recorder for the cameras on its network and shows
 * them in a grid. lbCamSearch_Click is the entry from the channel page. It drops rows that belong
 * to another recorder, searches when at most one row is listed, and switches to page 5. SearchCam
 * picks the XML or CGI request by device type and keeps the old rows when the reply gives none. A
 * double-click hands the row to take_, and Cancel returns to page 4.
 */
#include "setup/nvr/camerasearch/CameraSearchPage.h"

#include "common/devicecmd/XmlTransport.h"
#include "common/lang/LangText.h"
#include "platform/flexgrid/FlexGrid.h"
#include "platform/quillon/Quillon.h"
#include "setup/deviceproto/ChannelCommands.h"
#include "setup/deviceproto/RecorderCgi.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace setup::nvr::camerasearch {

namespace {

constexpr int kGridWidthTwips = 11895;

} // namespace

CameraSearchPage::CameraSearchPage(QWidget* parent, RecorderPageContext& context, int32_t timeout_s,
    std::function<void(const CameraPick&)> take)
    : QWidget(parent)
    , context_(context)
    , timeout_s_(timeout_s)
    , take_(std::move(take))
{
    setObjectName(QStringLiteral("CameraSearchPage"));
    auto* body = new QVBoxLayout(this);
    grid_ = new platform::flexgrid::FlexGrid(this);
    grid_->setObjectName(QStringLiteral("Grid_CamSearchList"));
    // MouseRow counts the header as row 0, which PickRow refuses, so double-clicking the header
    // does nothing.
    connect(grid_, &platform::flexgrid::FlexGrid::DblClick, this, [this] { takeRow(grid_->MouseRow()); });
    body->addWidget(grid_, 1);
    auto* row = new QHBoxLayout;
    auto* search = new QPushButton(Module_PublicFunction::GetLangText(170), this);
    search->setObjectName(QStringLiteral("lb_CamReSearch"));
    search->setCursor(Qt::PointingHandCursor);
    auto* cancel = new QPushButton(Module_PublicFunction::GetLangText(475), this);
    cancel->setObjectName(QStringLiteral("lbCancel2"));
    cancel->setCursor(Qt::PointingHandCursor);
    // The wait cursor covers the whole search, which blocks until the reply or the time-out.
    connect(search, &QPushButton::clicked, this, [this] {
        setCursor(Qt::WaitCursor);
        SearchCam();
        unsetCursor();
    });
    // Cancel returns to the channel page, page 4, without handing any row on.
    connect(cancel, &QPushButton::clicked, this, [this] { context_.show(4); });
    row->addStretch(1);
    row->addWidget(search);
    row->addWidget(cancel);
    body->addLayout(row);
    // Draws the grid at once, showing only the headers until rows arrive.
    draw();
}

void CameraSearchPage::lbCamSearch_Click()
{
    // Another recorder's list is never shown again.
    if (recorder_ != context_.edit.number || recorderIp_ != context_.edit.current.sKDT_IP) {
        // Both the number and the address are compared, so a slot that now holds another address
        // also starts with an empty list.
        rows_.clear();
        recorder_ = context_.edit.number;
        recorderIp_ = context_.edit.current.sKDT_IP;
        draw();
    }
    // A list of zero or one camera is searched again. Two or more are shown as they were, without
    // a new request.
    if (rows_.size() <= 1)
        SearchCam();
    context_.show(5);
}

void CameraSearchPage::SearchCam()
{
    // Without a control host nothing is asked, and the grid stays as it is.
    if (!context_.control)
        return;
    const auto& k = context_.edit.current;
    // The page is off while the recorder searches, and its window is repainted meanwhile.
    setEnabled(false);
    // While the request waits, the tick repaints the top-level window. It is cleared again once
    // the reply is in, before the page is enabled.
    context_.control->setWaitTick([w = window()] { w->repaint(); });
    std::optional<std::vector<CamRow>> rows;
    // KDT856 recorders are asked with the XML search document, every other type with the CGI
    // camera search; both use this page's timeout.
    if (k.sKDT_DeviceType == "KDT856") {
        const std::string reply
            = Module_PublicFunction::SendXMLWithTranmit(*context_.control, k.sKDT_IP, k.iKDT_HttpPort,
                k.sKDT_UserName, k.sKDT_Password, 1, Module_XML::Get_SearchCamera_XML(), 1, 1, timeout_s_);
        rows = RowsFromXmlReply(reply);
    } else {
        rows = RowsFromCgiReply(ModuleCGI::GetKDTCameraSearch(
            *context_.control, { k.sKDT_IP, k.iKDT_HttpPort, k.sKDT_UserName, k.sKDT_Password }, timeout_s_));
    }
    context_.control->setWaitTick({});
    setEnabled(true);
    // A nullopt result leaves rows_ and the grid untouched, so a failed search keeps the earlier
    // list.
    if (!rows)
        return;
    rows_ = std::move(*rows);
    draw();
}

void CameraSearchPage::takeRow(int row)
{
    const auto pick = PickRow(rows_, row);
    if (!pick)
        return;
    take_(*pick);
}

void CameraSearchPage::draw()
{
    // kGridWidthTwips is the total width that CamSearchModel shares out among the columns.
    grids::FillGrid(*grid_, CamSearchModel(rows_, kGridWidthTwips));
}

} // namespace setup::nvr::camerasearch
