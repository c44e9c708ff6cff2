#pragma once
// The check that a control sits at its place in its window and carries its
// text, for the tables of the windows' controls.

#include <QRect>
#include <QString>

class QWidget;

// A label whose text is wider in the font at hand may grow to the right
// only; a button's text must fit it.
void VerifyControlPlace(const QWidget& control, const QRect& place, const QString& text);
