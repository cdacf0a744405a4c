/*
 * Shows one channel's live video in a small tool window. StartPopupVideo stores the request,
 * titles the window and places it by converting twips to pixels, then arms a single-shot precise
 * timer. Its timeout shows the window, drops any old connection and connects the stored request
 * through the kernel. ClosePopup and the destructor stop the timer and disconnect; kernel
 * exceptions are logged, never thrown.
 */
#include "viewer/fullscreen/Form_Popup.h"

#include "common/log/Module_Log.h"
#include "platform/tessaline/Tessaline.h"
#include "viewer/fullscreen/PopupConnect.h"
#include "viewer/live/LiveKernel.h"

#include <QVBoxLayout>

#include <exception>

namespace viewer::fullscreen {

namespace {

// The procedure name is prefixed so each log line shows the pop-up as its source.
void logError(const char* procedure, const std::exception& e)
{
    Module_Log::LogError(std::string("Form_Popup - ") + procedure, e.what());
}

} // namespace

Form_Popup::Form_Popup(KernelSource kernel, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , kernel_(std::move(kernel))
{
    setWindowTitle(QString::fromLatin1(kPopupDefaultCaption));
    setFixedSize(kPopupWidth_px, kPopupHeight_px);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    video_ = new platform::tessaline::Tessaline(this);
    layout->addWidget(video_);
    // Restarting an active single-shot timer resets its interval, so two quick StartPopupVideo
    // calls lead to one connection, made for the later request.
    connectTimer_.setSingleShot(true);
    // A coarse timer may fire up to 5% early; the recorder needs the full pause.
    connectTimer_.setTimerType(Qt::PreciseTimer);
    connectTimer_.setInterval(kPopupConnectDelay_ms);
    connect(&connectTimer_, &QTimer::timeout, this, [this] { connectVideo(); });
}

Form_Popup::~Form_Popup()
{
    // Stopping first keeps a pending timeout from reconnecting while the window is torn down.
    connectTimer_.stop();
    disconnectVideo();
}

void Form_Popup::StartPopupVideo(const PopupStart& start)
{
    start_ = start;
    setWindowTitle(QString::fromStdString(start.caption));
    // Integer division drops any remainder of a pixel.
    move(start.left_twips / platform::tessaline::kTwipsPerPixel,
        start.top_twips / platform::tessaline::kTwipsPerPixel);
    connectTimer_.start();
}

void Form_Popup::connectVideo()
{
    // With no stored request a timeout does nothing.
    if (!start_)
        return;
    show();
    raise();
    // A failed disconnect must not keep the new channel from connecting.
    disconnectVideo();
    try {
        video_->CleanVideo();
        // When there is no kernel source, or it gives null, the window still shows, with cleared
        // and unconnected video.
        if (auto* k = kernel_ ? kernel_() : nullptr)
            k->Connect(PopupRequest(*start_), *video_);
    } catch (const std::exception& e) {
        logError("Timer_ConnectVideo_Timer", e);
    }
}

void Form_Popup::disconnectVideo()
{
    try {
        if (auto* k = kernel_ ? kernel_() : nullptr)
            k->Disconnect(*video_);
    } catch (const std::exception& e) {
        logError("Disconnect", e);
    }
}

void Form_Popup::ClosePopup()
{
    // Stopping the timer keeps a pending connect from showing the window again after hide; start_
    // is kept, so lCurrentChannel still reports the last channel.
    connectTimer_.stop();
    disconnectVideo();
    hide();
}

} // namespace viewer::fullscreen
