/*
 * Keeps the menu's page entries in an unordered vector and looks rows up by linear search. rows()
 * and missingRows() walk rows 0-12 rather than the vector, so their results come in row order
 * whatever order the entries were added in.
 */
#include "setup/shell/PageTable.h"

#include <algorithm>

namespace setup::shell {

bool PageTable::add(PageEntry entry)
{
    // The find check keeps each row unique, so find has at most one entry to return; adding row 3
    // twice keeps the first entry.
    if (entry.info.entry < 0 || entry.info.entry >= kMenuEntries || find(entry.info.entry))
        return false;
    entries_.push_back(std::move(entry));
    return true;
}

const PageEntry* PageTable::find(int entry) const
{
    const auto it
        = std::ranges::find_if(entries_, [entry](const PageEntry& e) { return e.info.entry == entry; });
    return it == entries_.end() ? nullptr : &*it;
}

std::vector<const PageEntry*> PageTable::rows() const
{
    std::vector<const PageEntry*> out;
    // Scanning rows 0-12 sorts the output by row: entries added as 8 then 0 come back as 0, 8.
    for (int row = 0; row < kMenuEntries; ++row)
        if (const auto* e = find(row))
            out.push_back(e);
    return out;
}

std::vector<int> PageTable::missingRows() const
{
    std::vector<int> out;
    for (int row = 0; row < kMenuEntries; ++row)
        if (!find(row))
            out.push_back(row);
    return out;
}

} // namespace setup::shell
