// Registers the compiled resource file with Qt's resource system.
#include "Resources.h"

#include <QFile>
#include <QImageReader>
#include <QtGlobal>

static void InitOnce()
{
    Q_INIT_RESOURCE(Brellik);
    Q_INIT_RESOURCE(brellik_translations);
}

void InitBrellikResources()
{
    static const bool done = (InitOnce(), true);
    (void)done;
}

QIcon BrellikIcon(const QString& name)
{
    InitBrellikResources();
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString png = QStringLiteral(":/brellik/icons/%1-%2.png").arg(name).arg(size);
        if (QFile::exists(png))
            icon.addFile(png, QSize(size, size));
    }
    const QString svg = name == QLatin1String("brellik") ? QStringLiteral(":/brellik/brellik.svg")
                                                         : QStringLiteral(":/brellik/icons/%1.svg").arg(name);
    // Without the SVG image plugin the renditions alone serve.
    if (QFile::exists(svg) && QImageReader::supportedImageFormats().contains("svg"))
        icon.addFile(svg);
    return icon;
}
