#include "SteadyDialog.h"

#include <QCloseEvent>
#include <QShowEvent>

#include "Look.h"

TSteadyDialog::TSteadyDialog(QWidget* parent, TFirstPlace firstPlace)
    : QDialog(parent, kDialogBorder), firstPlace_(firstPlace) {}

void TSteadyDialog::done(int result) {
    place_ = pos();
    setResult(result);
    // Hiding ends the modal loop of exec().
    hide();
    if (result == Accepted) emit accepted();
    if (result == Rejected) emit rejected();
    emit finished(result);
}

void TSteadyDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window system shows the dialog again after it was minimised with the program.
    if (event->spontaneous()) return;
    if (!shownBefore_) {
        switch (firstPlace_) {
        case TFirstPlace::Centred: CentreOnScreen(*this); break;
        case TFirstPlace::AsPlaced: place_ = pos(); break;
        }
    }
    // Centring waits for the frame itself.
    placeToBeKept_ = shownBefore_ || firstPlace_ == TFirstPlace::AsPlaced;
    shownBefore_ = true;
    FormShow();
}

bool TSteadyDialog::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && placeToBeKept_) {
        placeToBeKept_ = false;
        if (pos() != place_) move(place_);
    }
    return QDialog::event(event);
}

void TSteadyDialog::closeEvent(QCloseEvent* event) {
    if (isVisible()) reject();
    // An accepted close would destroy the native window.
    event->ignore();
}
