// The windowed program's entry.
#include "BrellikApp.h"
#include "Resources.h"

#include <framework/StandardDescriptors.h>

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    if (!AfxOpenStandardDescriptors())
        return 1;  // nowhere safe to say so
    QApplication qtApp(argc, argv);
    InitBrellikResources();
    QApplication::setWindowIcon(BrellikIcon(QStringLiteral("brellik")));
    CBrellikApp theApp;
    if (!theApp.InitInstance(QApplication::arguments()))
        return 1;
    return QApplication::exec();
}
