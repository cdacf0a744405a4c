#include "common/app/AppGlobals.h"
#include "common/lang/LangText.h"
#include "common/login/MessageBoxSink.h"
#include "platform/unix_signals/QuitOnSignal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QProcess>

#include <filesystem>

namespace {

// Until the set-up main window is built: a window whose close by the operator offers to
// start the viewer again when none runs (no Running.txt beside the programs).
class SetupWindow : public QMainWindow {
public:
    explicit SetupWindow(common::login::MessageBoxSink& messages)
        : messages_(messages)
    {
    }
    // Stopped by the session: end without asking.
    void endWithoutQuestion() { ask_ = false; }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        const auto folder = common::app::AppFolder();
        if (ask_ && !std::filesystem::exists(folder / "Running.txt")) {
            const int16_t language = Module_PublicFunction::CurrentLanguage();
            const int32_t answer = messages_.Show(this, Module_PublicFunction::GetLangText(508),
                Module_PublicFunction::GetLangText(570), common::login::QuestionBoxStyleFor(language));
            if (answer == common::login::kAnswerYes)
                QProcess::startDetached(QString::fromStdString((folder / "tarvex").string()), {});
        }
        e->accept();
    }

private:
    common::login::MessageBoxSink& messages_;
    bool ask_ = true;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Prelune");
    common::app::setAppFolder(common::app::resolveAppFolder({ argv, static_cast<size_t>(argc) }));
    platform::QuitOnSignal quitOnSignal;

    common::login::QtMessageBoxSink messages;
    SetupWindow window(messages);
    window.setWindowTitle("Prelune");
    window.resize(1024, 768);
    QObject::connect(
        &quitOnSignal, &platform::QuitOnSignal::signalled, [&window](int) { window.endWithoutQuestion(); });
    window.show();
    return QApplication::exec();
}
