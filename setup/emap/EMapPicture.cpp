/*
 * Checks a chosen picture file in a fixed order: empty path, then size, then the picture check,
 * then the row range. Only when every check passes does it store the path in the map row, mark the
 * row changed and enable OK and Cancel.
 */
#include "setup/emap/EMapPicture.h"

#include "common/log/Module_Log.h"
#include "common/mappicture/MapPictures.h"

#include <system_error>

namespace setup::emap {

PictureOutcome ChooseMapPicture(
    const Working& w, int row, const std::filesystem::path& file, bool& applyEnabled)
{
    if (file.empty())
        return PictureOutcome::NoFile;
    std::error_code ec;
    // When the file is not regular or its size cannot be read, the size test is skipped and the
    // picture check alone decides.
    if (std::filesystem::is_regular_file(file, ec)) {
        const auto bytes = std::filesystem::file_size(file, ec);
        if (!ec && bytes > common::mappicture::kMaxMapFileBytes)
            return PictureOutcome::TooLarge;
    }
    if (auto why = common::mappicture::MapFileProblem(file)) {
        Module_Log::LogError("Form_Initial - ImgMapBG_DblClick", file.string() + ": " + *why);
        return PictureOutcome::Refused;
    }
    if (row < 0 || row >= static_cast<int>(w.groups.size()))
        return PictureOutcome::Refused;
    w.groups[row].sMap_Path = file.string();
    w.groups[row].bChanged = true;
    applyEnabled = true;
    return PictureOutcome::Stored;
}

} // namespace setup::emap
