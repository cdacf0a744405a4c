/*
 * Builds a bare widget tree carrying the object names the sequence panel finds its controls by.
 * The first group box holds six view-size radio buttons and the dwell box, which starts at "10".
 * The second holds three mode radio buttons and two lists. The start button sits on the page
 * itself. Every widget is parented to the page, and the caller owns the page through the returned
 * pointer.
 */
#pragma once
// The SEQ page's controls by name, as the main viewer's form builds them.
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <memory>

namespace viewer::sequence::test {

inline std::unique_ptr<QWidget> SeqPage()
{
    auto page = std::make_unique<QWidget>();
    auto* f0 = new QGroupBox(page.get());
    f0->setObjectName("frameSEQ_0");
    auto* f1 = new QGroupBox(page.get());
    f1->setObjectName("frameSEQ_1");
    for (int i = 0; i < 6; ++i)
        (new QRadioButton(f0))->setObjectName(QStringLiteral("optSEQViewCH_%1").arg(i));
    (new QLineEdit(QStringLiteral("10"), f0))->setObjectName("txtSEQ");
    for (int i = 0; i < 3; ++i)
        (new QRadioButton(f1))->setObjectName(QStringLiteral("optSEQMode_%1").arg(i));
    (new QListWidget(f1))->setObjectName("ListKdtSEQ");
    (new QListWidget(f1))->setObjectName("ListPatternSEQ");
    (new QPushButton(page.get()))->setObjectName("cmdSEQ");
    return page;
}

} // namespace viewer::sequence::test
