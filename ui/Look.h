#pragma once
// The classic look of the program's windows: Qt's "Windows" style with its
// own palette, and "MS Sans Serif" at 11 pixels, or the closest font there
// is where it is missing.

#include <Qt>
#include <functional>

class QApplication;
class QFont;
class QObject;
class QPoint;
class QRect;
class QSize;
class QWidget;

// The frame of the program's dialogs: a caption with only the close box,
// not resizable.
constexpr Qt::WindowFlags kDialogBorder = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                          Qt::WindowCloseButtonHint;

void ApplyClassicLook(QApplication& application);
QFont ClassicFont();

// The windows' label and check box sizes fit "MS Sans Serif"; a wider
// substitute font makes such a control grow to the right, as one that sizes
// itself to its text does.
void FitToText(QWidget& control, QRect place);

// Whether the window system has told the window its frame yet; under a
// window manager that happens only once the window is on the screen.
bool FrameIsKnown(const QWidget& window);

// Under a window manager a window placed before it was on the screen was
// placed by its inner size: this runs then, once, when the frame is known,
// while context lives.
void WhenFrameIsKnown(QWidget& window, QObject& context, std::function<void()> then);

// How a place in the middle is worked out. Windows centres a dialog by
// halving the room that is left over; the main window's own rule halves the
// area and the window each, which lands a pixel further on where the area is
// even and the window odd.
enum class THalving { Room, Each };

// The top-left corner of a window of outer size frame in the middle of the
// area, which stands at its own place among the screens.
QPoint MiddleOf(const QRect& area, QSize frame, THalving halving);

// The part of the window's screen where windows go: the screen at its place
// among the screens, without the desktop's panels.
QRect FreeArea(const QWidget& window);

// Puts a window's frame in the middle of its screen's free area, and again
// once the frame is known if it is not yet.
void CentreOnScreen(QWidget& window);
