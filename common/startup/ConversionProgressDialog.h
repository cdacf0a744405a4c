#pragma once
// The database conversion's progress on the programs' shared progress dialog.
#include "common/db/Module_DB_Access.h"

class QWidget;

namespace common::startup {

class ConversionProgressDialog : public Module_DB_Access::ConversionProgress {
public:
    explicit ConversionProgressDialog(QWidget* owner)
        : owner_(owner)
    {
    }
    void begin(const std::string& title) override;
    void setCaption(const std::string& caption) override;
    void pumpMessages() override;
    void end() override;

private:
    QWidget* owner_;
};

} // namespace common::startup
