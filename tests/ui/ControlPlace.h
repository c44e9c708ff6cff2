#pragma once
// The checks that a window has its frame and size, and that a control sits
// at its place in its window and carries its text, for the tables of the
// windows' controls.

#include <QRect>
#include <QSize>
#include <QString>

class QDialog;
class QWidget;

// A label or a check box whose text is wider in the font at hand may grow to
// the right only; a button's text must fit it.
void VerifyControlPlace(const QWidget& control, const QRect& place, const QString& text);

// A dialog of that name and caption, fixed at that client size, whose frame
// offers only the close box; its controls' texts are in the classic font,
// not bold.
void VerifyFixedDialog(const QDialog& dialog, const QString& name, const QString& caption, QSize client);
