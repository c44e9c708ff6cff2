#include "DialogSteps.h"

#include <QtTest>

#include "ModalBox.h"

void WhileOpen(const std::function<void()>& open, const std::function<void(QWidget&)>& steps) {
    TModalAnswer answer([&](QWidget& modal) {
        QVERIFY(QTest::qWaitForWindowActive(&modal));
        steps(modal);
        if (modal.isVisible()) modal.close();
    });
    open();
    QVERIFY(answer.Answered());
}
