#pragma once
// The main viewer window. A close by the operator does not end the window: it asks for
// the viewer's one shutdown; only Unload (the service form's) really closes it.
#include <QMainWindow>

#include <functional>

namespace viewer::main {

class Form_MainViewer : public QMainWindow {
    Q_OBJECT
public:
    explicit Form_MainViewer(QWidget* parent = nullptr);
    ~Form_MainViewer() override;

    // Called when the operator closes the window (Exit of the viewer).
    void setExitHandler(std::function<void()> handler) { exitHandler_ = std::move(handler); }
    // Called once when the window is gone (WindowOpenFlags entry 0 follows it).
    void setUnloadHandler(std::function<void()> handler) { unloadHandler_ = std::move(handler); }

    Q_INVOKABLE void ChangeLanguage();
    // Closes and deletes the window.
    Q_INVOKABLE void Unload();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    std::function<void()> exitHandler_;
    std::function<void()> unloadHandler_;
    bool unloading_ = false;
};

} // namespace viewer::main
