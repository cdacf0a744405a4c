#include "viewer/sequence/PatternPanel.h"

#include "common/lang/LangText.h"
#include "platform/flexgrid/FlexGrid.h"
#include "viewer/main/FormLayout.h"

#include <QLabel>
#include <QPainter>

namespace viewer::sequence {

PatternPanel::PatternPanel(QWidget& page)
    : QObject(&page)
{
    grid_ = viewer::main::BoundControl<platform::flexgrid::FlexGrid>(page, QStringLiteral("Grid_Pattern"));
    for (int i = 0; i < 2; ++i)
        buttons_[static_cast<size_t>(i)]
            = viewer::main::BoundControl<QLabel>(page, QStringLiteral("Img_Pattern_%1").arg(i));
    grid_->setCols(3);
    grid_->setRows(1);
    for (auto* b : buttons_)
        b->resize(ButtonPicture(13).size());
    ButtonsAtRest();
}

void PatternPanel::ChangeLanguage()
{
    grid_->setTextMatrix(0, 1, Module_PublicFunction::GetLangText(105));
    grid_->setTextMatrix(0, 2, Module_PublicFunction::GetLangText(106));
}

void PatternPanel::ButtonsAtRest()
{
    buttons_[0]->setPixmap(ButtonPicture(13));
    buttons_[1]->setPixmap(ButtonPicture(15));
}

QPixmap PatternPanel::ButtonPicture(int n)
{
    QPixmap p(60, 22);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const bool hover = n == 14 || n == 16;
    g.setBrush(hover ? QColor(255, 160, 60) : QColor(64, 140, 210));
    g.setPen(Qt::NoPen);
    g.drawRoundedRect(QRectF(0.5, 0.5, 59, 21), 5, 5);
    g.setPen(Qt::white);
    g.drawText(p.rect(), Qt::AlignCenter, n <= 14 ? QStringLiteral("Save") : QStringLiteral("Delete"));
    return p;
}

} // namespace viewer::sequence
