#pragma once
// The viewer's life from the first instruction to the last: single instance, the start-up
// window, the service form, and the end (through the service form's shutdown).
#include "viewer/startup/StartupContext.h"

#include <QPointer>

#include <memory>

namespace viewer::service {
class Form_Service;
}
namespace common::startup {
class SingleInstance;
}

namespace viewer::startup {

class Form_Loading;

class ViewerStartup {
public:
    explicit ViewerStartup(StartupContext context);
    ~ViewerStartup();

    // Runs the start-up window's load. False when the program ends at once (a second
    // instance, a database that cannot be opened); exitCode() then holds its code.
    bool start();
    // After the event loop has ended (a signal): the shutdown's remaining steps.
    void finishAfterEventLoop();

    bool ended() const { return ended_; }
    int exitCode() const { return exitCode_; }
    Form_Loading* loadingForm() const;
    viewer::service::Form_Service* service() const { return service_.get(); }

private:
    void end(int code);
    void loadService();

    StartupContext context_;
    std::unique_ptr<common::startup::SingleInstance> instance_;
    QPointer<Form_Loading> loading_;
    std::unique_ptr<viewer::service::Form_Service> service_;
    bool ended_ = false;
    int exitCode_ = 0;
};

} // namespace viewer::startup
