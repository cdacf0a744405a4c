#include "viewer/main/Form_MainViewer.h"

#include "common/app/AppGlobals.h"
#include "common/lang/FormCaptions.h"

#include <QCloseEvent>

namespace viewer::main {

Form_MainViewer::Form_MainViewer(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("Form_MainViewer");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(common::app::kAppName);
    resize(1024, 768);
    ChangeLanguage();
}

Form_MainViewer::~Form_MainViewer()
{
    if (unloadHandler_)
        unloadHandler_();
}

void Form_MainViewer::ChangeLanguage() { Module_PublicFunction::LoadFormCaptions(*this); }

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

} // namespace viewer::main
