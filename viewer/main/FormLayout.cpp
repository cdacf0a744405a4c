/*
 * Builds a form's widgets from a table of ControlSpec rows. Each row's kind picks the widget
 * class, its parent is looked up by name among the rows already built, its twips become pixel
 * geometry, and its text number is stored as a tag property. Every built widget is then recorded
 * by object name in a FormControls map, which later lookups go through.
 */
#include "viewer/main/FormLayout.h"

#include "common/lang/FormCaptions.h"
#include "platform/flexgrid/FlexGrid.h"
#include "viewer/main/CaptionLabel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include <stdexcept>

namespace viewer::main {

QWidget* FormControls::find(std::string_view name) const
{
    // The view is copied into a std::string key because the map is keyed by std::string; an
    // unknown name yields nullptr rather than throwing.
    const auto it = controls_.find(std::string(name));
    return it == controls_.end() ? nullptr : it->second;
}

namespace {

QWidget* make(const ControlSpec& spec, QWidget* parent, const CustomFactory& custom)
{
    switch (spec.kind) {
    case ControlKind::Frame:
        return new QWidget(parent);
    case ControlKind::Stack:
        return new QStackedWidget(parent);
    case ControlKind::Page: {
        auto* stack = qobject_cast<QStackedWidget*>(parent);
        // A Page row must name a Stack row as its parent; anything else stops the build with an
        // exception.
        if (!stack)
            throw std::logic_error("page " + std::string(spec.name) + " outside a stack");
        auto* page = new QWidget(stack);
        // addWidget appends, so pages get stack indices in the order of their rows.
        stack->addWidget(page);
        return page;
    }
    case ControlKind::Label:
        return new QLabel(parent);
    case ControlKind::Picture: {
        auto* l = new QLabel(parent);
        l->setAttribute(Qt::WA_TranslucentBackground);
        return l;
    }
    case ControlKind::Caption:
        return new CaptionLabel(parent);
    case ControlKind::Edit:
        return new QLineEdit(parent);
    case ControlKind::Button:
        return new QPushButton(parent);
    case ControlKind::Radio:
        return new QRadioButton(parent);
    case ControlKind::Group:
        return new QGroupBox(parent);
    case ControlKind::Combo:
        return new QComboBox(parent);
    case ControlKind::List:
        return new QListWidget(parent);
    case ControlKind::Grid:
        return new platform::flexgrid::FlexGrid(parent);
    case ControlKind::Progress:
        return new QProgressBar(parent);
    case ControlKind::Custom:
        // Without a factory, or when the factory returns nullptr for this row, BuildControls
        // throws for the row.
        return custom ? custom(spec, parent) : nullptr;
    }
    return nullptr;
}

void setText(QWidget* w, const QString& text)
{
    // Text goes through whichever of the four known interfaces the widget has; other kinds, such
    // as combos, grids or frames, take no text.
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
}

} // namespace

FormControls BuildControls(QWidget& root, std::span<const ControlSpec> rows, const CustomFactory& custom)
{
    FormControls built;
    for (const auto& spec : rows) {
        // An empty parent means the root; a named parent is found only among rows already built,
        // so a parent that comes later counts as missing.
        QWidget* parent = spec.parent.empty() ? &root : built.find(spec.parent);
        if (!parent)
            throw std::logic_error("the parent of " + std::string(spec.name) + " comes later or not at all");
        QWidget* w = make(spec, parent, custom);
        if (!w)
            throw std::logic_error("no widget for " + std::string(spec.name));
        w->setObjectName(QString::fromUtf8(spec.name.data(), static_cast<int>(spec.name.size())));
        // Example: twips (1500, 300, 1200, 450) give pixels (100, 20, 80, 30); a width under 15
        // twips truncates to 0 pixels, and the widget is then only moved.
        const QRect r = Pixels(spec.twips);
        if (r.width() > 0 && r.height() > 0)
            w->setGeometry(r);
        else if (spec.twips.x() != 0 || spec.twips.y() != 0)
            w->move(r.topLeft());
        // The tag reads "Caption:<id>" or "ToolTip:<id>", for example "ToolTip:131" for text 131
        // used as a tool tip.
        if (spec.textId > 0)
            w->setProperty(Module_PublicFunction::kTagProperty,
                QStringLiteral("%1:%2")
                    .arg(spec.use == TextUse::Caption ? QStringLiteral("Caption") : QStringLiteral("ToolTip"))
                    .arg(spec.textId));
        // A fixed text is set after the tag, so a row may carry both.
        if (!spec.text.empty())
            setText(w, QString::fromUtf8(spec.text.data(), static_cast<int>(spec.text.size())));
        // A repeated name overwrites the earlier entry, so find then returns the later widget.
        built.add(spec.name, w);
    }
    return built;
}

} // namespace viewer::main
