#include "HandlerGuard.h"

#include <QString>
#include <exception>

#include "MessageBoxes.h"

void RunGuarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        // StoreError, a std::exception too, carries its German message in UTF-8.
        ShowErrorBox(QString::fromUtf8(error.what()));
    }
}
