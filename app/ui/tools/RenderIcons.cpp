// Renders the program's SVG icons to the PNG sizes that systems without an SVG image plugin
// show: brellik-render-icons OUTDIR SIZES FILE.svg... (SIZES like 16,32).
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: brellik-render-icons OUTDIR SIZES FILE.svg...\n");
        return 2;
    }
    const QDir out(args[1]);
    const QStringList sizes = args[2].split(QLatin1Char(','));
    for (int i = 3; i < args.size(); ++i) {
        for (const QString& size : sizes) {
            const int px = size.toInt();
            QImageReader reader(args[i], "svg");
            reader.setScaledSize(QSize(px, px));
            const QImage image = reader.read();
            const QString target =
                out.filePath(QFileInfo(args[i]).completeBaseName() + QLatin1Char('-') + size + QStringLiteral(".png"));
            if (image.isNull() || !image.save(target, "PNG")) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(args[i]), qPrintable(reader.errorString()));
                return 1;
            }
        }
    }
    return 0;
}
