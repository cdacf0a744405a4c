#pragma once
// Small readings the detection steps share: an operator text as UTF-8, a number that is the
// whole of a reply text.
#include "common/lang/LangText.h"
#include "setup/deviceproto/WholeNumber.h"

#include <string>
#include <string_view>

namespace setup::nvr {

inline std::string LangString(int id)
{
    return Module_PublicFunction::GetLangText(id).toStdString();
}

using Module_XML::WholeNumber;

} // namespace setup::nvr
