#pragma once
// The editor's fourteen pictures (tree nodes, drag pictures, canvas icons, info boxes),
// drawn in code so the program needs no picture files of its own.
#include "setup/emap/EMapTree.h"

#include <QPixmap>
#include <QSize>

namespace setup::emap::EditorArt {

// Picture n (1-14, see Picture::) at `size` pixels; a null picture for other numbers.
QPixmap Draw(int n, QSize size);
// The size it is shown at by default: 16 px in the tree, 32 px on the canvas.
QPixmap TreePicture(int n);

} // namespace setup::emap::EditorArt
