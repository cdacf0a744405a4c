#pragma once
// The modal dialog with which a user composes the recorders or patterns of a sequence:
// candidates on the left, the chosen items on the right, arrows to add, remove and move,
// OK and Cancel. After it closes, ListSelectResult() holds "cancel" or the list.
#include "common/dialogs/ListSelectState.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace common::dialogs {

// The program's global result text; the dialog writes it only when it closes through OK
// or Cancel and never clears it.
QString& ListSelectResult();

// The dialog's two messages, so that tests can answer them.
class ListSelectPrompts {
public:
    virtual ~ListSelectPrompts() = default;
    virtual void information(const QString& text) = 0;
    virtual bool askYesNo(const QString& text) = 0;
};

class Form_List_Select : public QDialog {
    Q_OBJECT
public:
    // Without prompts the dialog asks with plain message boxes.
    explicit Form_List_Select(QWidget* owner = nullptr, std::shared_ptr<ListSelectPrompts> prompts = {});
    ~Form_List_Select() override;

    void SetSettingLiveNVR(
        int16_t iMode, const QString& sNVRList, bool bSortByID, std::span<const RecorderSlot> kdtEditList);
    void SetSettingPattern(int16_t iMode, std::span<const PatternEntry> PatternList,
        const QString& sPatternList, bool bSortByID);

    const ListSelectState& state() const { return state_; }
    void ChangeLanguage();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Form_Activate();
    void cmdDirection_Click(int index);
    void lbApply_Click(int index);
    void lstSet_ItemClick(ListSide side);
    void lstSet_ColumnClick();
    void setColumns();
    void render();
    std::set<int> viewSelection(ListSide side) const;

    ListSelectState state_;
    std::shared_ptr<ListSelectPrompts> prompts_;
    QTreeWidget* lstSet_[2] = {};
    QToolButton* cmdDirection_[4] = {};
    QPushButton* lbApply_[2] = {};
    QLabel* lbAllList_ = nullptr;
    QLabel* label1_ = nullptr;
    bool refilling_ = false;
    bool closing_ = false;
};

} // namespace common::dialogs
