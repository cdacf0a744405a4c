#pragma once
// The small pictures of the recorder pages' grids, drawn rather than loaded.
#include "setup/grids/GridModel.h"

#include <QPixmap>

namespace setup::nvr {

QPixmap RecorderArtwork(grids::Picture picture);

} // namespace setup::nvr
