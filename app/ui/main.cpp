// The windowed program's entry.
#include "BrellikApp.h"
#include "Resources.h"
#include "Translations.h"

#include <framework/CoreDumps.h>
#include <framework/StandardDescriptors.h>

#include <QApplication>
#include <QIcon>

#include <csignal>

int main(int argc, char** argv)
{
    AfxKeepOutOfCoreDumps();  // before any secret is read
    if (!AfxOpenStandardDescriptors())
        return 1;  // nowhere safe to say so
    // Past a file size limit (ulimit -f) a write then fails with EFBIG, which is reported and
    // leaves the vault as it was, instead of the signal ending the process without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication qtApp(argc, argv);
    InitBrellikResources();
    (void)InstallTranslations(qtApp);  // by the locale: LANGUAGE, LC_ALL, LC_MESSAGES, LANG
    QApplication::setWindowIcon(BrellikIcon(QStringLiteral("brellik")));
    CBrellikApp theApp;
    if (!theApp.InitInstance(QApplication::arguments()))
        return 1;
    return QApplication::exec();
}
