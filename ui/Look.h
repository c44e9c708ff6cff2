#pragma once
// The classic look of the program's windows: Qt's "Windows" style with its
// own palette, and "MS Sans Serif" at 11 pixels, or the closest font there
// is where it is missing.

class QApplication;
class QFont;

void ApplyClassicLook(QApplication& application);
QFont ClassicFont();
