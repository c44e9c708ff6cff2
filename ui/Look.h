#pragma once
// The classic look of the program's windows: Qt's "Windows" style with its
// own palette, and "MS Sans Serif" at 11 pixels, or the closest font there
// is where it is missing.

class QApplication;
class QFont;
class QLabel;
class QRect;
class QWidget;

void ApplyClassicLook(QApplication& application);
QFont ClassicFont();

// The windows' label sizes fit "MS Sans Serif"; a wider substitute font makes
// a label grow to the right, as a label that sizes itself to its text does.
void FitLabel(QLabel& label, QRect place);

// Puts a window's frame in the middle of its screen.
void CentreOnScreen(QWidget& window);
