#include "drumvane_nb/Exports.h"

DRUMVANE_API int32_t DllCanUnloadNow()
{
    return 0;
}
