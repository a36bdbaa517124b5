// The windowed program's entry.
#include "BrellikApp.h"
#include "Resources.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    InitBrellikResources();
    QApplication::setWindowIcon(BrellikIcon(QStringLiteral("brellik")));
    CBrellikApp theApp;
    if (!theApp.InitInstance(QApplication::arguments()))
        return 1;
    return QApplication::exec();
}
