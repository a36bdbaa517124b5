// The window's language: our translation and Qt's own for the person's locale.
#pragma once

#include <QLocale>

class QCoreApplication;

// Installs on app the translation of the window's texts for the locale (from the installed
// translations folder, else the one built into the program) and Qt's own texts for its dialogs
// where the system has them. Returns whether ours was found; without it the texts stay English.
bool InstallTranslations(QCoreApplication& app, const QLocale& locale = QLocale::system());
