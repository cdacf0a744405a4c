#pragma once
// The start-up window: a splash that runs the start-up as a 100 ms step machine, one
// group of tables per tick, the login among them, and opens the start windows.
#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QTimer;

namespace viewer::startup {

struct StartupContext;

class Form_Loading : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStepTimer_ms = 100;

    struct Callbacks {
        // Loads the service form (step 12).
        std::function<void()> loadService;
        // Ends the program with a code (a refused login, a failure).
        std::function<void(int)> endProgram;
        // The service form's requests the start windows make.
        std::function<void()> openMainViewer;
        std::function<void(bool)> setMainViewerEntryEnabled;
        std::function<void()> setHideInSystem;
    };

    Form_Loading(StartupContext& context, Callbacks callbacks);

    // The load: settings, monitors, the database (restore, conversion), the language, the
    // window objects; then the step timer. False when the program must end.
    bool Form_Load();
    void Timer100_Timer();
    int16_t LoadingStep() const { return loadingStep_; }
    QString statusText() const;

    Q_INVOKABLE void ChangeLanguage();
    Q_INVOKABLE void Unload();

private:
    void systemInit();
    void LoadSystemInfo();
    bool openDatabase();
    void PaintInitLoading();
    void runStep(int16_t step);
    void CheckLogin();
    void StartMode();
    void setStatus(int text);
    void fail(const std::string& what);

    StartupContext& context_;
    Callbacks callbacks_;
    QLabel* picture1_ = nullptr;
    QLabel* imgLoad_ = nullptr;
    QLabel* lbSlogan_ = nullptr;
    QLabel* loadDesp_ = nullptr;
    QTimer* timer100_ = nullptr;
    int16_t loadingStep_ = 0;
    bool inStep_ = false;
};

} // namespace viewer::startup
