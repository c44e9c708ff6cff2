#pragma once
// The classic look of the program's windows: Qt's "Windows" style with its
// own palette, and "MS Sans Serif" at 11 pixels, or the closest font there
// is where it is missing.

#include <Qt>
#include <functional>

class QApplication;
class QFont;
class QLabel;
class QObject;
class QRect;
class QWidget;

// The frame of the program's dialogs: a caption with only the close box,
// not resizable.
constexpr Qt::WindowFlags kDialogBorder = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                          Qt::WindowCloseButtonHint;

void ApplyClassicLook(QApplication& application);
QFont ClassicFont();

// The windows' label sizes fit "MS Sans Serif"; a wider substitute font makes
// a label grow to the right, as a label that sizes itself to its text does.
void FitLabel(QLabel& label, QRect place);

// Whether the window system has told the window its frame yet; under a
// window manager that happens only once the window is on the screen.
bool FrameIsKnown(const QWidget& window);

// Under a window manager a window placed before it was on the screen was
// placed by its inner size: this runs then, once, when the frame is known,
// while context lives.
void WhenFrameIsKnown(QWidget& window, QObject& context, std::function<void()> then);

// Puts a window's frame in the middle of its screen, and again once the
// frame is known if it is not yet.
void CentreOnScreen(QWidget& window);
