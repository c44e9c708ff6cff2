#pragma once
// A modal dialog of the program that stays one window on the screen for the
// whole run. Qt closes a dialog by closing its native window, which it then
// destroys, so that each showing gets a new window; a window manager places
// a new window afresh, and some (icewm) put its frame where the old window's
// inside was, so that the dialog crept down at every opening. This dialog
// hides instead, and each showing finds it where it was left. Where it
// stands at its first showing is the choice of the dialog that builds on it.
//
// A window manager may still tell the program a wrong place when it maps the
// window again (icewm reports the window 19 pixels below where it stands);
// the program would then open lists and hints that far off, and take the
// wrong place for where the dialog was left. So once the dialog is active,
// it is put where it should stand, which sets the program's idea right.

#include <QDialog>

enum class TFirstPlace {
    Centred,  // in the middle of the screen
    AsPlaced  // where the dialog was moved before it was shown
};

class TSteadyDialog : public QDialog {
    Q_OBJECT
public:
    TSteadyDialog(QWidget* parent, TFirstPlace firstPlace);

    // Ends the showing as QDialog does, with the window hidden, not closed.
    void done(int result) override;

protected:
    // Runs at every showing, once the dialog stands at its place.
    virtual void FormShow() {}

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The close box answers as Esc does.
    void closeEvent(QCloseEvent* event) override;

private:
    TFirstPlace firstPlace_;
    bool shownBefore_ = false;
    // Where the dialog stands for the user: where it was left, or before its
    // first showing where it was placed; and whether a showing still waits
    // for the window manager to have placed it.
    QPoint place_;
    bool placeToBeKept_ = false;
};
