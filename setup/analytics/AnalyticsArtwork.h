#pragma once
// The analytics kinds' small pictures by image-list position (6 motion, 7 threat, 15 object
// loss, 16 tripwire, 23 camera event; 19, 21, 22 the grey ones of a kind without a region).
#include <QPixmap>

namespace setup::analytics {

QPixmap KindIcon(int position);

} // namespace setup::analytics
