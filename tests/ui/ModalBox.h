#pragma once
// Modal boxes and dialogs run their own event loop, so a test answers them
// from a timer that fires inside that loop, as soon as one is open.

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Runs answer on the next modal window once it is open; Answered() tells
// whether one opened. Polling ends with the object.
class TModalAnswer {
public:
    explicit TModalAnswer(std::function<void(QWidget&)> answer);
    TModalAnswer(const TModalAnswer&) = delete;
    TModalAnswer& operator=(const TModalAnswer&) = delete;

    bool Answered() const { return answered_; }

private:
    void Poll();

    QObject timerContext_;
    std::function<void(QWidget&)> answer_;
    bool answered_ = false;
    int polls_ = 0;
};

// What a message box shows, taken while it is open.
struct TBoxContents {
    QString Caption;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QStringList Buttons;  // left to right
    Qt::WindowModality Modality = Qt::NonModal;
    bool CentredOnScreen = false;
};
TBoxContents ContentsOf(QMessageBox& box);

// Takes the contents of the next message box and presses its button of this text.
class TBoxAnswer {
public:
    explicit TBoxAnswer(const QString& buttonText = QStringLiteral("OK"));

    const TBoxContents& Contents() const { return contents_; }
    bool Answered() const { return answer_.Answered(); }

private:
    TBoxContents contents_;
    TModalAnswer answer_;
};

// The button of a message box with this text, "&" included.
QAbstractButton* ButtonOf(QMessageBox& box, const QString& text);
