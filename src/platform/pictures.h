// The pictures the console addresses by number (res/pictures/<number>.xpm).
#pragma once

#include <QPixmap>

// The picture of resource id; null when there is none.
QPixmap loadPicture(int id);
