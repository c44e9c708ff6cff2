#pragma once
// The program's pictures, drawn here as pixel art: the seven button
// pictures and the program's icon, a rotary card index. As in the pictures
// of the program's earlier versions, the colour of a picture's bottom-left
// pixel stands for "transparent" wherever it occurs.

#include <QIcon>
#include <QImage>
#include <QPixmap>

enum class TButtonPicture { Info, New, Change, Delete, Search, Previous, Next };

// The arrows carry a second picture, a grey outline, for their disabled
// state; the others are greyed by the style.
QIcon ButtonIcon(TButtonPicture picture);
// The 32 x 32 icon of the windows and of the application.
QPixmap ProgramIcon();
// The program's icon at size x size pixels, a multiple of 16, for the icon
// theme of the desktop: the 32- or 16-pixel drawing with each of its pixels
// a square of whole pixels, so that no size comes out blurred.
QImage ProgramIconPicture(int size);
