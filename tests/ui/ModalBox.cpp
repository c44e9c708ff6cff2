#include "ModalBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QTimer>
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
    const QPoint offCentre = box.frameGeometry().center() - box.screen()->geometry().center();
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
