#pragma once
// Finding a window's controls by name, and working a modal dialog from
// inside its own event loop.

#include <QWidget>
#include <functional>

// The control of that objectName; a test cannot go on without it.
template <typename T>
T* Control(QWidget& window, const char* name) {
    T* control = window.findChild<T*>(QLatin1String(name));
    if (control == nullptr) qFatal("no control %s", name);
    return control;
}

// Runs open, which opens a modal window, and the steps inside that window's
// loop once it is active; closes it if the steps left it open.
void WhileOpen(const std::function<void()>& open, const std::function<void(QWidget&)>& steps);
