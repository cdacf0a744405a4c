#pragma once
// The pattern page of the main viewer's side panel: the user's saved layouts in a grid, a
// click shows one on the live grid, the add button names the grid's current layout, a
// double-click renames, the delete button removes; references to a changed pattern are
// rewritten. Decisions come from `Patterns` and `PatternFixups`; the panel takes the page's
// built controls by name, their placement is the form's.
#include "viewer/sequence/Patterns.h"

#include <QObject>
#include <QPixmap>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QWidget;

namespace platform::flexgrid {
class FlexGrid;
}
namespace viewer::live {
class LiveGrid;
}

namespace viewer::sequence {

struct PatternReferenceStore;

struct PatternPanelHooks {
    std::function<void(const QString&)> systemLog; // SystemLogRec
    std::function<void(int32_t textId)> information; // an information box
    std::function<bool()> hasRecorders; // the PTZ page's recorder list is not empty
    std::function<PatternReferenceStore()> references; // where pattern references live
};

class PatternPanel : public QObject {
    Q_OBJECT
public:
    explicit PatternPanel(QWidget& page);

    platform::flexgrid::FlexGrid& grid() const { return *grid_; }
    QLineEdit& editor() const { return *editor_; }
    const PatternEditor& editorState() const { return editorState_; }
    void setLiveGrid(viewer::live::LiveGrid* grid) { live_ = grid; }
    void setHooks(PatternPanelHooks hooks) { hooks_ = std::move(hooks); }

    void ChangeLanguage();
    // The buttons at rest (the pointer left them).
    void ButtonsAtRest();
    // Picture n of the buttons (13 save, 14 save under the mouse, 15 delete, 16 delete under
    // the mouse).
    static QPixmap ButtonPicture(int n);

    void Grid_Pattern_Set();
    void Grid_Pattern_Click();
    void Grid_Pattern_DblClick();
    // 0 adds, 1 deletes.
    void Img_Pattern_Click(int index);
    // Enter in the editor.
    void TxtPatternName_Commit();
    // The editor is left without Enter.
    void TxtPatternName_Validate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openEditor(int row);
    void closeEditor();

    platform::flexgrid::FlexGrid* grid_ = nullptr;
    QLineEdit* editor_ = nullptr;
    std::array<QLabel*, 2> buttons_ {};
    viewer::live::LiveGrid* live_ = nullptr;
    PatternPanelHooks hooks_;
    PatternEditor editorState_;
    bool committing_ = false;
};

} // namespace viewer::sequence
