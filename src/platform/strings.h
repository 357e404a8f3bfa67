// The string table and the pictures: resources the console addresses by number
// (res/strings.txt, res/pictures/<number>.xpm).
#pragma once

#include <QPixmap>
#include <QString>

// The text of string id; empty when the table has no such string.
QString loadString(int id);

// The picture of resource id; null when there is none.
QPixmap loadPicture(int id);
