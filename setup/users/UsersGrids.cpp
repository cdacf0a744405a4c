/*
 * Builds the grid models for the group rights dialog's recorder list and for the account book.
 * Each function first sets its columns, taking the picture columns and, when the row count calls
 * for it, a scroll bar off the given width. It then adds one row for each position that
 * ListedRecorders or ListedAccounts gives.
 */
#include "setup/users/UsersGrids.h"

#include "common/lang/LangText.h"
#include "setup/users/AccountBookEdit.h"
#include "setup/users/GroupRights.h"

namespace setup::users {

using grids::Cell;
using grids::GridModel;
using grids::Picture;
using Module_PublicFunction::GetLangText;

GridModel RecorderListGrid(const Module_DB_Access::KDTArray& recorders, int gridWidthTwips, bool locked)
{
    GridModel m;
    const auto listed = ListedRecorders(recorders);
    // Seven or more listed recorders reserve kScrollBarTwips, so the columns stay inside the grid
    // while the bar shows.
    m.scrollBar = listed.size() >= 7;
    const int available
        = gridWidthTwips - grids::kPictureColumnTwips - (m.scrollBar ? grids::kScrollBarTwips : 0);
    const auto w = grids::ShareWidths(available, { 0.1, 0.9 });
    m.columns = { { QStringLiteral("NVR"), w[0], grids::kAlignCentre },
        { GetLangText(362), w[1], grids::kAlignLeft },
        { QString(), grids::kPictureColumnTwips, grids::kAlignCentre } };
    // slot is the recorder's index in recorders, not the row number; column 0 shows slot + 1, so
    // slot 0 reads "1".
    for (const int16_t slot : listed)
        m.rows.push_back(
            { { QString::number(slot + 1) }, { QString::fromStdString(recorders[slot].sKDT_Name) },
                { {}, locked ? Picture::ModifyLocked : Picture::Modify } });
    return m;
}

GridModel AccountGrid(const std::vector<Module_DB_Access::NVRAccountInfo>& book, int gridWidthTwips)
{
    GridModel m;
    const auto rows = ListedAccounts(book);
    // Six or more accounts bring the bar; here a fixed 285 twips is reserved rather than
    // kScrollBarTwips, and the name column takes all the rest.
    m.scrollBar = rows.size() > 5;
    const int first = gridWidthTwips - 2 * grids::kPictureColumnTwips - (m.scrollBar ? 285 : 0);
    m.columns = { { GetLangText(465), first, grids::kAlignLeft },
        { QString(), grids::kPictureColumnTwips, grids::kAlignLeft },
        { QString(), grids::kPictureColumnTwips, grids::kAlignLeft } };
    // Only sUser goes into a row; the other two cells carry just the modify and remove pictures.
    for (const int position : rows)
        m.rows.push_back({ { QString::fromStdString(book[position].sUser) }, { {}, Picture::Modify },
            { {}, Picture::Remove } });
    return m;
}

} // namespace setup::users
