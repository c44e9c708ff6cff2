#include "ModalBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <algorithm>

namespace {

constexpr int kPollInterval = 10;  // milliseconds
constexpr int kMaxPolls = 500;

}  // namespace

TModalAnswer::TModalAnswer(std::function<void(QWidget&)> answer) : answer_(std::move(answer)) {
    QTimer::singleShot(0, &timerContext_, [this] { Poll(); });
}

void TModalAnswer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible()) {
        // A desktop hands the focus to another window when a dialog hides,
        // and back when it shows again. The offscreen platform keeps a
        // hidden window as its focus window, and so never activates a
        // dialog shown a second time; this stands in for the desktop there.
        if (QGuiApplication::platformName() == QLatin1String("offscreen") &&
            QApplication::activeWindow() != modal) {
            QApplication::setActiveWindow(modal);
        }
        answered_ = true;
        answer_(*modal);
        return;
    }
    if (++polls_ < kMaxPolls) QTimer::singleShot(kPollInterval, &timerContext_, [this] { Poll(); });
}

TBoxContents ContentsOf(QMessageBox& box) {
    TBoxContents contents;
    contents.Caption = box.windowTitle();
    contents.Text = box.text();
    contents.Icon = box.icon();
    QList<QAbstractButton*> buttons = box.buttons();
    std::sort(buttons.begin(), buttons.end(), [](const QAbstractButton* a, const QAbstractButton* b) {
        return a->mapToGlobal(QPoint(0, 0)).x() < b->mapToGlobal(QPoint(0, 0)).x();
    });
    for (const QAbstractButton* button : buttons) contents.Buttons << button->text();
    contents.Modality = box.windowModality();
    const QPoint offCentre = box.frameGeometry().center() - box.screen()->availableGeometry().center();
    contents.CentredOnScreen = std::abs(offCentre.x()) <= 1 && std::abs(offCentre.y()) <= 1;
    return contents;
}

QAbstractButton* ButtonOf(QMessageBox& box, const QString& text) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

TBoxAnswer::TBoxAnswer(const QString& buttonText)
    : answer_([this, buttonText](QWidget& modal) {
          auto* box = qobject_cast<QMessageBox*>(&modal);
          if (box == nullptr) {
              modal.close();
              return;
          }
          contents_ = ContentsOf(*box);
          QAbstractButton* button = ButtonOf(*box, buttonText);
          if (button != nullptr) {
              button->click();
          } else {
              box->close();
          }
      }) {}

void Reply(QMessageBox& box, TReply reply) {
    QWidget* keyTarget = box.focusWidget() != nullptr ? box.focusWidget() : &box;
    switch (reply) {
    case TReply::ClickYes: ButtonOf(box, QStringLiteral("&Ja"))->click(); break;
    case TReply::ClickNo: ButtonOf(box, QStringLiteral("&Nein"))->click(); break;
    case TReply::Enter: QTest::keyClick(keyTarget, Qt::Key_Return); break;
    case TReply::Escape: QTest::keyClick(keyTarget, Qt::Key_Escape); break;
    case TReply::CloseBox: box.close(); break;
    case TReply::KeyJ: QTest::keyClick(keyTarget, Qt::Key_J); break;
    case TReply::KeyN: QTest::keyClick(keyTarget, Qt::Key_N); break;
    }
}
