#include "Desktop.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool InstallQtGermanTexts(QGuiApplication& application) {
    auto* translator = new QTranslator(&application);
    if (translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator)) {
        return true;
    }
    delete translator;
    return false;
}

void JoinDesktop(QGuiApplication& application) {
    if (!InstallQtGermanTexts(application)) {
        qWarning("nodrix: Qts deutsche Übersetzung qtbase_de.qm fehlt; Qts eigene Texte bleiben englisch.");
    }
    QGuiApplication::setDesktopFileName(QStringLiteral(NODRIX_APP_ID));
}
