#pragma once
// A form's layout as data: one row per control (name, kind, parent, rectangle in twips, text
// number), from which the form's widgets are built. The rows are the one place where a
// form's fixed placement lives; placements that follow the window's size stay with the
// form's anchored layout (SkinLayout for the main viewer).
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

class QWidget;

namespace viewer::main {

inline constexpr int kTwipsPerPixel = 15;

enum class ControlKind {
    Frame, // a plain container
    Stack, // pages, shown one at a time
    Page, // a page of the Stack named as parent
    Label,
    Picture, // a transparent label that takes its picture's size
    Caption, // a CaptionLabel (menu entries, tabs)
    Edit,
    Button,
    Radio,
    Group,
    Combo,
    List,
    Grid, // a FlexGrid
    Progress,
    Custom, // built by the form's own factory (video grid, tree, monitor grid)
};

// Where the text number goes: the caption or the tool tip (both follow the language).
enum class TextUse { Caption, ToolTip };

struct ControlSpec {
    std::string_view name; // the object name
    ControlKind kind;
    std::string_view parent; // empty: the form's root
    QRect twips; // width or height 0: only moved; all 0: placed by the anchored layout
    // (rectangles are left, top, width, height)
    int textId = 0; // 0: none
    TextUse use = TextUse::Caption;
    std::string_view text = {}; // a fixed text that no language changes
};

// The built controls by object name.
class FormControls {
public:
    QWidget* find(std::string_view name) const;
    template <class W> W* get(std::string_view name) const { return static_cast<W*>(find(name)); }
    void add(std::string_view name, QWidget* w) { controls_[std::string(name)] = w; }

private:
    std::unordered_map<std::string, QWidget*> controls_;
};

// Builds the rows in order (a parent comes before its children), under `root`. `custom`
// builds the Custom rows.
using CustomFactory = std::function<QWidget*(const ControlSpec& spec, QWidget* parent)>;
FormControls BuildControls(QWidget& root, std::span<const ControlSpec> rows, const CustomFactory& custom);

// A panel binds to the built controls of its part of the form by name: the control `name`
// of type W under `owner`, which must be there.
template <class W> W* BoundControl(QObject& owner, const QString& name)
{
    auto* w = owner.findChild<W*>(name);
    if (!w)
        throw std::logic_error("the form lacks " + name.toStdString());
    return w;
}

// The pixel rectangle of a row's twips.
constexpr QRect Pixels(QRect twips)
{
    return QRect(twips.x() / kTwipsPerPixel, twips.y() / kTwipsPerPixel, twips.width() / kTwipsPerPixel,
        twips.height() / kTwipsPerPixel);
}

} // namespace viewer::main
