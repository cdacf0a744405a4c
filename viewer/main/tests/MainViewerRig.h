/*
 * Builds a Form_MainViewer with no parent on a FakeKernel and a Form_COM control host, for a 1024
 * x 768 monitor. The ports are passed through unchanged. The destructor unloads the window and
 * delivers pending and deferred-delete events before the host is destroyed. It then clears the
 * database and view globals so the next test starts clean.
 */
#pragma once
// A main viewer made offscreen on a recording kernel and a control host, unloaded and its
// globals cleared at the end.
#include "common/db/Globals.h"
#include "common/views/ViewGlobals.h"
#include "viewer/device/Form_COM.h"
#include "viewer/live/tests/LiveTestSupport.h"
#include "viewer/main/Form_MainViewer.h"

#include <QCoreApplication>

#include <memory>

namespace viewer::main::test {

struct MainViewerRig {
    viewer::live::test::FakeKernel kernel;
    std::unique_ptr<device::Form_COM> host = std::make_unique<device::Form_COM>();
    Form_MainViewer* window = nullptr;

    explicit MainViewerRig(MainViewerPorts ports = {})
    {
        MainViewerContext ctx;
        ctx.controlHost = host.get();
        ctx.monitor = QRect(0, 0, 1024, 768);
        ctx.kernel = &kernel;
        ctx.ports = ports;
        window = new Form_MainViewer(nullptr, ctx);
    }
    // The host is reset only after the posted events, including deferred deletes, have been
    // delivered.
    ~MainViewerRig()
    {
        window->Unload();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        host.reset();
        Module_DB_Access::ResetGlobals();
        Module_DB_Access::ResetViewGlobals();
    }
    // Copying is disabled, so only one rig ever unloads its window.
    MainViewerRig(const MainViewerRig&) = delete;
    MainViewerRig& operator=(const MainViewerRig&) = delete;
};

} // namespace viewer::main::test
