#pragma once
// How the program joins the desktop it runs on: Qt's own texts (the context
// menus of the fields, the buttons of its dialogs) in German like the rest of
// the program, whatever the user's language, and the name of its desktop
// entry, by which a task bar finds its menu entry and icon.

class QGuiApplication;

// Loads Qt's German translation from Qt's translations folder; false when it
// is not installed, and Qt's texts stay English.
bool InstallQtGermanTexts(QGuiApplication& application);

void JoinDesktop(QGuiApplication& application);
