#pragma once
// The C entry points of libdrumvane_nb.so. Hosts load the library and reach the
// control object only through these.
#include <cstdint>

#define DRUMVANE_API extern "C" __attribute__((visibility("default")))

// 0 when no control object or factory is alive and the library may be unloaded, 1 otherwise.
DRUMVANE_API int32_t DllCanUnloadNow();
