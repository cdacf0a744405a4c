#pragma once
// Copies the rows of an older configuration database into a copy of the template:
// table by table for the tables both files have, column by column by name, row by row
// by position; the old motion grid (MDROI) becomes rows of MotionROI and MotionSettings.
#include "common/db/Module_DB_Access.h"

#include <filesystem>

namespace Module_DB_Access {

class clsDBConvert {
public:
    explicit clsDBConvert(ConversionProgress* progress = nullptr)
        : progress_(progress)
    {
    }

    // -1 when either file is missing (nothing done); 1 when every step worked; 0 when a
    // step failed (the copy goes on; the target keeps the template's value there).
    int32_t ConvertDB(const std::filesystem::path& source, const std::filesystem::path& target);

private:
    void ConvertMotionData(const std::filesystem::path& source);
    void copyTable(const std::string& table);
    void pump();

    ConversionProgress* progress_;
    platform::db::Connection source_, target_;
    int32_t result_ = 1;
};

} // namespace Module_DB_Access
