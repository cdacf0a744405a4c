#include "drumvane_nb/ControlFactory.h"
#include "drumvane_nb/Exports.h"

DRUMVANE_API int32_t DllCanUnloadNow()
{
    // A host unloading while a control, page or server lock lives would pull code from
    // under it.
    return Drumvane_LiveObjectCount() == 0 ? 0 : 1;
}
