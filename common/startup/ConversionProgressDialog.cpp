/*
 * Puts the database conversion's progress on the shared progress bar. begin creates it and shows
 * it with owner_ as owner, setCaption changes its caption, pumpMessages lets Qt handle pending
 * events, and end tells the bar to exit and drops it. Each method checks first that the bar
 * exists.
 */
#include "common/startup/ConversionProgressDialog.h"

#include "common/dialogs/PublicFunctionProgress.h"
#include "common/dialogs/formProgressBar.h"

#include <QCoreApplication>

namespace common::startup {

void ConversionProgressDialog::begin(const std::string& title)
{
    Module_PublicFunction::CreateProgressBar();
    if (auto& bar = common::dialogs::MyProgressBar()) {
        bar->SetCount(10, QString::fromStdString(title), 0, owner_, true);
        bar->show();
    }
}

void ConversionProgressDialog::setCaption(const std::string& caption)
{
    if (auto& bar = common::dialogs::MyProgressBar())
        bar->SetProgressCaption(QString::fromStdString(caption));
}

void ConversionProgressDialog::pumpMessages()
{
    QCoreApplication::processEvents();
}

void ConversionProgressDialog::end()
{
    if (auto& bar = common::dialogs::MyProgressBar()) {
        bar->SetExit();
        // The reset goes through the returned reference, so later calls find no bar.
        bar.reset();
    }
}

} // namespace common::startup
