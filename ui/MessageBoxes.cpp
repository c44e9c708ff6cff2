#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Without a parent, a box centres itself on the screen rather than over a window.
void PrepareBox(QMessageBox& box, const QString& caption, QMessageBox::Icon icon, const QString& text) {
    box.setWindowTitle(caption);
    box.setIcon(icon);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
}

}  // namespace

void ShowErrorBox(const QString& message) {
    QMessageBox box;
    PrepareBox(box, kApplicationTitle, QMessageBox::Critical, message + QLatin1Char('.'));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool AskDeleteConfirmation() {
    QMessageBox box;
    PrepareBox(box, QStringLiteral("Bestätigen"), QMessageBox::Question,
               QStringLiteral("Diesen Datensatz wirklich löschen?"));
    // One role for both keeps them in the order they were added, "Ja" left,
    // whatever order the desktop prefers for yes and no.
    QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::ActionRole);
    QPushButton* no = box.addButton(QStringLiteral("&Nein"), QMessageBox::ActionRole);
    box.setDefaultButton(yes);
    // Esc and the close box answer no.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void ShowNothingFoundNotice() {
    QMessageBox box;
    PrepareBox(box, kApplicationTitle, QMessageBox::NoIcon,
               QStringLiteral("Keine weiteren Datensätze gefunden"));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}
