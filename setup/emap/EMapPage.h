#pragma once
// The e-map page (row 6): the map tree with its node panel on the first tab, the map
// canvas on the second, OK and Cancel below. Thin: the state record decides, the ports
// reach the working copies, the save routine and the operator.
#include "setup/emap/EMapCanvas.h"
#include "setup/emap/EMapDrag.h"
#include "setup/emap/EMapEditorState.h"
#include "setup/shell/PageEdits.h"

#include <QFrame>

#include <filesystem>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace setup::emap {

struct SavedCopies {
    const GroupRows& groups;
    const IconRecords& icons;
};

struct EMapPagePorts {
    std::function<Working()> working; // required
    std::function<SavedCopies()> saved; // required: what Cancel restores
    std::function<void()> save = [] {}; // the single save routine
    // A message box with text n; `question`: Yes and No. True for Yes (and for OK).
    std::function<bool(int text, bool question)> message = [](int, bool) { return true; };
    // The picture chooser: the chosen file or nothing.
    std::function<std::filesystem::path(const std::filesystem::path& startFolder)> chooseFile;
    std::filesystem::path appFolder;
    bool videoWallEdition = false; // the name box takes the focus when a map is chosen
};

// The ports over the program's working and saved copies; `save` and `message` from the caller.
EMapPagePorts ProgramPorts(std::function<void()> save, std::function<bool(int, bool)> message);

class EMapPage : public QFrame, public setup::shell::PageEdits {
    Q_OBJECT
public:
    EMapPage(EMapPagePorts ports, QWidget* parent);

    // Opening the page (also after OK and Cancel).
    void OpenEMapConfigFrame();
    const EditorState& state() const { return state_; }
    const Scene& scene() const { return scene_; }

    // What the controls forward, callable by tests.
    void pressNode(const QString& key, Qt::MouseButton button);
    void dropOnNode(const QString& key);
    void switchTab(int tab);
    void chooseMap(int index);
    void groupCommand(int index);
    void apply(int index);
    // Left through the menu with OK enabled: Yes to text 514 saves, No drops the edits.
    bool okEnabled() const override { return state_.applyEnabled; }
    void applyEdits() override { apply(0); }
    void dropEdits() override { apply(1); }
    void chooseMapPicture();
    // A drag of the shown element `element` (index into scene().elements; -1 the small map;
    // `info`: its info box) from `from` to `to`, in canvas pixels.
    void dragElement(int element, bool info, QPoint from, QPoint to);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    // Each opening of the page starts afresh on the main map.
    void showEvent(QShowEvent* e) override;

private:
    void build();
    void showState();
    void showTree();
    void showPanel();
    void paint();

public:
    // Paints the chosen map again (the map tab's painting).
    void PaintSubCHIcon() { paint(); }

private:
    void clearCanvas();
    void afterMapChoice();
    SizeF measure(const std::string& caption) const;
    QLabel* newElement(const RectF& r, int picture, QSize pixels);
    void canvasMouse(QObject* watched, QEvent* e);

    EMapPagePorts ports_;
    EditorState state_;
    Scene scene_;
    DragState drag_;

    QTabWidget* tabs_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QLineEdit* name_ = nullptr;
    QTreeWidget* members_ = nullptr;
    QLineEdit* groupName_ = nullptr;
    QPushButton* commands_[3] {};
    QComboBox* mapChoice_ = nullptr;
    QFrame* canvas_ = nullptr;
    QLabel* mapPicture_ = nullptr;
    QLabel* small_ = nullptr;
    QPushButton* apply_[2] {};
    QTimer* choiceTimer_ = nullptr;
    bool filling_ = false;

    // The shown elements' widgets, by their scene index.
    struct Shown {
        QLabel* icon = nullptr;
        QLabel* label = nullptr;
        QLabel* info = nullptr;
    };
    std::vector<Shown> shown_;
};

} // namespace setup::emap
