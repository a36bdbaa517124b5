#include "Translations.h"

#include "Resources.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

namespace {
bool Install(QCoreApplication& app, const QLocale& locale, const QString& name, const QStringList& folders)
{
    auto* translator = new QTranslator(&app);
    for (const QString& folder : folders)
        if (translator->load(locale, name, QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    delete translator;
    return false;
}
}  // namespace

bool InstallTranslations(QCoreApplication& app, const QLocale& locale)
{
    InitBrellikResources();
    // Qt's buttons and file dialogs in the same language, when the system carries them.
    (void)Install(app, locale, QStringLiteral("qtbase"), {QLibraryInfo::path(QLibraryInfo::TranslationsPath)});
    // A package installs ours beside the program's data; a build carries them in its resources.
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/brellik/translations");
    return Install(app, locale, QStringLiteral("brellik"), {installed, QStringLiteral(":/brellik/translations")});
}
