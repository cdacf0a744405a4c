/*
 * Returns a reference to one function-local static pointer, null until assigned.
 */
#include "viewer/live/HostKernel.h"

namespace viewer::live {

LiveKernel*& HostLiveKernel()
{
    static LiveKernel* kernel = nullptr;
    return kernel;
}

} // namespace viewer::live
